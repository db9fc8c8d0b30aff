// The stored form of the messages state (see msg_state.h for the layout).
// Writing checks the state's own invariants (fatal); reading refuses damaged
// data with the serializer's exception and never ends the process: the
// stored state is a file, and a fatal error there would end every later
// login.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "ui/messages/state/msg_frame_window.h"
#include "ui/messages/state/msg_state.h"

#include <string>

namespace {

// Named in fatal stops and refusals alike, whichever helper raises them.
constexpr const char* kBufferize = "CMsgState::bufferize";

// The fewest bytes a compose record (kind, id, flag, list count, two string
// headers, list count) and a cached filter (id, list count) take, so that a
// count beyond the stored bytes is refused before anything is allocated.
constexpr std::uint32_t kComposeBytesAtLeast = 7;
constexpr std::uint32_t kFilterBytesAtLeast = 2;

[[noreturn]] void Refuse(const std::string& reason)
{
    const std::string text = std::string(kBufferize) + ": " + reason;
    vellumcrest_serializer::fail(text.c_str());
}

// Reads a count and refuses one that the bytes left cannot hold. With 20 bytes left and 7 bytes
// each, 20 / 7 gives 2, so a count of 3 is refused. Dividing avoids the 32-bit wrap of
// multiplying: 613,566,757 times 7 would come out as 3 and pass.
std::uint32_t ReadCount(vellumcrest_serializer& serializer, std::uint32_t bytes_each, const char* what)
{
    const std::uint32_t count = serializer.read_varint32();
    if (count > serializer.buffer()->remaining() / bytes_each)
        Refuse(std::string("more ") + what + " than stored bytes");
    return count;
}

// One sequence of calls serves both directions, so writing and reading cannot drift apart in field
// order. Moving a call changes the stored form.
void BufferizeCompose(vellumcrest_serializer& serializer, ComposeMsgInfo& record)
{
    // The kind travels as unsigned, so when reading, the single upper bound refuses every value
    // outside 0 to 3, and it reaches the record only after that check. When writing, WriteCompose
    // has already ruled out kUnset, whose -1 would become 4,294,967,295.
    auto kind = static_cast<std::uint32_t>(record.Kind);
    serializer.bufferize(kind);
    if (!serializer.is_writing()) {
        if (kind > static_cast<std::uint32_t>(ComposeMsgInfo::kView))
            Refuse("compose kind " + std::to_string(kind) + " is not 0 to 3");
        record.Kind = static_cast<std::int32_t>(kind);
    }
    serializer.bufferize(record.SourceMessageId);
    serializer.bufferize(record.ReceiptRequested);
    BufferizeTexts(serializer, record.Recipients);
    BufferizeText(serializer, record.Subject);
    BufferizeText(serializer, record.Text);
    BufferizeIds(serializer, record.ReferenceChain);
}

void WriteCompose(vellumcrest_serializer& serializer, ComposeMsgInfo& record)
{
    // A record that could not be read back would cost the whole state.
    if (!ComposeMsgInfo::IsKnownKind(record.Kind))
        VC_FATAL(kBufferize);
    BufferizeCompose(serializer, record);
}

} // namespace

void CMsgState::bufferize(vellumcrest_serializer& serializer)
{
    if (serializer.is_writing())
        Write(serializer);
    else
        Read(serializer);
}

