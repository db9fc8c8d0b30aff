#pragma once
// The program's window over the stand-in office, in process over loopback:
// the profile that names the office, the menu commands, the connection pane,
// and (WindowOverProvisionedOffice) an office provisioned in a folder whose
// users log in through the window one after another, each first login
// answering the first-login forms. For the window tests of every area that
// needs users to act in turn (key signing, documents shared between users).
// Tests that include it link the program's application library.
#include "app/client_app.h"
#include "app/main_frame.h"
#include "app/main_frame_wiring.h"
#include "end_to_end/end_to_end_support.h"
#include "server/store/office_provisioning.h"
#include "support/ui/documents_area_shown.h"
#include "support/ui/first_login_script.h"
#include "support/ui/modal_script.h"
#include "support/ui/scripted_prompter.h"
#include "support/ui/uploads_settled.h"
#include "support/ui/wait_until.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/connect/connect_settings.h"
#include "ui/shell/frame/main_frame_session.h"
#include "ui/shell/frame_parts/client_status_bar.h"
#include "ui/shell/ports/engine_port.h"

#include <QAction>

#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace vc::test {

inline constexpr int kWindowLoginWait = 30000;

class WindowOverOffice : public EndToEnd
{
public:
    // A menu command of the window.
    static void RunCommand(const app::CClientApp& app, int command_id) { Run(app, command_id); }
    // The login-time checks are done and no action waits or runs.
    static bool SettlesAfterLogin(app::CClientApp& app) { return Settles(app); }

protected:
    // The last profile names the office on loopback and a data folder of the test's.
    void WriteOfficeProfile(const std::string& user, const char* office = "office", std::uint16_t on_port = 0)
    {
        shell::connection_parameters profile;
        profile.user_name = QString::fromStdString(user);
        profile.office_name = QString::fromLatin1(office);
        profile.data_directory = QString::fromStdString(data_.path().string());
        profile.intranet_server_host = QStringLiteral("127.0.0.1");
        profile.internet_server_host = QStringLiteral("127.0.0.1");
        profile.server_port = QString::number(on_port != 0 ? on_port : port());
        profile.keep_alive_timeout = QStringLiteral("30");
        shell::WriteProfileValues(QStringLiteral("Local office"), profile);
    }
    static QString ConnectionPane(const app::CClientApp& app)
    {
        return static_cast<app::CMainFrame*>(app.MainWindow())
            ->StatusBar()
            ->PaneText(shell::CClientStatusBar::kConnectionPane);
    }
    static void Run(const app::CClientApp& app, int command_id)
    {
        QAction* action = static_cast<app::CMainFrame*>(app.MainWindow())->CommandAction(command_id);
        ASSERT_NE(action, nullptr);
        action->trigger();
    }
    // The connect dialog: the user's pass phrase typed, then OK.
    static void ConnectAs(ModalScript& script, const std::string& user)
    {
        AnswerConnectDialog(script, QString::fromStdString(passphrase_of(user)));
    }
    // The login-time checks are done and no action waits or runs.
    static bool Settles(app::CClientApp& app)
    {
        app::MainFrameWiring& wiring = *app.Wiring();
        const shell::ActionPump& pump = wiring.Central().Pump();
        return WaitUntil(
            [&] {
                return wiring.Data().AreLoginChecksDone() && pump.Queue().IsEmpty() &&
                       pump.Queue().CurrentAction() == nullptr;
            },
            kWindowLoginWait);
    }
    // The Disconnect command, waiting for "Disconnected".
    static bool Disconnect(const app::CClientApp& app)
    {
        Run(app, shell::CMainFrameSession::kDisconnectCommand);
        return WaitUntil([&] { return ConnectionPane(app) == "Disconnected"; }, kWindowLoginWait);
    }

    TempDir data_;
};

