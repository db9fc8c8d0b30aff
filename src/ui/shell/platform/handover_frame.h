#pragma once
// The frames of the hand-over channel between two running clients of one
// user. A frame is a 32-bit little-endian length, then that many bytes: one
// kind byte and the data. The length counts the kind byte, so it is at
// least 1 and at most kHandoverMaximumFrame.
//
//   kind   request data             answer data
//   names  empty                    the account title "user - office", empty
//                                   while the client is disconnected
//   ready  empty                    one byte: 1 ready to take a package, else 0
//   copy   the package folder path  one byte: 1 accepted, else 0
//
// The reader refuses a length beyond the maximum as soon as the four length
// bytes are in (it never waits for such a body), a length of 0 and an
// unknown kind; a connection that refuses is dropped.
#include <QByteArray>

#include <cstdint>

namespace vc::shell {

enum class HandoverKind : std::uint8_t {
    Names = 1,
    Ready = 2,
    Copy = 3,
};

inline constexpr std::uint32_t kHandoverMaximumFrame = 1u << 20;

struct HandoverFrame
{
    HandoverKind kind = HandoverKind::Names;
    QByteArray data;
};

// Fatal for data that does not fit a frame (our own broken invariant).
QByteArray EncodeHandoverFrame(HandoverKind kind, const QByteArray& data);

class HandoverFrameReader
{
public:
    enum class Result {
        NeedMore,
        Frame,
        Oversize,
        Empty,
        UnknownKind,
    };

    void Append(const QByteArray& bytes) { buffer_.append(bytes); }
    // The next complete frame, or why the bytes cannot be one.
    Result Next(HandoverFrame& frame);
    // Bytes of a frame that has not come in whole.
    bool HasPartialFrame() const { return !buffer_.isEmpty(); }

    static const char* Describe(Result result);

private:
    QByteArray buffer_;
};

} // namespace vc::shell
