// The login-time checks with the real engine against the stand-in office in
// process, answered through the policy wizard and the user security wizard
// (no main window): the first officer of a freshly provisioned office configures
// its policy and makes her keys at her first login, passes every check at
// her second, and a user added afterwards is asked only for a new pass
// phrase.
#include "../actions/action_pump_bench.h"
#include "end_to_end/end_to_end_support.h"
#include "engine/protocol/client/vellumcrest_engine_notification.h"
#include "server/store/office_provisioning.h"
#include "support/shell/fake_security_session.h"
#include "support/ui/beep_counter.h"
#include "support/ui/first_login_script.h"
#include "support/ui/message_recorder.h"
#include "support/ui/modal_script.h"
#include "support/ui/scripted_prompter.h"
#include "support/ui/wait_until.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/components/secure_input/obfuscated_edit.h"
#include "ui/components/spelling/spell_checker.h"
#include "ui/components/spelling/word_list_fixtures.h"
#include "ui/security/qt_security_dialogs.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/central/engine_callbacks.h"
#include "ui/shell/engine/client_engine.h"
#include "ui/shell/login_checks/login_time_checks.h"

#include <QTest>

#include <sstream>

namespace vc::test {
namespace {

// The upper bound for each WaitUntil in this file: login, the answer to an update, and the
// disconnect in the destructor.
constexpr int kEngineWait = 30000;
// These codes are offsets, not whole message numbers. Received and CountOf add them to
// kEngineNotificationMessage, so login completion is the recorded message numbered
// kEngineNotificationMessage + 0x0f.
constexpr std::int32_t kLoginComplete = 0x0f;
constexpr std::int32_t kRequestSucceeded = 0x11;
constexpr std::int32_t kRequestFailed = 0x12;
constexpr std::int32_t kDisconnected = 0x03;

// One login of one user: the real engine behind its port, the request pump,
// the first-login forms and the checks, over a stand-in main window.
struct Login
{
    // The callbacks carry window.target() as their user data, so engine notifications land in the
    // recorder as window messages, where Received and CountOf look for them. They have to be in
    // place before Start opens the connection, or its wait for login completion would have nothing
    // to find.
    Login()
    {
        client.get_crypto_manager().set_passphrase_hash_clock(&FakeClock::tick);
        client.set_callbacks(vc::shell::MakeEngineCallbacks(engine_notification_user_data(window.target())));
    }
    ~Login()
    {
        // A login that never got online has no disconnect to wait for and goes straight to joining
        // the event thread.
        if (client.get_state() == vellumcrest_client::kOnline) {
            // Start unblocks notifications only once it has seen the login complete, so a login
            // that timed out comes here without that call.
            client.unblock_notifications();
            client.stop_online();
            WaitUntil([&] { return Received(kDisconnected); }, kEngineWait);
        }
        // This runs in the destructor body, before the members are destroyed, so the event thread
        // has ended while the recorder it reports to still exists.
        client.wait_for_event_thread();
    }

    // Searches the whole recording, so it stays true once the code has arrived. That suits login
    // and disconnect, which are awaited once per Login; repeated answers need CountOf.
    bool Received(std::int32_t code) const
    {
        for (const RecordedMessage& message : window.messages())
            if (message.number == kEngineNotificationMessage + static_cast<std::uint32_t>(code))
                return true;
        return false;
    }
    std::size_t CountOf(std::int32_t code) const
    {
        std::size_t count = 0;
        for (const RecordedMessage& message : window.messages())
            count += message.number == kEngineNotificationMessage + static_cast<std::uint32_t>(code) ? 1 : 0;
        return count;
    }

