#pragma once
// A small user interface for engine tests: serializable classes with tags
// from 0x10000 (header, metadata, version metadata, private data, user
// options, office policy, state, chat line), the 19 callbacks over them, and a
// recording MessageTarget with a waiter for notification codes. The
// notification callback is the engine's own PostEngineNotification, so events
// travel the path the program uses.
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "engine/foundation/threading/vellumcrest_message_posting.h"
#include "engine/protocol/client/vellumcrest_client_callbacks.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace vc::test::front {

enum : std::uint32_t {
    kHeaderTag = 0x10001,
    kMetadataTag = 0x10002,
    kVersionMetadataTag = 0x10003,
    kPrivateDataTag = 0x10004,
    kUserOptionsTag = 0x10005,
    kStateTag = 0x10006,
    kOfficePolicyTag = 0x10007,
    kChatLineTag = 0x10008,
};

// A class of one text field, with its own tag.
template <std::uint32_t Tag> class TextObject : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = Tag;
    TextObject() = default;
    explicit TextObject(std::string text) : text(std::move(text)) {}
    std::uint32_t get_class_tag() const override { return Tag; }
    std::uint32_t get_minimum_class_version() const override { return 1; }
    std::uint32_t get_class_version() const override { return 1; }
    void bufferize(vellumcrest_serializer& s) override { s.bufferize(text); }
    std::string text;
};

using Header = TextObject<kHeaderTag>;
using Metadata = TextObject<kMetadataTag>;
using VersionMetadata = TextObject<kVersionMetadataTag>;
using PrivateData = TextObject<kPrivateDataTag>;
using ChatLine = TextObject<kChatLineTag>;

// The user's options as the options page holds them (KiB, MiB, per cent).
class UserOptions : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = kUserOptionsTag;
    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return 1; }
    std::uint32_t get_class_version() const override { return 1; }
    void bufferize(vellumcrest_serializer& s) override;

    std::uint32_t upload_chunk_kib = 256;
    std::uint32_t delta_candidate_percent = 50;
    std::uint32_t delta_window_kib = 128;
    std::uint32_t delta_windows = 1;
    std::uint32_t delta_key_size = 5;
    std::uint32_t upload_memory_mib = 4;
    std::uint32_t download_chunk_kib = 256;
    std::uint32_t reconstruction_chunk_kib = 256;
    std::uint32_t reconstruction_memory_mib = 16;
};

class OfficePolicy : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = kOfficePolicyTag;
    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return 1; }
    std::uint32_t get_class_version() const override { return 1; }
    void bufferize(vellumcrest_serializer& s) override { s.bufferize(key_expiry_months); }
    std::int32_t key_expiry_months = 12;
};

class State : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = kStateTag;
    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return 1; }
    std::uint32_t get_class_version() const override { return 1; }
    void bufferize(vellumcrest_serializer& s) override
    {
        s.bufferize(kind);
        s.bufferize(text);
    }
    std::uint32_t kind = 0;
    std::string text;
};

// The callbacks 1 to 19 over these classes; notifications go through
// PostEngineNotification to the target (none: user-data word 0).
vellumcrest_client_callbacks callbacks(MessageTarget* target);

// Session ends seen by callback 19, over the whole process.
struct SessionEnds
{
    int count = 0;
    bool last_remote = false;
    // Engine locks the calling thread held during the last call.
    int locks_held = 0;
};
SessionEnds session_ends();
void reset_session_ends();
// Work to run inside callback 19 (the user interface stores its state there).
void set_session_end_work(void (*work)(bool remote));

// One posted notification.
struct Event
{
    std::int32_t code = 0;
    std::int32_t a = 0;
    std::int32_t b = 0;
    bool operator==(const Event&) const = default;
};

inline void PrintTo(const Event& e, std::ostream* os)
{
    *os << "{" << e.code << ", " << e.a << ", " << e.b << "}";
}

// Records what the engine posts; thread-safe.
class RecordingTarget : public MessageTarget
{
public:
    bool post_message(std::uint32_t message, std::uintptr_t first, std::intptr_t second) override;

    std::vector<Event> events() const;
    std::vector<std::int32_t> codes() const;
    void clear();
    // Waits until an event with the code has been posted; the first match.
    bool wait_for(std::int32_t code, Event* out = nullptr,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable posted_;
    std::vector<Event> events_;
};

// The text of the last user-manager log the callback was given.
std::string last_user_manager_log_text();

} // namespace vc::test::front
