#pragma once
// The main window's session logic over the real engine and the stand-in
// office in process, without a window: one Window per user, each with its
// own engine, shell fakes, central interface and session, connected through
// the (scripted) connect dialog. A Window may be given the program's own
// messages area instead of the fake, over an engine that builds the
// program's own object classes (ProgramEngine).
#include "end_to_end/end_to_end_support.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "frame_fixture.h"
#include "ui/shell/central/engine_callbacks.h"
#include "ui/shell/engine/client_engine.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vc::test {

class FrameOverOffice : public EndToEnd
{
protected:
    // Windows a test closed are deleted later; their users snapshots hold
    // keys of the engines, so they go before the engines do.
    void TearDown() override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EndToEnd::TearDown();
    }

    // An engine given the program's callbacks: it builds the program's
    // message, document and state classes, and stores the session's state
    // through the central interface at the session's end. Its codes are
    // recorded as every engine's are.
    Engine& ProgramEngine()
    {
        Engine& made = engine();
        vellumcrest_client_callbacks callbacks =
            vc::shell::MakeEngineCallbacks(engine_notification_user_data(&made.target));
        callbacks.notification = &HookedTarget::notify;
        made.client.set_callbacks(callbacks);
        return made;
    }

    // The signer's engine signs the other's newest key set, as the key
    // signing dialog would, and the office stores the signature for everyone
    // who synchronises later.
    void SignKeysOf(const std::string& signer, const std::string& signed_user)
    {
        Engine& signing = engine();
        ASSERT_TRUE(signing.login(port(), signer));
        signing.client.unblock_notifications();
        std::unique_ptr<vellumcrest_user> user;
        ASSERT_TRUE(signing.client.get_local_user_info(signed_user, user));
        std::vector<std::unique_ptr<vellumcrest_user_key_signature>> signatures(1);
        ASSERT_TRUE(signing.client.sign_user_key_set(*user, vellumcrest_user::kKeySignature, signatures[0]));
        std::int32_t id = -1;
        ASSERT_TRUE(signing.client.request_set_user_key_signatures(signatures, id));
        ASSERT_NE(wait_request_event(signing, 0x11, id), nullptr);
        signing.end();
    }

    // The window's side: engine codes and pump messages in the order posted.
    struct Window
    {
        // messages_area, chat_area: the areas the central interface drives;
        // null for the harness's fakes.
        Window(FrameOverOffice& test, Engine& office_engine, const std::string& user = "alice",
               vc::shell::MessagesArea* messages_area = nullptr, vc::shell::ChatArea* chat_area = nullptr)
            : engine(office_engine), messages(messages_area != nullptr ? *messages_area : harness.messages),
              chat(chat_area != nullptr ? *chat_area : harness.chat), client(office_engine.client),
              frame(client), central(CentralPorts()), session(SessionPorts())
        {
            QDir().mkpath(harness.data_folder.path() + "/links/documents");
            QDir().mkpath(harness.data_folder.path() + "/links/desktop");
            profile.user_name = QString::fromStdString(user);
            profile.office_name = "office";
            profile.data_directory = QString::fromStdString(office_engine.folder.path().string()) + "/";
            profile.intranet_server_host = "127.0.0.1";
            profile.server_port = QString::number(test.port());
            profile.keep_alive_timeout = "30";
            dialogs.passphrase = passphrase_of(user);
            // The window's user is the one who logs in: the areas tell their
            // own messages and chats from the others' by this name.
            frame.user_name = profile.user_name;
        }

        vc::shell::CentralInterfacePorts CentralPorts()
        {
            const QString links = harness.data_folder.path() + "/links/";
            return {client,
                    frame,
                    harness.panes,
                    views,
                    harness.folders,
                    harness.documents,
                    messages,
                    harness.backup,
                    harness.users,
                    chat,
                    steps,
                    harness.prompter,
                    harness.waits,
                    harness.secure_deleter,
                    harness.mail,
                    &engine.target,
                    links + "documents",
                    links + "desktop",
                    {},
                    {},
                    {}};
        }
        vc::shell::MainFrameSessionPorts SessionPorts()
        {
            return {frame,
                    window,
                    dialogs,
                    client,
                    central,
                    harness.panes,
                    harness.documents,
                    chat,
                    harness.prompter,
                    harness.waits,
                    harness.secrets,
                    harness.secure_delete_dialogs,
                    harness.clock,
                    &engine.target,
                    profile,
                    [](const QString&) { return true; },
                    [] { return true; }};
        }

        // Hands every message posted since the last call to the session (or
        // the pump), until one with the code has been handled.
        bool HandleUntil(std::int32_t code)
        {
            return HandleUntil([code](std::int32_t handled_code) { return handled_code == code; });
        }
        // The same, until done answers true after a message was handled.
        bool HandleUntil(const std::function<bool(std::int32_t code)>& done)
        {
            // Generous: a login over the office in a sanitizer build on a
            // busy machine takes seconds.
            const QDeadlineTimer deadline(30000);
            while (!deadline.hasExpired()) {
                const std::vector<front::Event> events = engine.target.events();
                for (; handled < events.size(); ++handled) {
                    const front::Event& e = events[handled];
                    if (e.code == static_cast<std::int32_t>(vc::shell::ActionPump::kPumpActionsMessage) -
                                      static_cast<std::int32_t>(kEngineNotificationMessage))
                        central.Pump().PumpActionsMessageHandler();
                    else
                        session.OnEngineNotification(e.code, static_cast<std::uint32_t>(e.a),
                                                     static_cast<std::uint32_t>(e.b),
                                                     vc::shell::CurrentSessionStamp());
                    if (done(e.code)) {
                        ++handled;
                        return true;
                    }
                }
                // The program's callbacks store the session's state on this
                // thread at the session's end and wait for it there.
                QCoreApplication::processEvents();
                engine.target.wait_for(-1000, nullptr, std::chrono::milliseconds(50));
            }
            return false;
        }

        Engine& engine;
        ShellHarness harness;
        vc::shell::MessagesArea& messages;
        vc::shell::ChatArea& chat;
        vc::shell::ClientEngine client;
        FakeMainFrame frame;
        FakeAreaViews views;
        FakeDocumentSteps steps;
        vc::shell::CentralInterface central;
        FakeFrameWindow window;
        FakeSessionDialogs dialogs;
        vc::shell::connection_parameters profile;
        vc::shell::CMainFrameSession session;
        std::size_t handled = 0;
    };
};

} // namespace vc::test