    // Logs in and loads what the main window keeps: the officer level and
    // the policy with its signature.
    bool Start(std::uint16_t port, const std::string& user, const char* passphrase)
    {
        // The operands run left to right and stop at the first failure: open, go online, then wait
        // for completion. A false result leaves the frame and the pump untouched.
        if (!client.open(0, "", 0, "", "", "127.0.0.1", port, 30, folder.path().string(), false, user, "solo",
                         ObfuscatedString(passphrase)) ||
            !client.start_online() || !WaitUntil([&] { return Received(kLoginComplete); }, kEngineWait))
            return false;
        client.unblock_notifications();
        frame.user_name = QString::fromStdString(user);
        frame.office_name = QStringLiteral("solo");
        frame.SetOnline();
        pump.Start();
        return LoadFrame();
    }
    // Copies what the checks read from the engine into the frame. It runs at login and again after
    // each successful update, because the frame does not follow the engine by itself.
    bool LoadFrame()
    {
        std::unique_ptr<vellumcrest_user> record;
        std::int32_t level = -1;
        std::unique_ptr<vellumcrest_serialized_object> policy;
        if (!engine.get_current_user(record) || !engine.get_local_office_data(level, policy, frame.signature))
            return false;
        // Level 0 is given only to a security officer whose list of levels is empty; an officer
        // with levels and an ordinary user both get -1. Alice needs the 0 to be offered the policy
        // wizard, while bob gets -1.
        frame.officer_level = record->is_security_officer() && record->get_level_count() == 0 ? 0 : -1;
        // The policy arrives as a general serialized object. The cast gives null for another type
        // or for no object at all, and both count as a failed load.
        const auto* options = dynamic_cast<const COfficeOptions*>(policy.get());
        if (options == nullptr)
            return false;
        frame.policy = *options;
        return true;
    }
    // Sends the queued update and waits for the office's answer, as the
    // response dispatch would take it; then the window reloads its data.
    bool SendQueuedUpdate()
    {
        // The baseline is taken before the pump sends, so a quick answer is still counted as new.
        // With no earlier answers it is 0, and the wait ends when either kind of answer raises the
        // sum to 1.
        const std::size_t answers = CountOf(kRequestSucceeded) + CountOf(kRequestFailed);
        pump.PumpActionsMessageHandler();
        // No current action means that the pump sent nothing, so this fails at once instead of
        // waiting out the full time for an answer.
        if (pump.Queue().CurrentAction() == nullptr)
            return false;
        if (!WaitUntil([&] { return CountOf(kRequestSucceeded) + CountOf(kRequestFailed) > answers; },
                       kEngineWait))
            return false;
        // Takes the answered record out of the current slot and destroys it, whether the office
        // accepted or refused it.
        pump.Queue().TakeCurrentAction().reset();
        // The failure count covers the whole login, so one refused request makes this and later
        // calls return false. The reload brings the new policy into the frame, which the next run
        // of the checks reads.
        return CountOf(kRequestFailed) == 0 && LoadFrame();
    }
    std::vector<std::int32_t> TakeDeferredTypes()
    {
        std::vector<std::int32_t> types;
        for (const vc::shell::OwnedAction& action : frame.TakeDeferredActions())
            types.push_back(action->type);
        return types;
    }
    // Only looks at the queue and leaves the records there for SendQueuedUpdate.
    std::vector<std::int32_t> QueuedTypes() const
    {
        std::vector<std::int32_t> types;
        for (std::size_t i = 0; i < pump.Queue().Count(); ++i)
            types.push_back(pump.Queue().At(i).type);
        return types;
    }

    // The order of these members matters: later ones are built from references to earlier ones,
    // and destruction runs in reverse. The checks, dialogs, session and pump therefore go before
    // the engine port, the client and its folder.
    TempDir folder;
    vellumcrest_client client;
    vc::shell::ClientEngine engine{client};
    MessageRecorder window;
    ScriptedPrompter prompter;
    WaitCounter waits;
    FakeMainFrame frame{engine};
    ScopedPopupRegistry installed{frame.popups};
    FakeDocumentsArea documents;
    FakeMessagesArea messages;
    FakeDocumentSteps document_steps;
    vc::shell::ActionPump pump{
        {engine, frame, documents, messages, document_steps, prompter, window.target()}};
    // The policy editor's wizard and the user security wizard, over the
    // session as the security dialogs see it.
    QWidget dialogs_parent;
    BeepCounter beeper;
    SpellChecker spell_checker{ReaderOf(PackWordList(WordListText({"lamp"})))};
    FakeSecuritySession session{engine, spell_checker, prompter, waits, beeper};
    vc::security::QtSecurityDialogs dialogs{session, &dialogs_parent};
    vc::shell::LoginTimeChecks checks{{frame, engine, dialogs, pump, prompter, waits}};
};

class FirstLogin : public EndToEnd
{
protected:
    void TearDown() override
    {
        // solo_ is null when the test stopped before Serve could create the office.
        if (solo_)
            solo_->stop();
        EndToEnd::TearDown();
    }

    void Provision(const std::vector<std::string>& args, const std::string& passphrase)
    {
        // The pass phrase is handed to the command as a line of its input stream, not as an
        // argument.
        std::istringstream in(passphrase + "\n");
        std::ostringstream out;
        std::ostringstream err;
        ASSERT_EQ(vc::office::run_office_command(args, {in, out, err}, &keys_.crypto), 0) << err.str();
    }
    void Serve()
    {
        // Opens whatever the store folder holds at this moment, so users must be provisioned
        // before this call.
        ASSERT_TRUE(IsOk(vc::office::office_server::start_on_folder(store_, {}, solo_)));
        // Changes one field in a copy of the current settings and writes the copy back, which
        // keeps the other settings. It has to happen before a client connects.
        vc::office::office_session_settings settings = solo_->settings();
        settings.greeting.transport_security_level = 0;
        ASSERT_TRUE(IsOk(solo_->set_settings(settings)));
    }

