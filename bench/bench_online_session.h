#pragma once
// The stand-in office in process over loopback and a user's online session
// of the real engine against it, for the benchmarks that run the documents
// controller online on the shell's fakes: the office with its users, the
// login of the engine and of the fakes' frame, the session's end, and the
// main window's part that hands the engine's notices to the central
// interface's dispatch.
#include "bench_controller_parts.h"
#include "bench_event_loop.h"
#include "bench_office_session.h"
#include "bench_shell_fakes.h"
#include "bench_support.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "engine/objects/keys/vellumcrest_office_data.h"
#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "engine/protocol/client/vellumcrest_client_callbacks.h"
#include "engine/protocol/client/vellumcrest_engine_notification.h"
#include "server/net/office_server.h"
#include "server/store/office_store.h"
#include "support/key_session.h"
#include "support/share_list_samples.h"
#include "support/temp_dir.h"
#include "support/test_users.h"
#include "ui/components/messages/window_message.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/controller/doc_interface_area.h"
#include "ui/documents/model/document_metadata.h"
#include "ui/documents/model/document_version_metadata.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/security/office_options.h"
#include "ui/shell/actions/action_payloads.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/central/dispatch_codes.h"
#include "ui/shell/central/engine_callbacks.h"
#include "ui/shell/central/session_stamp.h"
#include "ui/shell/engine/client_engine.h"

#include <QCoreApplication>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace vc::bench {

// The engine's notices of the session's start (the login complete) and end.
inline constexpr std::int32_t kSessionReadyCode = 0x0f;
inline constexpr std::int32_t kSessionEndedCode = 0x03;

// The office in memory on loopback, its transport in the clear, with the
// users the benchmark adds (each with the pass phrase passphrase_of gives).
class InMemoryOffice
{
public:
    explicit InMemoryOffice(const char* name)
    {
        vellumcrest_crypto_manager::set_passphrase_round_ceiling(1u << 20);
        vc::test::FakeClock::start(0, 1000);
        require(static_cast<bool>(vc::office::office_server::start_in_memory(name, {}, server_)),
                "the office");
        vc::office::office_session_settings settings = server_->settings();
        settings.greeting.transport_security_level = 0;
        require(static_cast<bool>(server_->set_settings(settings)), "the office's settings");
    }
    ~InMemoryOffice() { server_->stop(); }
    InMemoryOffice(const InMemoryOffice&) = delete;
    InMemoryOffice& operator=(const InMemoryOffice&) = delete;

    // A user with keys and her pass phrase, in the office's store; the
    // record stays with the office.
    vellumcrest_user& AddUser(const std::string& name, bool security_officer = false)
    {
        std::unique_ptr<vellumcrest_user>& kept = users_[name];
        kept = add_office_user(keys_.crypto, server_->store(), name, security_officer);
        return *kept;
    }

    // The office's policy at the first security level, signed by its
    // officer: documents' unique ids are hashed with its curve.
    void SignPolicy(vellumcrest_user& officer)
    {
        COfficeOptions policy;
        ClearBuffer policy_bytes;
        serialize_object_to_array(&policy, policy_bytes);
        vellumcrest_office_data data;
        data.set_policy(0, policy_bytes);
        data.sign(keys_.crypto, officer);
        require(static_cast<bool>(server_->store().put_office_data(data)), "the office's policy");
    }

    std::uint16_t Port() const { return server_->port(); }
    vc::office::office_store& Store() { return server_->store(); }
    vellumcrest_crypto_manager& Crypto() { return keys_.crypto; }

private:
    vc::test::KeySession keys_;
    std::map<std::string, std::unique_ptr<vellumcrest_user>> users_;
    std::unique_ptr<vc::office::office_server> server_;
};

// Where a user logs in: her data folder (ending in '/'), the office's port
// and the names.
struct OnlineLogin
{
    std::string base;
    std::uint16_t port = 0;
    std::string user;
    std::string office;
};

