/*
 * Packs a kind and its data into the bytes one side sends, and cuts received bytes back into
 * frames. The reader gathers what Append brings in, and Next takes at most one frame off the
 * front, so bytes of a following frame stay for the next call. A refusal leaves the buffer
 * untouched, so calling Next again refuses the same bytes again.
 */
#include "ui/shell/platform/handover_frame.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"

namespace vc::shell {

namespace {

bool IsKnownKind(std::uint8_t kind)
{
    return kind >= static_cast<std::uint8_t>(HandoverKind::Names) &&
           kind <= static_cast<std::uint8_t>(HandoverKind::Copy);
}

} // namespace

QByteArray EncodeHandoverFrame(HandoverKind kind, const QByteArray& data)
{
    // The kind byte counts too, so data may hold at most 1,048,575 bytes. Testing in 64 bits comes
    // before the narrowing below, which could otherwise wrap.
    if (static_cast<std::uint64_t>(data.size()) + 1 > kHandoverMaximumFrame)
        VC_FATAL("EncodeHandoverFrame");
    const std::uint32_t length = static_cast<std::uint32_t>(data.size()) + 1;
    QByteArray frame;
    frame.reserve(static_cast<qsizetype>(length) + 4);
    // Lowest byte first on any host: 5 data bytes give length 6, written as 06 00 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        frame.append(static_cast<char>((length >> shift) & 0xFF));
    frame.append(static_cast<char>(kind));
    frame.append(data);
    return frame;
}

HandoverFrameReader::Result HandoverFrameReader::Next(HandoverFrame& frame)
{
    if (buffer_.size() < 4)
        return Result::NeedMore;
    std::uint32_t length = 0;
    // Going through uint8_t keeps a byte such as 0x80 from being sign-extended into the higher
    // bits.
    for (int i = 0; i < 4; ++i)
        length |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(buffer_[i])) << (8 * i);
    if (length > kHandoverMaximumFrame)
        return Result::Oversize;
    if (length == 0)
        return Result::Empty;
    // The kind is judged as soon as it arrives, before waiting for the data.
    if (buffer_.size() < 5)
        return Result::NeedMore;
    const auto kind = static_cast<std::uint8_t>(buffer_[4]);
    if (!IsKnownKind(kind))
        return Result::UnknownKind;
    if (static_cast<std::uint64_t>(buffer_.size()) < static_cast<std::uint64_t>(length) + 4)
        return Result::NeedMore;
    frame.kind = static_cast<HandoverKind>(kind);
    frame.data = buffer_.mid(5, static_cast<qsizetype>(length) - 1);
    buffer_.remove(0, static_cast<qsizetype>(length) + 4);
    return Result::Frame;
}

const char* HandoverFrameReader::Describe(Result result)
{
    switch (result) {
    case Result::NeedMore:
        return "incomplete frame";
    case Result::Frame:
        return "frame";
    case Result::Oversize:
        return "frame longer than 1 MiB";
    case Result::Empty:
        return "frame without a kind";
    case Result::UnknownKind:
        return "unknown frame kind";
    }
    return "unknown frame kind";
}

} // namespace vc::shell
