/*
 * Builds a main window session whose window, dialogs and engine are fakes, so that a test can run
 * whole commands without a screen or a server. A test changes the scripted fields and the profile
 * first, then calls the session directly or through ConnectOnline and LogIn, and reads the results
 * from the fakes' records. Engine codes do not arrive by themselves: the test hands them over,
 * which fixes their order. The session works on the fixture's own profile and fakes, so a change
 * made after construction still counts.
 */
#pragma once
// The main window's session logic on the shell harness: the real central
// interface over the fakes, a recording window and scripted session
// dialogs; the connect dialog answers from a list and types the pass phrase
// into the profile as the user would.
#include "../central/central_fixture.h"
#include "engine/protocol/client/vellumcrest_client_records.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/shell/central/session_stamp.h"
#include "ui/shell/connect/connect_settings.h"
#include "ui/shell/frame/main_frame_session.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <deque>
#include <map>

namespace vc::test {

// Calls are kept in the form tests need: by name in the log, as counters, or as the last value
// set. What the session asks of the window is answered from the plain fields.
class FakeFrameWindow : public vc::shell::FrameWindowPort, public CallLog
{
public:
    bool minimized = false;
    // Left 10, top 20, width 640, height 480; the stored placement expected in the disconnect
    // tests is worked out from these numbers.
    QRect rect{10, 20, 640, 480};
    std::map<int, bool> menu_checks;
    // A posted close is counted and goes no further. A test that wants it delivered calls OnClose
    // itself.
    int closes_posted = 0;

    void ShowOnlineStatusBar(const QString& status) override
    {
        // The status becomes part of the recorded text, so "Online" is logged as
        // "ShowOnlineStatusBar Online".
        Record("ShowOnlineStatusBar " + status.toStdString());
    }
    void StartTransactionAnimation() override { Record("StartTransactionAnimation"); }
    void ShowSessionView() override { Record("ShowSessionView"); }
    void SetMenuItemChecked(int command_id, bool checked) override { menu_checks[command_id] = checked; }
    bool IsMinimized() const override { return minimized; }
    QRect WindowRect() const override { return rect; }
    // Follows the minimised flag; the 1 is the last number of the placement stored for a normal
    // window.
    int ShowCommand() const override { return minimized ? 2 : 1; }
    QByteArray SaveBarState() const override { return QByteArray("bars"); }
    void ClearClipboard() override { Record("ClearClipboard"); }
    void PostClose() override { ++closes_posted; }

    // The lockout views shown, in order (true: locked).
    std::vector<bool> lockout_views;
    // Set to false to play a desktop that refuses the foreground; the attempt is recorded either
    // way.
    bool foreground_allowed = true;
    void ShowLockoutView(bool locked) override { lockout_views.push_back(locked); }
    bool BringToForeground() override
    {
        Record("BringToForeground");
        return foreground_allowed;
    }
    void RestoreWindow() override
    {
        Record("RestoreWindow");
        // Changes the flag as a real window would, so IsMinimized and ShowCommand agree with the
        // call from then on.
        minimized = false;
    }
    void MinimizeWindow() override
    {
        Record("MinimizeWindow");
        minimized = true;
    }
};

class FakeSessionDialogs : public vc::shell::FrameSessionDialogs
{
public:
    // The connect dialog's answers in order; each OK also types the pass
    // phrase and, as the dialog does, saves the profile under its name, which
    // becomes the last profile and the session's.
    std::deque<int> connect_answers;
    QString profile_name = QStringLiteral("My Profile");
    bool work_offline = false;
    std::string passphrase = "correct horse";
    int connect_dialogs_shown = 0;
    int invalid_version_answer = kIdOk;
    int update_version_answer = kIdCancel;
    int update_dialogs_shown = 0;
    std::vector<int> warnings;

    // Plays one showing of the dialog: takes the next answer, types the pass phrase and offline
    // choice into the caller's profile, and on OK saves it.
    int RunConnectDialog(vc::shell::connection_parameters& profile) override
    {
        ++connect_dialogs_shown;
        // A dialog beyond the script fails the test but still gets Cancel, so a session that keeps
        // asking on OK comes to an end instead of looping.
        EXPECT_FALSE(connect_answers.empty()) << "connect dialog beyond the script";
        const int answer = connect_answers.empty() ? kIdCancel : connect_answers.front();
        if (!connect_answers.empty())
            connect_answers.pop_front();
        // Done before the answer is looked at, so a cancelled dialog leaves a pass phrase behind
        // too and the session has to wipe it.
        profile.password.Set(passphrase.c_str());
        profile.work_offline = work_offline;
        if (answer == kIdOk) {
            // Values are written under the fake's profile name, and the profile in memory then
            // takes that name.
            vc::shell::WriteProfileValues(profile_name, profile);
            profile.profile_name = profile_name;
        }
        return answer;
    }
    int RunInvalidVersionDialog() override { return invalid_version_answer; }
    int RunUpdateVersionDialog() override
    {
        ++update_dialogs_shown;
        return update_version_answer;
    }
    void ShowWarning(int kind) override { warnings.push_back(kind); }
};

class FrameFixture : public CentralFixture
{
public:
    // The session member already exists when this body runs; it sees these values because it
    // shares the profile. Ports and timeout are text, as a user would type them.
    FrameFixture()
    {
        profile.user_name = QStringLiteral("alice");
        profile.office_name = QStringLiteral("office");
        profile.data_directory = harness.data_folder.path() + "/";
        profile.intranet_server_host = QStringLiteral("intranet.example");
        profile.internet_server_host = QStringLiteral("office.example");
        profile.server_port = QStringLiteral("4443");
        profile.keep_alive_timeout = QStringLiteral("45");
        profile.proxy_server_port = QStringLiteral("8080");
        harness.engine.script.online_usernames = {"alice", "bob"};
    }