// A user's online session of the real engine, and the fakes' frame online
// beside it (the frame asks its own engine whether the session is up).
// LogIn comes once the parts over the engine are built, since the login
// already asks the program's callbacks; LogOut comes once the central
// interface over it has stopped, and at the latest at this object's end.
class OnlineEngine
{
public:
    OnlineEngine() = default;
    ~OnlineEngine() { LogOut(); }
    OnlineEngine(const OnlineEngine&) = delete;
    OnlineEngine& operator=(const OnlineEngine&) = delete;

    // logged_in waits for the login's completion (false at its deadline);
    // logged_out, for the session's end once it is asked for.
    void LogIn(ShellFakes& fakes, const OnlineLogin& login, const vellumcrest_client_callbacks& callbacks,
               const std::function<bool()>& logged_in, std::function<void()> logged_out)
    {
        const ObfuscatedString passphrase(passphrase_of(login.user).c_str());
        engine_client.get_crypto_manager().set_passphrase_hash_clock(&vc::test::FakeClock::tick);
        engine_client.set_callbacks(callbacks);
        fakes.frame.data_directory = QString::fromStdString(login.base + "data/");
        fakes.frame.user_name = QString::fromStdString(login.user);
        fakes.frame.office_name = QString::fromStdString(login.office);
        require(engine_client.open(0, "", 0, "", "", "127.0.0.1", login.port, 30, login.base, false,
                                   login.user, login.office, passphrase) &&
                    engine_client.start_online() && logged_in(),
                "the user's login");
        logged_out_ = std::move(logged_out);
        engine_client.unblock_notifications();
        require(fakes.engine.open(0, "", 0, "", "", "127.0.0.1", 0, 30, login.base, false, login.user,
                                  login.office, passphrase) &&
                    fakes.engine.start_online(),
                "the frame's session");
        fakes.frame.SetOnline();
    }

    // The session's end, whatever still runs; nothing once ended.
    void LogOut()
    {
        if (!logged_out_)
            return;
        engine_client.unblock_notifications();
        engine_client.stop_online();
        std::exchange(logged_out_, {})();
        engine_client.wait_for_event_thread();
    }

    vellumcrest_client engine_client;
    vc::shell::ClientEngine client{engine_client};

private:
    std::function<void()> logged_out_;
};

// The creation of one document by its owner, the one manager of its share
// list, locked after creation, with a first version of the size; the unique
// id is left to the caller.
inline CreateObjectEntry NewDocumentEntry(std::unique_ptr<VellumcrestDocument> header,
                                          std::unique_ptr<VellumcrestDocumentMetadata> metadata,
                                          const std::string& owner, std::uint64_t users_stamp,
                                          std::uint64_t size)
{
    CreateObjectEntry entry;
    entry.fields.object_kind = 1;
    entry.fields.user_directory_timestamp = users_stamp;
    entry.fields.share_list = vc::test::make_share_list({{owner, vc::share_permission::kManager}});
    entry.fields.lock_after_creation = true;
    entry.fields.first_version_value = 1;
    entry.header = std::move(header);
    entry.metadata = std::move(metadata);
    auto version = std::make_unique<VellumcrestDocumentVersionMetadata>();
    version->Size = size;
    entry.first_version_metadata = std::move(version);
    return entry;
}

// The main window's part: the pump message to the pump, the engine's
// answers and notifications to the central interface's dispatch (none
// while no central interface is set). It keeps the codes seen, each
// request's last answer and the transport's running total of bytes sent.
class DispatchingWindow final : public QObject
{
public:
    // The transport's running total of bytes sent this session, in KiB
    // when the first word's top bit is set.
    static constexpr std::int32_t kBytesSentCode = 0x2e;
    static constexpr std::uintptr_t kTotalInKiB = 0x80000000u;

    vc::shell::CentralInterface* central = nullptr;