// An office provisioned in a folder and served from it; its first officer
// configures the security policy at her first login, and every user chooses
// a new pass phrase at the first login (ChosenPassphraseOf).
class WindowOverProvisionedOffice : public WindowOverOffice
{
protected:
    struct OfficeUser
    {
        std::string name;
        bool officer = false;
    };

    void TearDown() override
    {
        if (office_)
            office_->stop();
        WindowOverOffice::TearDown();
    }

    void ProvisionOffice(const std::string& office, const std::vector<OfficeUser>& users)
    {
        office_name_ = office;
        Provision({"init", "--store", store_, "--office", office}, "");
        for (const OfficeUser& user : users) {
            std::vector<std::string> args{"add-user", "--store", store_, "--user", user.name};
            if (user.officer)
                args.emplace_back("--officer");
            Provision(args, passphrase_of(user.name));
        }
        ASSERT_TRUE(IsOk(office::office_server::start_on_folder(store_, office_options_, office_)));
        office::office_session_settings settings = office_->settings();
        settings.greeting.transport_security_level = 0;
        ASSERT_TRUE(IsOk(office_->set_settings(settings)));
    }

    void Provision(const std::vector<std::string>& args, const std::string& passphrase)
    {
        std::istringstream in(passphrase + "\n");
        std::ostringstream out;
        std::ostringstream err;
        ASSERT_EQ(office::run_office_command(args, {in, out, err}, &keys_.crypto), 0) << err.str();
    }

    static std::string ChosenPassphrase(const std::string& user)
    {
        return ChosenPassphraseOf(user).toStdString();
    }

    // Logs the user in from the menu: the connect dialog, and at the user's
    // first login the first-login forms (the policy only for the office's
    // first login). True once the login settled online.
    bool LoginThroughWindow(app::CClientApp& app, ModalScript& script, const std::string& user)
    {
        WriteOfficeProfile(user, office_name_.c_str(), office_->port());
        app::MainFrameWiring& wiring = *app.Wiring();
        wiring.Client().get_crypto_manager().set_passphrase_hash_clock(&FakeClock::tick);
        const bool first = logged_in_.count(user) == 0;
        AnswerConnectDialog(script,
                            QString::fromStdString(first ? passphrase_of(user) : ChosenPassphrase(user)));
        if (first) {
            if (logged_in_.empty())
                AnswerSecurityPolicy(script, first_policy_);
            AnswerSecurityWizard(script, QString::fromStdString(ChosenPassphrase(user)),
                                 first_policy_.enable_password_reset);
        }
        if (answer_login_checks_)
            answer_login_checks_(script, user);
        Run(app, shell::CMainFrameSession::kConnectCommand);
        if (!Settles(app) || !wiring.Data().IsOnline(true))
            return false;
        // A first login creates the user's welcome document, locked until its
        // content is uploaded; a disconnect before that would ask about it.
        if (first && !NothingLockedLocally(app, true))
            return false;
        ShowDocumentsArea(wiring);
        logged_in_.insert(user);
        return true;
    }

    // Logs the user in from the menu with the given pass phrase (not the
    // first login). With a new pass phrase it is the first login after an
    // officer recovered the user's key: the key-generation and key-recovery
    // warnings come first, then the first-login wizard sets the new pass
    // phrase (with questions when password reset is on). True once online.
    bool LoginWithPassphrase(app::CClientApp& app, ModalScript& script, const std::string& user,
                             const std::string& passphrase, const std::string& new_passphrase = {},
                             bool password_reset = false)
    {
        WriteOfficeProfile(user, office_name_.c_str(), office_->port());
        app.Wiring()->Client().get_crypto_manager().set_passphrase_hash_clock(&FakeClock::tick);
        AnswerConnectDialog(script, QString::fromStdString(passphrase));
        if (!new_passphrase.empty()) {
            script.Expect(QStringLiteral("Vellumcrest - Key Generation Warning")).Press(QStringLiteral("OK"));
            script.Expect(QStringLiteral("Vellumcrest - Key Recovery Warning")).Press(QStringLiteral("OK"));
            AnswerSecurityWizard(script, QString::fromStdString(new_passphrase), password_reset);
        }
        Run(app, shell::CMainFrameSession::kConnectCommand);
        return Settles(app) && app.Wiring()->Data().IsOnline(true);
    }