    // The entries are matched by position, so their order must follow the members of
    // MainFrameSessionPorts. The two lambdas read their flags when called, which lets a test
    // change them after construction.
    vc::shell::MainFrameSessionPorts SessionPorts()
    {
        return {harness.frame,
                window,
                dialogs,
                harness.engine,
                *central,
                harness.panes,
                documents,
                chat,
                harness.prompter,
                harness.waits,
                harness.secrets,
                harness.secure_delete_dialogs,
                harness.clock,
                harness.window.target(),
                profile,
                [this](const QString&) { return log_file_opens; },
                [this] { return local_files_free; }};
    }

    // Connect online through the dialog: the frame is connecting.
    void ConnectOnline()
    {
        // Replaces any answers left in the script, so exactly one OK is waiting.
        dialogs.connect_answers = {kIdOk};
        session.OnConnect();
        // A failed ASSERT leaves this helper only; the calling test, or LogIn, carries on with its
        // next line.
        ASSERT_EQ(harness.frame.session_state, vc::shell::FrameSessionState::Connecting);
    }
    // An engine code as the window hands it over.
    bool Code(std::int32_t code, std::uint32_t first = 0, std::uint32_t second = 0)
    {
        // The stamp is read at the moment of the call, so the code counts as one of the current
        // session.
        return session.OnEngineNotification(code, first, second, vc::shell::CurrentSessionStamp());
    }
    // A security policy notice kept by the engine, then its code.
    bool PolicyNotice(const std::string& signer, std::int32_t reasons)
    {
        // The notice has to be kept first, because the code carries the id under which it can be
        // fetched.
        const std::int32_t id = harness.engine.KeepOfficePolicyNotice(signer, reasons);
        return Code(kOfficePolicyNoticeCode, static_cast<std::uint32_t>(reasons),
                    static_cast<std::uint32_t>(id));
    }
    // Connect, then the login completes with a parked summary.
    void LogIn()
    {
        ConnectOnline();
        // The summary is parked with the engine and ownership moves there; the code that follows
        // passes just its id.
        const std::int32_t summary =
            harness.engine.ParkNotificationData(std::make_unique<vellumcrest_client_notification_data>());
        Code(15, 0xFFFFFFFF, static_cast<std::uint32_t>(summary));
    }
    vc::shell::ActionPump& pump() { return central->Pump(); }
    // The queued records as "type:status" (type 1) or "type".
    std::vector<std::string> Queued() const
    {
        std::vector<std::string> out;
        const auto& queue = central->Pump().Queue();
        for (std::size_t i = 0; i < queue.Count(); ++i) {
            const Action& a = queue.At(i);
            // A record of type 1 with the text "Online" gives "1:Online", one of type 31 gives
            // "31".
            out.push_back(a.type == 1 ? "1:" + a.status_text.toStdString() : std::to_string(a.type));
        }
        return out;
    }
    std::vector<QString> PromptTexts() const
    {
        std::vector<QString> texts;
        for (const AskedPrompt& prompt : harness.prompter.asked())
            texts.push_back(prompt.text);
        return texts;
    }
    std::size_t PumpMessages()
    {
        // Delivers pending Qt events first, so messages that are posted rather than sent are in
        // the list before it is counted.
        QCoreApplication::processEvents();
        std::size_t count = 0;
        for (const auto& message : harness.window.messages())
            count += message.number == vc::shell::ActionPump::kPumpActionsMessage ? 1 : 0;
        return count;
    }

    FakeFrameWindow window;
    FakeSessionDialogs dialogs;
    vc::shell::connection_parameters profile;
    bool log_file_opens = true;
    bool local_files_free = true;
    // Must stay the last member: members are built in order of declaration, so the window, dialogs
    // and profile handed over exist by then, and the session is destroyed before them.
    vc::shell::CMainFrameSession session{SessionPorts()};
};

} // namespace vc::test
