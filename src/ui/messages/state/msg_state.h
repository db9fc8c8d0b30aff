#pragma once
// The messages area's session state (class tag 0x1000B, version 3 only),
// stored by the engine as local persistent state kind 2: the messages being
// composed when the last session ended, a cache of the message filters'
// contents with the per-message command-enable words, and the current
// filter. While a session runs it also knows the open message windows (not
// stored). The messages controller owns exactly one per session.
//
// Stored form (fields after the class header):
//   1 compose count (u32 varint)
//   2 per compose record: kind (u32 varint, 0 to 3), source message id (u64
//     varint), receipt requested (bool), recipients (string array), subject,
//     text (strings), reference chain (u64 varint array)
//   3 cache present (bool)
//   4 only when present: the two stamps (u64 varint each), cached filter
//     count (u32 varint), per filter its id (u32 varint) and its message ids
//     (u64 varint array); then the message ids and the enable words of the
//     enable-word record (u64 varint arrays of equal length)
//   5 current filter (u32 varint)
// Writing takes first the open compose windows with content, in the map's
// order, then the saved records; the cache is written only while the
// include flag is set (the controller's own store sets it). Reading leaves
// the include flag false and appends the records to the saved ones.
//
// Refused on reading (the serializer's exception, logged; the controller
// then starts on a new state): a compose kind outside 0 to 3, enable-word
// lists of unequal length, a count beyond the stored bytes.
//
// Storing: a window that opens or closes asks for a store, and everything
// asked for in one turn of the event loop is written once when the loop
// resumes (RequestStore); the session end and stop write at once (Store,
// FlushStore). A write that would give the engine the very bytes it holds
// from this session's last write is skipped. The open compose windows are
// written with whatever they hold at the time of the write, a window still
// sending too: until the office has answered, its record is the only copy of
// the message. Nothing is stored while closing, nothing for a user whose
// newest key set is a null key (or when the engine cannot tell). A store the
// engine refuses never ends the process: it is logged, the state stays in
// memory and the store stays owed until a later one succeeds.
//
// Fatal (the program's own broken invariants): AddFrame with no window, a
// negative or a registered frame number; GetFrameWnd of a number not
// registered; writing a compose record of an unknown kind, enable-word lists
// of unequal length, or another number of records than counted.
#include "ui/messages/state/compose_msg_info.h"

#include "engine/foundation/containers/vellumcrest_rehash_map.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"
#include "ui/components/event_loop/once_per_turn.h"

#include <cstdint>
#include <memory>
#include <vector>

class MsgFrameWindow;
class WaitIndicator;

namespace vc::shell {
class EnginePort;
}

namespace vc::messages {
// What the state reaches while a session runs; both outlive the state or
// the next SetSessionInfo.
struct MsgStateSession
{
    vc::shell::EnginePort& engine;
    WaitIndicator& wait;
};
} // namespace vc::messages

