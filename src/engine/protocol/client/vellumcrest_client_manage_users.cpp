// Managing users on the background request thread: a temporary pass phrase
// and re-wrapped master keys for every created user, a log of what was done
// written as a new shared object, and the batch sent in one request. The
// client lock is held only for the first checks, the progress reports and
// the send; the slow work runs without it.
//
// The log holds the temporary pass phrases in clear: it travels encrypted to
// the officers on its share list. Its text is built in a buffer that is
// zeroed when released, and the one plain copy the log callback reads is
// wiped after the call.
#include "engine/database/core/vellumcrest_database.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "engine/objects/audits/vellumcrest_object_unique_id.h"
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "engine/protocol/messages/vellumcrest_messages_users.h"

#include <cstring>
#include <ctime>

namespace {

constexpr const char* kManageUsers = "vellumcrest_client::request_manage_users";

// The log text in secure memory.
class manage_users_log
{
public:
    void append(const char* text) { text_.Append(text, static_cast<std::uint32_t>(std::strlen(text))); }
    void append(const std::string& text)
    {
        text_.Append(text.data(), static_cast<std::uint32_t>(text.size()));
    }
    // One line: the 24-character label, the value, CR LF.
    void line(const char* label, const std::string& value)
    {
        append(label);
        append(value);
        append("\r\n");
    }
    void user_block(const vellumcrest_user& user, const ClearString* passphrase)
    {
        line("Username:               ", user.get_username());
        if (passphrase != nullptr) {
            append("Password:               ");
            text_.Append(passphrase->GetText(), passphrase->GetLength());
            append("\r\n");
        }
        line("Office Name:            ", user.get_officename());
        line("Section:                ", user.get_section());
        line("Subsection:             ", user.get_subsection());
        line("Full Name:              ", user.get_full_name());
        line("Description:            ", user.get_description());
        line("E-mail:                 ", user.get_email());
        line("Phone Number:           ", user.get_phone());
        line("Enabled:                ", user.is_enabled() ? "Yes" : "No");
        line("Security Officer:       ", user.is_security_officer() ? "Yes" : "No");
        append("\r\n");
    }
    const ClearBuffer& text() const { return text_; }

private:
    ClearBuffer text_;
};

// A plain copy of secret text for an interface that takes std::string,
// overwritten before it goes.
class wiped_string
{
public:
    explicit wiped_string(const ClearBuffer& bytes)
        : text_(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetSize())
    {}
    ~wiped_string()
    {
        volatile char* bytes = text_.data();
        for (std::size_t i = 0; i < text_.size(); ++i)
            bytes[i] = 0;
    }
    wiped_string(const wiped_string&) = delete;
    wiped_string& operator=(const wiped_string&) = delete;
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

} // namespace

bool vellumcrest_client::request_manage_users(const user_records& users,
                                              std::vector<ObfuscatedString>* passphrases,
                                              std::int32_t& request_id, std::int32_t given_request_id)
{
    {
        CriticalSectionLock guard(&client_lock());
        if (get_state() != kOnline || has_outstanding_request() || !is_session_ready())
            return false;
    }
    if (users.empty() || (passphrases != nullptr && !passphrases->empty()))
        VC_FATAL(kManageUsers);
    request_id = given_request_id == -1 ? get_next_request_id() : given_request_id;

    vellumcrest_crypto_manager& crypto = get_crypto_manager();
    const auto start_time = static_cast<std::int64_t>(std::time(nullptr));
    manage_users_log log;
    log.append("User Manager Log for " + DateTimeFormat(start_time) + "\r\n\r\n");

    auto request = std::make_unique<msg_cr_manage_users>();
    request->request_id = request_id;
    const auto count = static_cast<std::int64_t>(users.size());
    for (std::int64_t i = 0; i < count; ++i) {
        const vellumcrest_user* user = users[static_cast<std::size_t>(i)].get();
        VC_CHECK(user != nullptr, kManageUsers);
        if (user->management_state == vellumcrest_user::kCreated) {
            std::unique_ptr<vellumcrest_user> copy = user->clone_public();
            ObfuscatedString temporary;
            crypto.make_temporary_passphrase(temporary);
            if (temporary.IsEmpty())
                VC_FATAL(kManageUsers);
            if (const vc::Status changed = copy->change_passphrase(crypto, -1, 0, temporary); !changed)
                return refuse_unbuilt_request(kManageUsers, request_id, changed.reason());
            ClearString clear;
            temporary.GetClearString(clear);
            log.append("Created User\r\n");
            log.user_block(*copy, &clear);
            request->users.push_back(std::move(copy));
            if (passphrases != nullptr)
                passphrases->push_back(temporary);
        } else if (user->management_state == vellumcrest_user::kModified) {
            std::unique_ptr<vellumcrest_user> copy = user->clone_public();
            log.append("Modified User\r\n");
            log.user_block(*copy, nullptr);
            request->users.push_back(std::move(copy));
        }
        CriticalSectionLock guard(&client_lock());
        // A stopping session ends the request silently: its end is reported.
        if (online_stop_event().load())
            return false;
        send_notification(0x30, static_cast<std::int32_t>(i * 1000 / count), 0);
    }
    if (request->users.empty())
        VC_FATAL(kManageUsers);

    std::uint32_t kind = 0;
    std::unique_ptr<vellumcrest_serialized_object> header;
    std::unique_ptr<vellumcrest_serialized_object> metadata;
    vellumcrest_object_unique_id unique_id;
    vellumcrest_object_share_list share_list;
    {
        const wiped_string text(log.text());
        get_callbacks().user_manager_log(session_user_name(), start_time, text.text(), kind, header, metadata,
                                         unique_id, share_list);
    }
    vellumcrest_database& local = database();
    const vc::Status made = local.create_object_change(
        crypto, static_cast<std::int64_t>(local.fetch_last_known_user_timestamp()), share_list, kind,
        header.get(), metadata.get(), unique_id, 0, nullptr, false, request->log_object);
    if (!made)
        return refuse_unbuilt_request(kManageUsers, request_id,
                                      "the log object cannot be made: " + made.reason());

    CriticalSectionLock guard(&client_lock());
    if (!is_session_continuing())
        return false;
    if (has_outstanding_request()) {
        // The user interface sent another request meanwhile.
        LogMessage(std::string(kManageUsers) + ": another request is outstanding");
        return false;
    }
    send_request(std::move(request));
    return true;
}
