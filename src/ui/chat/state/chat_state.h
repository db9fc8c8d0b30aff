#pragma once
// The chat area's session state (class tag 0x10013), kept as the engine's
// local persistent state of kind 5 so that every chat whose log document does
// not exist yet gets it at the next online session. It holds:
// - the open chat windows by chat id (not owned: a window goes by closing);
// - the pending logs: chat records whose log document is still to be made,
//   owned, in the order they were added;
// - the orphans by chat id: events that came before their chat's window, each
//   chat's in arrival order, owned until the window takes them.
//
// Stored form (class version 2): u32 varint count = open windows + pending
// logs; the windows' current records first, in the map's order, then the
// pending ones in order. Each record: trust level (u32 varint), start and end
// time (u64 varints), participants (string array), log (string). The
// creator, the controller and the orphans are not stored. Reading makes every
// record a pending log: after a reload no window is open.
//
// The serializer reads no text longer than its plain-length limit, so a log
// beyond it is stored cut to its newest lines (stored_chat_log.h) and the
// state stays readable. A stored state is this computer's data and may be
// damaged: a count beyond the stored bytes is refused with the serializer's
// exception (logged) and the engine's new empty state takes its place.
//
// Fatal (our own misuse): a next window after the iteration ended, an index
// outside the pending logs, removing a window that is not entered, entering
// a null window. An orphan comes from an event of the server: one that is not
// exactly one of a name and a line, or has no time, is dropped and logged.
#include "engine/foundation/containers/vellumcrest_rehash_map.h"
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"
#include "ui/chat/model/chat_orphan.h"
#include "ui/chat/model/chat_state_info.h"
#include "ui/chat/state/chat_state_frame.h"

#include <cstdint>
#include <memory>
#include <vector>

class CChatInterface;

class CChatState : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = 0x10013;
    static constexpr std::uint32_t kMinimumClassVersion = 2;
    static constexpr std::uint32_t kClassVersion = 2;
    static constexpr std::uint32_t kInitialBuckets = 17;
    static constexpr int kBlockSize = 10;
    static constexpr int kNoPosition = -1;

    CChatState();
    CChatState(const CChatState&) = delete;
    CChatState& operator=(const CChatState&) = delete;
    ~CChatState() override;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return kMinimumClassVersion; }
    std::uint32_t get_class_version() const override { return kClassVersion; }
    void bufferize(vellumcrest_serializer& serializer) override;

    // The controller that retrieved the state (not stored).
    void SetController(CChatInterface* controller) { controller_ = controller; }
    CChatInterface* GetController() const { return controller_; }

    // Iteration over the open windows in the map's order: start at
    // GetStartPosition (kNoPosition when none is open); GetNextFrame hands
    // the window at the position with its chat id and moves the position on,
    // to kNoPosition after the last.
    int GetStartPosition() const;
    ChatStateFrame* GetNextFrame(int& position, std::int64_t& chat_id) const;
    // Enters the window under its chat id (in place of any before it).
    void AddFrame(std::int64_t chat_id, ChatStateFrame* frame);
    void RemoveFrame(std::int64_t chat_id);
    int GetFrameCount() const { return open_frames_.GetCount(); }

    int GetChatStateInfoCount() const { return static_cast<int>(pending_logs_.size()); }
    ChatStateInfo& GetChatStateInfo(int index) const;
    void RemoveChatStateInfo(int index);
    // Appends a copy.
    void AddChatStateInfo(const ChatStateInfo& record);

    // The state owns the orphan from now on; false (logged, dropped) for a
    // malformed one.
    bool AddOrphan(std::int64_t chat_id, std::unique_ptr<ChatOrphan> orphan);
    // The chat's orphans, leaving the state; null when it has none.
    std::unique_ptr<ChatOrphans> TakeOrphans(std::int64_t chat_id);
    bool HasOrphans(std::int64_t chat_id) const { return orphans_.PLookup(chat_id) != nullptr; }

private:
    using OpenFrames = CRehashMap<std::int64_t, std::int64_t, ChatStateFrame*, ChatStateFrame*>;
    using OrphanMap = CRehashMap<std::int64_t, std::int64_t, ChatOrphans*, ChatOrphans*>;

    void Write(vellumcrest_serializer& serializer) const;
    void Read(vellumcrest_serializer& serializer);
    void DeleteOrphans();

    CChatInterface* controller_ = nullptr;
    OpenFrames open_frames_{kInitialBuckets, kBlockSize};
    std::vector<std::unique_ptr<ChatStateInfo>> pending_logs_;
    OrphanMap orphans_{kInitialBuckets, kBlockSize};
};