// Store serializes the state to compare it with the last write, so this must give the same bytes
// for an unchanged state.
void CMsgState::Write(vellumcrest_serializer& serializer)
{
    // The count precedes the records in the stored form, so the windows are walked twice: once to
    // count, once to write. Both walks must apply the same test.
    std::uint32_t window_count = 0;
    ForEachFrame([&](MsgFrameWindow* window) {
        if (window->IsComposeFrame() && window->HasContent())
            ++window_count;
    });
    std::uint32_t count = window_count + static_cast<std::uint32_t>(saved_compose_.size());
    serializer.bufferize(count);

    std::uint32_t written = 0;
    ForEachFrame([&](MsgFrameWindow* window) {
        if (!window->IsComposeFrame() || !window->HasContent())
            return;
        ComposeMsgInfo record;
        window->GetComposeMsgInfo(record);
        WriteCompose(serializer, record);
        ++written;
    });
    for (const std::unique_ptr<ComposeMsgInfo>& record : saved_compose_) {
        WriteCompose(serializer, *record);
        ++written;
    }
    // Catches a window whose content came or went between the two walks. With two windows and one
    // saved record the count is 3; if one window has since turned empty, only 2 are written, and a
    // reader would take the bytes that follow for a third record.
    if (written != count)
        VC_FATAL(kBufferize);

    // Written even when false, because Read needs it to tell whether the cache or the current
    // filter comes next.
    bool cache_present = include_filter_cache_ && filter_cache_ && enable_words_;
    serializer.bufferize(cache_present);
    if (cache_present)
        WriteCache(serializer);
    serializer.bufferize(current_filter_);
}

void CMsgState::WriteCache(vellumcrest_serializer& serializer)
{
    // Checked before any cache byte is written: ReadCache refuses unequal lists, and that would
    // cost the saved messages along with the cache.
    if (enable_words_->message_ids.size() != enable_words_->enable_words.size())
        VC_FATAL(kBufferize);
    serializer.bufferize(filter_cache_->object_stamp);
    serializer.bufferize(filter_cache_->private_data_stamp);
    auto filter_count = static_cast<std::uint32_t>(filter_cache_->filters.size());
    serializer.bufferize(filter_count);
    for (const std::unique_ptr<CachedFilters::CachedFilterInfo>& filter : filter_cache_->filters) {
        serializer.bufferize(filter->filter_id);
        BufferizeIds(serializer, filter->object_ids);
    }
    BufferizeIds(serializer, enable_words_->message_ids);
    serializer.bufferize(enable_words_->enable_words);
}

void CMsgState::Read(vellumcrest_serializer& serializer)
{
    // Until the flag is set again, a store of the state just read leaves the cache out, even if
    // ReadCache filled it.
    include_filter_cache_ = false;
    const std::uint32_t count = ReadCount(serializer, kComposeBytesAtLeast, "compose records");
    for (std::uint32_t i = 0; i < count; ++i) {
        auto record = std::make_unique<ComposeMsgInfo>();
        BufferizeCompose(serializer, *record);
        // Appended only once read whole. A refusal further on still leaves the earlier records
        // here, so the object is not to be used after one.
        saved_compose_.push_back(std::move(record));
    }
    bool cache_present = false;
    serializer.bufferize(cache_present);
    if (cache_present)
        ReadCache(serializer);
    serializer.bufferize(current_filter_);
}

// The stamps are overwritten but the filters are appended, so this expects a state whose cache is
// still empty.
void CMsgState::ReadCache(vellumcrest_serializer& serializer)
{
    serializer.bufferize(filter_cache_->object_stamp);
    serializer.bufferize(filter_cache_->private_data_stamp);
    const std::uint32_t filter_count = ReadCount(serializer, kFilterBytesAtLeast, "cached filters");
    for (std::uint32_t i = 0; i < filter_count; ++i) {
        auto filter = std::make_unique<CachedFilters::CachedFilterInfo>();
        serializer.bufferize(filter->filter_id);
        BufferizeIds(serializer, filter->object_ids);
        filter_cache_->filters.push_back(std::move(filter));
    }
    BufferizeIds(serializer, enable_words_->message_ids);
    serializer.bufferize(enable_words_->enable_words);
    // Each list carries its own length, so they can be compared only after both are read. An id
    // finds its word by index: five ids with four words would leave the last id without one.
    if (enable_words_->message_ids.size() != enable_words_->enable_words.size())
        Refuse("enable words of another number than their message ids");
}