    // The user's pass phrase from before a recovery no longer logs in: the
    // login answers with a box (Ok) and the window stays offline.
    void OldPassphraseRefused(app::CClientApp& app, ScriptedPrompter& prompter, const std::string& user)
    {
        ModalScript script;
        prompter.Answer(PromptAnswer::Ok);
        WriteOfficeProfile(user, office_name_.c_str(), office_->port());
        AnswerConnectDialog(script, QString::fromStdString(ChosenPassphrase(user)));
        Run(app, shell::CMainFrameSession::kConnectCommand);
        EXPECT_TRUE(WaitUntil([&] { return !prompter.asked().empty(); }, kWindowLoginWait));
        EXPECT_FALSE(app.Wiring()->Data().IsOnline(true)) << "the old pass phrase is refused";
        // The refusal's box comes before the engine has closed the session;
        // a person's next Connect finds it closed, and so must the test's.
        EXPECT_TRUE(
            WaitUntil([&] { return app.Wiring()->Engine().get_state() == shell::EnginePort::kClosed; },
                      kWindowLoginWait));
    }

    // The first login after an officer recovered the user's key: the old
    // pass phrase is refused, the temporary one leads through the wizard of
    // a recovered key to the new pass phrase, and the window disconnects.
    void FirstLoginAfterRecovery(app::CClientApp& app, ScriptedPrompter& prompter, const std::string& user,
                                 const std::string& temporary, const std::string& new_passphrase,
                                 bool password_reset = false)
    {
        OldPassphraseRefused(app, prompter, user);
        {
            ModalScript script;
            EXPECT_TRUE(LoginWithPassphrase(app, script, user, temporary, new_passphrase, password_reset));
            EXPECT_TRUE(script.finished());
        }
        EXPECT_TRUE(Disconnect(app));
    }

    // Waits until the uploads after creation have released their locks and
    // their wipes are done and, when asked, until the user has a document.
    static bool NothingLockedLocally(app::CClientApp& app, bool some_document = false)
    {
        return WaitUntil([&] { return UploadsSettled(*app.Wiring(), some_document); }, kWindowLoginWait);
    }

    // One session of the window for the user: a new program window logs in,
    // the body acts while online, then the window disconnects and closes.
    // The prompter answers what the body scripts; no other question may come.
    void WindowSession(const std::string& user,
                       const std::function<void(app::CClientApp&, ModalScript&, ScriptedPrompter&)>& body)
    {
        SCOPED_TRACE(user + "'s session");
        ScriptedPrompter prompter;
        app::CClientApp app(prompter);
        ASSERT_TRUE(app.InitInstance());
        {
            ModalScript script;
            ASSERT_TRUE(LoginThroughWindow(app, script, user));
            EXPECT_TRUE(script.finished());
        }
        {
            ModalScript script;
            body(app, script, prompter);
        }
        EXPECT_TRUE(Disconnect(app)) << ConnectionPane(app).toStdString();
        app.ExitInstance(0);
    }

    // What the first officer answers in the policy wizard.
    SecurityPolicyAnswers first_policy_;
    TempDir folder_;
    std::string store_ = (folder_.path() / "store").string();
    std::string office_name_ = "office";
    // How ProvisionOffice serves the office.
    office::office_server_options office_options_;
    std::unique_ptr<office::office_server> office_;
    std::set<std::string> logged_in_;
    // Answers the dialogs the login-time checks open for the user, after the
    // connect dialog and the first-login forms (unset: none may open).
    std::function<void(ModalScript&, const std::string& user)> answer_login_checks_;
};

} // namespace vc::test