    bool Seen(std::int32_t code) const { return seen_.count(code) != 0; }
    // The last response index a request id received, or -1.
    int ResponseOf(std::uint32_t request_id) const
    {
        const auto found = responses_.find(request_id);
        return found == responses_.end() ? -1 : found->second;
    }
    // What the engine has sent over the connection so far (to the KiB).
    std::uint64_t BytesSent() const { return bytes_sent_; }

protected:
    void customEvent(QEvent* event) override
    {
        WindowMessageEvent* message = AsWindowMessage(event);
        if (message == nullptr)
            return QObject::customEvent(event);
        if (message->number() == vc::shell::ActionPump::kPumpActionsMessage) {
            if (central != nullptr)
                central->Pump().PumpActionsMessageHandler();
            return;
        }
        if (message->number() < kEngineNotificationMessage)
            return;
        const auto code = static_cast<std::int32_t>(message->number() - kEngineNotificationMessage);
        seen_.insert(code);
        const auto response = vc::shell::ResponseIndexOfCode(code);
        if (response)
            responses_[static_cast<std::uint32_t>(message->first())] = *response;
        if (code == kBytesSentCode) {
            const auto total = static_cast<std::uint64_t>(message->second());
            bytes_sent_ = (message->first() & kTotalInKiB) != 0 ? total * 1024 : total;
        }
        if (central == nullptr)
            return;
        const std::uint32_t stamp =
            vc::shell::SessionStampOf(*message).value_or(vc::shell::CurrentSessionStamp());
        const auto first = static_cast<std::uint32_t>(message->first());
        const auto second = static_cast<std::uint32_t>(message->second());
        if (response)
            central->OnServerRequestResponse(*response, first, second, stamp);
        else if (const auto notification = vc::shell::NotificationIndexOfCode(code))
            central->OnServerNotification(*notification, first, second, stamp);
    }

private:
    std::set<std::int32_t> seen_;
    std::map<std::uint32_t, int> responses_;
    std::uint64_t bytes_sent_ = 0;
};

// A user's online session as the program runs it: the engine's notices
// reach the central interface through the main window's dispatch, the pump
// runs on the main window's messages, and a documents controller answers as
// the documents area while a LoggedIn over it lives.
struct DispatchingSession
{
    // The login for as long as it lives. Declared after the controller, it
    // logs in once the controller is built and ends the session before the
    // controller goes.
    class LoggedIn
    {
    public:
        LoggedIn(DispatchingSession& session, CDocInterface& doc, const OnlineLogin& login)
            : session_(session)
        {
            const DispatchingWindow& window = session_.window;
            session_.online.LogIn(
                session_.harness, login,
                vc::shell::MakeEngineCallbacks(reinterpret_cast<std::uintptr_t>(&session_.target)),
                [&window] { return RunUntil([&window] { return window.Seen(kSessionReadyCode); }, 120000); },
                [&window] { RunUntil([&window] { return window.Seen(kSessionEndedCode); }, 120000); });
            session_.harness.frame.SetLoginChecksDone(true);
            session_.documents_area.Attach(&doc);
            session_.window.central = &session_.rig.central;
            require(session_.rig.central.Start({}), "the controller's start");
        }
        ~LoggedIn()
        {
            session_.rig.central.Stop();
            session_.window.central = nullptr;
            session_.documents_area.Attach(nullptr);
            session_.online.LogOut();
        }
        LoggedIn(const LoggedIn&) = delete;
        LoggedIn& operator=(const LoggedIn&) = delete;

    private:
        DispatchingSession& session_;
    };

    // Where the user logs in: the session's own data folder.
    OnlineLogin Login(std::uint16_t port, const std::string& user, const std::string& office) const
    {
        return {folder.path().string() + "/", port, user, office};
    }

    vc::shell::ActionPump& Pump() { return rig.central.Pump(); }
    // Nothing queued, running or transferring.
    bool PumpIdle()
    {
        return Pump().Queue().IsEmpty() && Pump().Queue().CurrentAction() == nullptr &&
               Pump().Transfers().empty();
    }

    vc::test::TempDir folder;
    DispatchingWindow window;
    vc::shell::SessionStampingTarget target{&window};
    ShellFakes harness;
    OnlineEngine online;
    DocInterfaceArea documents_area;
    CentralOverFakes<ShellFakes> rig{online.client, harness, documents_area, &target, 0};
};

} // namespace vc::bench