class CMsgState : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = 0x1000B;
    static constexpr std::uint32_t kMinimumClassVersion = 3;
    static constexpr std::uint32_t kClassVersion = 3;
    static constexpr std::int32_t kStateKind = 2;
    // The message filters are 201 to 207; the inbox is the default.
    static constexpr std::uint32_t kDefaultFilter = 201;
    static constexpr std::uint32_t kInitialFrameBuckets = 17;
    static constexpr int kFrameBlockSize = 10;

    // The filter contents the cache was built from.
    struct CachedFilters
    {
        struct CachedFilterInfo
        {
            CachedFilterInfo() = default;
            CachedFilterInfo(const CachedFilterInfo&) = delete;
            CachedFilterInfo& operator=(const CachedFilterInfo&) = delete;
            ~CachedFilterInfo() { WipeValues(object_ids); }

            std::uint32_t filter_id = 0;
            ObjectIdList object_ids;
        };

        // The last-known object timestamp and object private-data timestamp
        // the cache belongs to.
        std::uint64_t object_stamp = 0;
        std::uint64_t private_data_stamp = 0;
        std::vector<std::unique_ptr<CachedFilterInfo>> filters;
    };

    // Message ids and, at the same index, the message's command-enable word.
    struct CachedEnableWords
    {
        CachedEnableWords() = default;
        CachedEnableWords(const CachedEnableWords&) = delete;
        CachedEnableWords& operator=(const CachedEnableWords&) = delete;
        ~CachedEnableWords()
        {
            WipeValues(message_ids);
            WipeValues(enable_words);
        }

        ObjectIdList message_ids;
        std::vector<std::uint64_t> enable_words;
    };

    CMsgState();
    CMsgState(const CMsgState&) = delete;
    CMsgState& operator=(const CMsgState&) = delete;
    ~CMsgState() override;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return kMinimumClassVersion; }
    std::uint32_t get_class_version() const override { return kClassVersion; }
    void bufferize(vellumcrest_serializer& serializer) override;

    // --- life cycle and storing ---
    void SetSessionInfo(const vc::messages::MsgStateSession& session);
    // Writes the state through the engine now unless closing, the user has a
    // null key, or the engine holds these very bytes from this session's
    // last write; a refused write is logged and stays owed. A requested
    // store is then no longer due.
    void Store();
    // Asks for a store when the event loop resumes; many requests in one
    // turn make one store.
    void RequestStore() { store_turn_.Request(); }
    bool IsStoreRequested() const { return store_turn_.IsDue(); }
    // Writes a requested store now.
    void FlushStore() { store_turn_.RunIfDue(); }
    bool IsStoreOwed() const { return store_owed_; }
    // Set at session stop before the windows close: no store from then on.
    void SetClosing(bool closing) { closing_ = closing; }
    bool IsClosing() const { return closing_; }
    bool IncludesFilterCache() const { return include_filter_cache_; }
    void SetIncludeFilterCache(bool include) { include_filter_cache_ = include; }

    // --- open windows ---
    // The number for a new window: the counter, then counted on.
    std::int32_t TakeNextFrameNumber() { return next_frame_number_++; }
    // Registers the window under its frame number, then asks for a store.
    void AddFrame(MsgFrameWindow* window);
    // The window under the number; with remove, it is unregistered (the last
    // one first resets the wait cursor) and a store asked for.
    MsgFrameWindow* GetFrameWnd(std::int32_t frame_number, bool remove);
    // The window under the number, or null when none is registered.
    MsgFrameWindow* FindFrame(std::int32_t frame_number) const;
    int GetFrameCount() const { return frames_.GetCount(); }
    std::uint32_t GetFrameBucketCount() const { return frames_.GetHashTableSize(); }
    // visit(window) for every open window, in the map's order.
    template <class Visit> void ForEachFrame(Visit&& visit) const
    {
        frames_.ForEach([&](std::uint32_t, MsgFrameWindow* window) { visit(window); });
    }

    // --- saved compose records ---
    std::vector<std::unique_ptr<ComposeMsgInfo>>& GetSavedComposeRecords() { return saved_compose_; }
    const std::vector<std::unique_ptr<ComposeMsgInfo>>& GetSavedComposeRecords() const
    {
        return saved_compose_;
    }

    // --- read and written directly by the controller ---
    std::uint32_t GetCurrentFilter() const { return current_filter_; }
    void SetCurrentFilter(std::uint32_t filter) { current_filter_ = filter; }
    CachedFilters& GetFilterCache() { return *filter_cache_; }
    const CachedFilters& GetFilterCache() const { return *filter_cache_; }
    CachedEnableWords& GetCachedEnableWords() { return *enable_words_; }
    const CachedEnableWords& GetCachedEnableWords() const { return *enable_words_; }

private:
    void Write(vellumcrest_serializer& serializer);
    void Read(vellumcrest_serializer& serializer);
    void WriteCache(vellumcrest_serializer& serializer);
    void ReadCache(vellumcrest_serializer& serializer);

    // Not owned; set by SetSessionInfo.
    vc::shell::EnginePort* engine_ = nullptr;
    WaitIndicator* wait_ = nullptr;

    bool include_filter_cache_ = false;
    bool closing_ = false;
    bool store_owed_ = false;
    OncePerTurn store_turn_{[this] { Store(); }};
    // The bytes of this session's last write the engine took; null before it.
    std::unique_ptr<ClearBuffer> last_written_;
    std::int32_t next_frame_number_ = 0;
    CRehashMap<std::uint32_t, std::uint32_t, MsgFrameWindow*, MsgFrameWindow*> frames_{kInitialFrameBuckets,
                                                                                       kFrameBlockSize};
    std::vector<std::unique_ptr<ComposeMsgInfo>> saved_compose_;
    std::unique_ptr<CachedFilters> filter_cache_;
    std::unique_ptr<CachedEnableWords> enable_words_;
    std::uint32_t current_filter_ = kDefaultFilter;
};
