/*
 * Keeps chats in three places: open frames by chat id, pending records, and orphans, the events
 * held by chat id until they are taken. Saving writes the frames' records and then the pending
 * ones as one list; loading turns that whole list into pending records, so a chat open at the save
 * comes back as pending. Orphans are not stored. Frames are borrowed, while orphan lists are owned
 * through raw pointers, which DeleteOrphans frees or TakeOrphans hands over.
 */
#include "ui/chat/state/chat_state.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "ui/chat/state/stored_chat_log.h"

#include <utility>

namespace {

// Every stored record takes at least this many bytes: three varints, the
// participants' count and the log's tag and length.
constexpr std::uint32_t kRecordBytesAtLeast = 6;

// The fields go out in the order ReadRecord takes them, so a change here needs the same change
// there.
void WriteRecord(vellumcrest_serializer& serializer, const ChatStateInfo& record)
{
    serializer.write_varint32(static_cast<std::uint32_t>(record.TrustLevel));
    serializer.write_varint64(static_cast<std::uint64_t>(record.StartTime));
    serializer.write_varint64(static_cast<std::uint64_t>(record.EndTime));
    // The same call fills the list when reading and so takes it as modifiable; the const record
    // gives it a copy.
    WipedTextList participants = record.Participants;
    BufferizeTexts(serializer, participants);
    // Only the stored copy is shortened; the record in memory keeps its whole log.
    StoredChatLog log = MakeStoredChatLog(record.Log.view(), vellumcrest_serializer::kMaxPlainLength);
    if (log.cut)
        LogMessageFormat("CChatState::bufferize: a chat log of %zu bytes is stored as its newest %zu lines",
                         record.Log.size(), log.kept_lines);
    BufferizeText(serializer, log.rtf);
}

std::unique_ptr<ChatStateInfo> ReadRecord(vellumcrest_serializer& serializer)
{
    auto record = std::make_unique<ChatStateInfo>();
    record->TrustLevel = static_cast<std::int32_t>(serializer.read_varint32());
    record->StartTime = static_cast<std::int64_t>(serializer.read_varint64());
    record->EndTime = static_cast<std::int64_t>(serializer.read_varint64());
    BufferizeTexts(serializer, record->Participants);
    BufferizeText(serializer, record->Log);
    return record;
}

} // namespace

CChatState::CChatState() = default;

CChatState::~CChatState()
{
    DeleteOrphans();
    open_frames_.RemoveAll();
}

void CChatState::DeleteOrphans()
{
    // The map holds plain pointers, so the lists must be deleted while it can still name them.
    orphans_.ForEach([](std::int64_t, ChatOrphans* orphans) { delete orphans; });
    orphans_.RemoveAll();
}

void CChatState::bufferize(vellumcrest_serializer& serializer)
{
    if (serializer.is_writing())
        Write(serializer);
    else
        Read(serializer);
}

void CChatState::Write(vellumcrest_serializer& serializer) const
{
    const std::uint64_t count = static_cast<std::uint64_t>(open_frames_.GetCount()) + pending_logs_.size();
    serializer.write_varint32(static_cast<std::uint32_t>(count));
    open_frames_.ForEach([&](std::int64_t, ChatStateFrame* frame) {
        if (frame == nullptr)
            VC_FATAL("CChatState::bufferize");
        WriteRecord(serializer, frame->GetChatRecord());
    });
    for (const std::unique_ptr<ChatStateInfo>& record : pending_logs_)
        WriteRecord(serializer, *record);
}

void CChatState::Read(vellumcrest_serializer& serializer)
{
    pending_logs_.clear();
    const std::uint32_t count = serializer.read_varint32();
    // Checked before the reserve, so that a damaged count cannot ask for a huge allocation: with
    // 20 bytes remaining, 20 / 6 = 3 records are the most that could follow, and a count of 4
    // fails.
    if (count > serializer.buffer()->remaining() / kRecordBytesAtLeast)
        vellumcrest_serializer::fail("CChatState::bufferize: more records than stored bytes");
    pending_logs_.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        pending_logs_.push_back(ReadRecord(serializer));
}

int CChatState::GetStartPosition() const
{
    return open_frames_.IsEmpty() ? kNoPosition : 0;
}

ChatStateFrame* CChatState::GetNextFrame(int& position, std::int64_t& chat_id) const
{
    if (position < 0 || position >= open_frames_.GetCount())
        VC_FATAL("CChatState::GetNextFrame");
    ChatStateFrame* found = nullptr;
    int index = 0;
    // The position is a plain index into the map's walk, so each call walks all frames to find
    // one. With two frames it goes 0, 1, kNoPosition; adding or removing a frame between calls can
    // make the caller skip or repeat one.
    open_frames_.ForEach([&](std::int64_t key, ChatStateFrame* frame) {
        if (index++ == position) {
            chat_id = key;
            found = frame;
        }
    });
    ++position;
    if (position >= open_frames_.GetCount())
        position = kNoPosition;
    return found;
}

void CChatState::AddFrame(std::int64_t chat_id, ChatStateFrame* frame)
{
    if (frame == nullptr)
        VC_FATAL("CChatState::AddFrame");
    open_frames_.SetAt(chat_id, frame);
}

void CChatState::RemoveFrame(std::int64_t chat_id)
{
    if (!open_frames_.RemoveKey(chat_id))
        VC_FATAL("CChatState::RemoveFrame");
}

ChatStateInfo& CChatState::GetChatStateInfo(int index) const
{
    if (index < 0 || index >= GetChatStateInfoCount())
        VC_FATAL("CChatState::GetChatStateInfo");
    return *pending_logs_[static_cast<std::size_t>(index)];
}

void CChatState::RemoveChatStateInfo(int index)
{
    if (index < 0 || index >= GetChatStateInfoCount())
        VC_FATAL("CChatState::RemoveChatStateInfo");
    // Later records move down by one: after removing index 1, the former index 2 is found at 1.
    // References to the other records stay good, since only their pointers move.
    pending_logs_.erase(pending_logs_.begin() + index);
}

void CChatState::AddChatStateInfo(const ChatStateInfo& record)
{
    pending_logs_.push_back(std::make_unique<ChatStateInfo>(record));
}

bool CChatState::AddOrphan(std::int64_t chat_id, std::unique_ptr<ChatOrphan> orphan)
{
    if (!orphan || !orphan->IsWellFormed()) {
        LogMessage("CChatState::AddOrphan: a chat event without exactly one of a name and a line, or "
                   "without a time, is dropped");
        return false;
    }
    ChatOrphans* const* found = orphans_.PLookup(chat_id);
    ChatOrphans* orphans = found != nullptr ? *found : nullptr;
    if (orphans == nullptr) {
        auto created = std::make_unique<ChatOrphans>();
        orphans = created.get();
        orphans_.SetAt(chat_id, created.release());
    }
    orphans->push_back(std::move(orphan));
    return true;
}

std::unique_ptr<ChatOrphans> CChatState::TakeOrphans(std::int64_t chat_id)
{
    ChatOrphans* const* found = orphans_.PLookup(chat_id);
    if (found == nullptr)
        return nullptr;
    // Ownership passes to the caller here, so the key must go too, or DeleteOrphans would free the
    // list a second time.
    std::unique_ptr<ChatOrphans> taken(*found);
    orphans_.RemoveKey(chat_id);
    return taken;
}
