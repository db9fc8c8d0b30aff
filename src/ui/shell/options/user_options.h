#pragma once
// One user's preferences. Two parts:
// - the stored part: 51 items that travel serialized (class tag 0xFFFF,
//   version 9, no older layout is read) as the user's own private data on the
//   server, so they follow the user from machine to machine;
// - the local part: e-mail transport, SMTP server and the three sounds, kept
//   in this machine's profile section "User Options", loaded whenever an
//   object is built or read and saved whenever one is written.
//
// The changed flag is set only by a setter that really changes a value, and a
// copy keeps it; the request pump sends changed options to the server and
// clears it. Values are not range-checked here: each user of an item decides
// (stored options come from the server and may hold anything the format can).
// Malformed stored data is the serializer's refusal; nothing here is fatal.
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The warning show flags (items 15 to 22), in the order the options page
// lists them and the stored order.
enum class WarningShowFlag {
    Edit,
    View,
    Import,
    Export,
    Work,
    SecureDelete,
    KeyTrustLevel,
    Email,
};

inline constexpr std::size_t kWarningShowFlagCount = 8;

// The flag's label on the options page ("Show Edit Warning" ...).
const char* WarningShowFlagLabel(WarningShowFlag flag);

class COptions : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = 0xFFFF;
    static constexpr std::uint32_t kClassVersion = 9;

    // The stored items in their stored order, with their defaults. Item 4, 31
    // and 39 are carried: stored, read and copied, read by nobody here.
    struct StoredItems
    {
        std::uint32_t recent_documents = 10;              // 1: N of "Recent Documents"
        std::uint32_t new_document_folder = 2;            // 2: 0 none, 1 import dir, 2 selected folder
        std::uint32_t idle_minutes = 15;                  // 3
        std::uint32_t carried_number = 0xFFFFFFFF;        // 4
        bool delete_source_after_import = false;          // 5
        std::uint32_t document_double_click = 2;          // 6: 0 Edit, 1 View, 2 ask
        std::uint32_t automatic_work_files = 0;           // 7: 0 none, 1 folder, 2 sub-folders, 3 ask
        bool automatic_download = true;                   // 8
        std::uint32_t automatic_download_limit = 0x40000; // 9: bytes
        std::uint32_t message_double_click = 0;           // 10: 0 View, 1 Reply, 2 Reply All
        std::string reply_prefix = "> ";                  // 11
        std::string forward_prefix = "> ";                // 12
        std::uint32_t quote_line_length = 70;             // 13
        bool idle_lockout = true;                         // 14
        std::array<bool, kWarningShowFlagCount> show_warning{true, true, true, true,
                                                             true, true, true, true}; // 15 to 22
        bool show_check_in_options = true;                                            // 23
        bool confirm_document_deletion = true;                                        // 24
        bool trusted_types_only = true;               // 25: off = every type counts as trusted
        bool mark_read_in_preview = true;             // 26
        bool prefix_reply_lines = true;               // 27
        bool prefix_forward_lines = false;            // 28
        bool confirm_message_deletion = true;         // 29
        bool complete_recipient_names = true;         // 30
        bool carried_flag = true;                     // 31
        std::uint32_t new_document_balloons = 1;      // 32: 0 none, 1 asking, 2 plain
        std::uint32_t modified_document_balloons = 1; // 33
        std::uint32_t new_message_balloons = 1;       // 34
        std::uint32_t user_online_balloons = 1;       // 35
        bool spell_check_messages = true;             // 36
        bool show_filter_counts = true;               // 37
        std::vector<std::int32_t> hidden_filters;     // 38: filter ids
        std::vector<std::string> carried_texts;       // 39
        std::vector<std::string> trust_list;          // 40: lower-case extensions, sorted
        std::uint32_t upload_chunk_kb = 256;          // 41
        double delta_candidate = 0.5;                 // 42: fraction
        std::uint32_t delta_window_kb = 128;          // 43
        std::uint32_t delta_windows = 1;              // 44
        std::uint32_t delta_key_size = 5;             // 45
        std::uint32_t upload_memory_mb = 4;           // 46
        std::uint32_t download_chunk_kb = 256;        // 47
        std::uint32_t reconstruction_chunk_kb = 256;  // 48
        std::uint32_t reconstruction_memory_mb = 16;  // 49
        std::uint32_t new_chat_balloons = 1;          // 50
        bool spell_check_chat = true;                 // 51

        bool operator==(const StoredItems&) const = default;
    };

    // The profile values of section "User Options".
    struct LocalItems
    {
        std::int32_t email_transport = 0; // "E-mail Transport": 0 MAPI, 1 SMTP
        std::string smtp_server;          // "SMTP Server"
        bool document_sound = true;       // "Document Use Sound"
        std::string document_sound_path;  // "Document Sound Path"; empty: the built-in sound
        bool message_sound = true;        // "Message Use Sound"
        std::string message_sound_path;   // "Message Sound Path"
        bool chat_sound = true;           // "Chat Use Sound"
        std::string chat_sound_path;      // "Chat Sound Path"

        bool operator==(const LocalItems&) const = default;
    };

    // Every item at its default, the default trust list, then the local part
    // from the profile.
    COptions();
    COptions(const COptions&) = default;
    COptions& operator=(const COptions&) = default;
    ~COptions() override = default;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return kClassVersion; }
    std::uint32_t get_class_version() const override { return kClassVersion; }
    // Items 1 to 51 in order; then saves (writing) or reloads (reading) the
    // local part.
    void bufferize(vellumcrest_serializer& serializer) override;

    const StoredItems& Items() const { return items_; }
    const LocalItems& Local() const { return local_; }

    // Sets one stored item; the changed flag is set when the value differs
    // (texts compare case-sensitively, lists by position).
    template <class T> void SetItem(T StoredItems::*item, const T& value)
    {
        if (items_.*item == value)
            return;
        items_.*item = value;
        changed_ = true;
    }
    // Sets one local value. Local values never go to the server, so only the
    // sound paths (below) mark the options changed.
    template <class T> void SetLocalItem(T LocalItems::*item, const T& value) { local_.*item = value; }

    bool IsChanged() const { return changed_; }
    void SetChanged(bool changed) { changed_ = changed; }

    void LoadLocalOptions();
    void SaveLocalOptions() const;

    void SetDocumentSoundPath(const std::string& path)
    {
        SetSoundPath(&LocalItems::document_sound_path, path);
    }
    void SetMessageSoundPath(const std::string& path) { SetSoundPath(&LocalItems::message_sound_path, path); }
    void SetChatSoundPath(const std::string& path) { SetSoundPath(&LocalItems::chat_sound_path, path); }

    std::string GetReplyPrefix() const { return items_.reply_prefix; }
    std::string GetForwardPrefix() const { return items_.forward_prefix; }
    void SetReplyPrefix(const std::string& prefix) { SetItem(&StoredItems::reply_prefix, prefix); }
    void SetForwardPrefix(const std::string& prefix) { SetItem(&StoredItems::forward_prefix, prefix); }

    bool GetShowWarning(WarningShowFlag flag) const { return items_.show_warning[Index(flag)]; }
    void SetShowWarning(WarningShowFlag flag, bool show);

    void GetHiddenFilters(std::vector<std::int32_t>& out) const { out = items_.hidden_filters; }
    // Compared by position: the same ids in another order count as a change.
    void SetHiddenFilters(const std::vector<std::int32_t>& ids)
    {
        SetItem(&StoredItems::hidden_filters, ids);
    }
    bool IsFilterHidden(std::int32_t filter_id) const;

    // Stored as given (no lower-casing, no sorting); compared by position.
    void SetTrustList(const std::vector<std::string>& extensions)
    {
        SetItem(&StoredItems::trust_list, extensions);
    }
    // Nothing happens when an entry equals the extension without case;
    // otherwise the lower-cased extension joins the list, which is sorted again.
    void AddTrustedExtension(const std::string& extension);
    // True when the name's extension (after the last '.' behind the last '/'
    // or '\') is on the trust list, or when item 25 is off.
    bool IsTrustedFileType(const std::string& name) const;
    // Appends the 17 built-in extensions and sorts the list.
    void SetDefaultTrustList();

private:
    static std::size_t Index(WarningShowFlag flag) { return static_cast<std::size_t>(flag); }
    void SetSoundPath(std::string LocalItems::*path, const std::string& value);

    bool changed_ = false;
    StoredItems items_;
    LocalItems local_;
};