    TempDir folder_;
    // Built from folder_, which must therefore stay declared above it.
    std::string store_ = (folder_.path() / "solo").string();
    std::unique_ptr<vc::office::office_server> solo_;
};

TEST_F(FirstLogin, TheFirstOfficerConfiguresTheOfficeAndLaterUsersOnlyChooseAPassPhrase)
{
    // The store has to exist before a user can be added to it, and both commands run before the
    // office is served.
    Provision({"init", "--store", store_, "--office", "solo"}, "");
    Provision({"add-user", "--store", store_, "--user", "alice", "--officer"}, "alice pass phrase");
    Serve();

    {
        // Each login has its own block, so the Login destructor disconnects alice before the next
        // login under her name begins.
        SCOPED_TRACE("the officer's first login");
        Login alice;
        ASSERT_TRUE(alice.Start(solo_->port(), "alice", "alice pass phrase"));
        EXPECT_FALSE(alice.frame.policy.PolicySet);
        ModalScript modal;
        // The answers are scripted in the order the wizards open: policy first, then security. The
        // 0 is the security level that comes back from the office further down.
        AnswerSecurityPolicy(modal, 0);
        AnswerSecurityWizard(modal, ChosenPassphraseOf("alice"));
        ASSERT_TRUE(alice.checks.DoLoginTimeChecks());
        EXPECT_TRUE(modal.finished());
        // The run succeeded but left an update to send, so the checks are not done. Only a later
        // run that finds nothing more to do sets the flag.
        EXPECT_FALSE(alice.frame.login_checks_done);
        // Type 4 carries the user and the policy in one record; bob's login below queues type 0,
        // because the policy is already set.
        EXPECT_EQ(alice.QueuedTypes(), std::vector<std::int32_t>{4});
        ASSERT_TRUE(alice.SendQueuedUpdate());
        EXPECT_TRUE(alice.frame.policy.PolicySet);
        EXPECT_EQ(alice.frame.policy.SecurityLevel, 0);
        // Runs against the reloaded frame and the keys now in place, so it opens no further wizard
        // and marks the checks done.
        EXPECT_TRUE(alice.checks.DoLoginTimeChecks());
        EXPECT_TRUE(alice.frame.login_checks_done);
        EXPECT_EQ(alice.TakeDeferredTypes(), (std::vector<std::int32_t>{59, 49}));
    }
    {
        SCOPED_TRACE("the officer's second login");
        Login alice;
        // The provisioned pass phrase was replaced in the first login, so this one needs the
        // chosen one. The temporary UTF-8 bytes live until Start returns, which keeps the pointer
        // valid.
        ASSERT_TRUE(alice.Start(solo_->port(), "alice", ChosenPassphraseOf("alice").toUtf8().constData()));
        const ModalScript no_dialogs;
        EXPECT_TRUE(alice.checks.DoLoginTimeChecks());
        EXPECT_TRUE(alice.frame.login_checks_done);
        EXPECT_TRUE(alice.QueuedTypes().empty());
        EXPECT_TRUE(alice.prompter.asked().empty());
    }

    // The office is stopped and released before the command changes its store, and Serve then
    // opens the same folder again.
    solo_->stop();
    solo_.reset();
    Provision({"add-user", "--store", store_, "--user", "bob"}, "bob pass phrase");
    Serve();
    {
        SCOPED_TRACE("a user added afterwards");
        Login bob;
        ASSERT_TRUE(bob.Start(solo_->port(), "bob", "bob pass phrase"));
        // The office has been restarted since alice's update, so this also shows that her policy
        // was kept in the store.
        EXPECT_TRUE(bob.frame.policy.PolicySet);
        ModalScript modal;
        AnswerSecurityWizard(modal, ChosenPassphraseOf("bob"));
        ASSERT_TRUE(bob.checks.DoLoginTimeChecks());
        EXPECT_TRUE(modal.finished());
        // Only the security wizard was scripted, and a user record without a policy is what
        // follows from it.
        EXPECT_EQ(bob.QueuedTypes(), std::vector<std::int32_t>{0});
        ASSERT_TRUE(bob.SendQueuedUpdate());
        EXPECT_TRUE(bob.checks.DoLoginTimeChecks());
        EXPECT_TRUE(bob.frame.login_checks_done);
    }
}

} // namespace
} // namespace vc::test
