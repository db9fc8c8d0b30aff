/*
 * Sets up everything a test needs to send an account command and look at what reached the action
 * queue. The dialog fakes fill in or note the arguments and then leave the answer to their base
 * class, so a test sets fields and scripted answers first and sends the command afterwards.
 * Online() logs in and notes the length of the queue and the number of pump messages; Added() and
 * NewPumpMessages() measure against these marks, so it has to run before them. The fixture's
 * guard, dialogs and answers are shared with the command object, and a test can change them
 * between commands.
 */
#pragma once
// The window's account commands over a logged-in session on the shell
// harness: scripted security and account dialogs (the recovery wizards also
// hand back what the test sets), a scripted user-details dialog and a users
// snapshot of alice, bob and carol.
#include "../frame/frame_fixture.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "support/shell/fake_dialogs.h"
#include "ui/shell/account/main_frame_account.h"

#include <deque>
#include <functional>
#include <set>

namespace vc::test {

// Each override writes the test's values into the out parameters before the base class answers, so
// they are filled in on Cancel as well. A command that uses them without looking at the answer
// would therefore show up in a test.
class RecoveryDialogs : public FakeSecurityDialogs
{
public:
    // Handed back as the chosen user by the target selection and by both account recovery wizards.
    QString target = QStringLiteral("bob");
    std::string recovery_passphrase = "recovery words";
    bool retrieve_now = true;
    bool ask_agents = false;
    QStringList agents{QStringLiteral("carol")};
    QStringList user_names{QStringLiteral("alice")};
    QStringList second_user_names{QStringLiteral("carol")};
    // Number of signatures that the agent wizard adds to the caller's list; 0 leaves the list as
    // it came.
    int agent_signatures = 0;
    // The same for the on-demand key signing.
    int on_demand_signatures = 0;

    int PasswordResetCoordinatorTargetSelection(const vellumcrest_user_info& users, QString& name) override
    {
        name = target;
        return FakeSecurityDialogs::PasswordResetCoordinatorTargetSelection(users, name);
    }
    int PasswordResetCoordinatorWizard(ObfuscatedString& temporary, const vellumcrest_user_info& users,
                                       vellumcrest_user& user) override
    {
        temporary.Set("temporary words");
        return FakeSecurityDialogs::PasswordResetCoordinatorWizard(temporary, users, user);
    }
    int AccountRecoveryCoordinatorWizard(ObfuscatedString& passphrase, const vellumcrest_user_info& users,
                                         QString& name, bool& retrieve, QStringList& agent_names,
                                         bool& ask) override
    {
        passphrase.Set(recovery_passphrase.c_str());
        name = target;
        retrieve = retrieve_now;
        agent_names = agents;
        ask = ask_agents;
        return FakeSecurityDialogs::AccountRecoveryCoordinatorWizard(passphrase, users, name, retrieve,
                                                                     agent_names, ask);
    }
    int AccountRecoveryAgentWizard(QStringList& names, const vellumcrest_user_info& users, QString& name,
                                   QStringList& second_names, vc::shell::KeySignatures& signatures) override
    {
        names = user_names;
        name = target;
        second_names = second_user_names;
        // The records are default-built, so a test can count them but finds no signer or key in
        // them.
        for (int i = 0; i < agent_signatures; ++i)
            signatures.push_back(std::make_unique<vellumcrest_user_key_signature>());
        return FakeSecurityDialogs::AccountRecoveryAgentWizard(names, users, name, second_names, signatures);
    }
    int KeySigning(vellumcrest_user_info& users, const QString& user, const QString& office,
                   vc::shell::KeySignatures& signatures) override
    {
        // Runs before the answer, so a test can change the session while the dialog counts as
        // open.
        if (while_open)
            while_open();
        return FakeSecurityDialogs::KeySigning(users, user, office, signatures);
    }
    // The editor marks its copy changed (as a user's edit does).
    int EditOfficeOptions(COfficeOptions& policy, int wizard_mode) override
    {
        policy.SetModified(true);
        return FakeSecurityDialogs::EditOfficeOptions(policy, wizard_mode);
    }
    int KeySigningOnDemand(const vellumcrest_user_info& users, vellumcrest_object_share_list& list,
                           bool removal_allowed, vc::shell::KeySignatures& signatures,
                           QWidget* parent) override
    {
        for (int i = 0; i < on_demand_signatures; ++i)
            signatures.push_back(std::make_unique<vellumcrest_user_key_signature>());
        return FakeSecurityDialogs::KeySigningOnDemand(users, list, removal_allowed, signatures, parent);
    }
};

// The user manager marks the named users of the snapshot as changed and
// remembers what it was opened with.
class MarkingAccountDialogs : public FakeAccountDialogs
{
public:
    // Names to mark at each opening, until the test clears the set. A name that is not in the
    // snapshot has no effect.
    std::set<std::string> mark;
    std::vector<std::string> seen_users;
    QString seen_text;
    // The mode as the dialog received it, noted before the base class gets the reference. Like the
    // other seen values it holds the last opening only.
    vc::shell::NewUserEmailMode seen_mode = vc::shell::NewUserEmailMode::None;
    bool seen_reopened = false;
    bool mark_options_changed = false;
    // Edits the options copy as the user would in the dialog.
    std::function<void(COptions&)> edit_options;
    // Runs inside the share-groups dialog before it answers.
    std::function<void()> while_open;

    int ShareGroups(const QString& office, const vellumcrest_user_info& users,
                    vellumcrest_share_groups& groups, const QString& user) override
    {
        if (while_open)
            while_open();
        return FakeAccountDialogs::ShareGroups(office, users, groups, user);
    }

    int UserManager(const QString& office, vellumcrest_user_info& users, const QString& user,
                    vc::shell::NewUserEmailMode& mode, bool reopened, const QString& text) override
    {
        seen_users.clear();
        for (const auto& u : users.get_users()) {
            seen_users.push_back(u->get_username());
            // The user is changed in place in the caller's snapshot, which is how the command
            // finds out whom to send.
            if (mark.count(u->get_username()))
                u->management_state = 2;
        }
        seen_text = text;
        seen_mode = mode;
        seen_reopened = reopened;
        return FakeAccountDialogs::UserManager(office, users, user, mode, reopened, text);
    }
    int Options(COptions& options, const COfficeOptions& policy) override
    {
        // The mark is set before edit_options runs, so the edit has the last word on it. Local
        // items can be edited with the mark left off, as the options tests do.
        if (mark_options_changed)
            options.SetChanged(true);
        if (edit_options)
            edit_options(options);
        return FakeAccountDialogs::Options(options, policy);
    }
};

// Makes a user with a name, timestamp and trust level only. No keys are created, so tests that
// need real signatures have to build their users another way.
inline std::unique_ptr<vellumcrest_user> MakeUser(const std::string& name, std::int64_t timestamp,
                                                  std::int32_t trust)
{
    auto user = std::make_unique<vellumcrest_user>();
    user->set_username(name);
    user->set_timestamp(timestamp);
    user->trust_path.level = trust;
    return user;
}

class AccountFixture : public FrameFixture
{
public:
    AccountFixture()
    {
        harness.engine.script.current_user = MakeUser("alice", 100, kTrustFull);
        // A function rather than a stored snapshot: each call builds new users that the caller
        // owns and may change. It reads carol_trust when called, so a test can still set that
        // after the fixture is built.
        harness.engine.script.local_users_info = [this] {
            auto users = std::make_unique<vellumcrest_user_info>();
            users->add(MakeUser("alice", 100, kTrustFull));
            users->add(MakeUser("bob", 200, kTrustFull));
            users->add(MakeUser("carol", 300, carol_trust));
            return users;
        };
        harness.engine.script.local_share_groups = [] {
            return std::make_unique<vellumcrest_share_groups>();
        };
    }

    // Logged in online with the given officer level and both recovery modes on.
    void Online(std::int32_t officer_level = 0)
    {
        LogIn();
        harness.frame.officer_level = officer_level;
        harness.frame.policy.PasswordResetMode = 1;
        harness.frame.policy.AccountRecoveryMode = 1;
        account.SetCentral(central.get());
        // Taken after the log-in, so records queued by it do not count as the command's.
        baseline = Queued().size();
        // Events still pending from the log-in are handled before the messages are counted;
        // otherwise a late one would be charged to the first command.
        QCoreApplication::processEvents();
        pumps_before = PumpMessages();
    }
    // The records the commands queued since Online.
    std::vector<const Action*> Added() const
    {
        // Works by position, so it is right for appended records only: one put at the head shifts
        // the older ones past the baseline. The pointers lead into the queue and should be fetched
        // again after another command.
        std::vector<const Action*> out;
        const auto& queue = central->Pump().Queue();
        for (std::size_t i = baseline; i < queue.Count(); ++i)
            out.push_back(&queue.At(i));
        return out;
    }
    std::vector<std::string> AddedTypes() const
    {
        // Gives the types as text in queue order, so a whole sequence can be compared at once: a
        // key enrolment with signatures gives "5", "0".
        std::vector<std::string> out;
        for (const Action* a : Added())
            out.push_back(std::to_string(a->type));
        return out;
    }
    std::size_t NewPumpMessages() { return PumpMessages() - pumps_before; }

    std::int32_t carol_trust = kTrustFull;
    RecoveryDialogs security;
    MarkingAccountDialogs accounts;
    std::deque<int> details_answers;
    // True while a command runs. A test sets it to stand for another command that is still busy.
    bool guard = false;
    std::size_t baseline = 0;
    std::size_t pumps_before = 0;
    QStringList messages_shown;
    // Declared last on purpose of order: members are built in the order of their declaration and
    // destroyed in reverse, so the dialogs, the guard and the answers passed in here exist before
    // the command object and outlive it.
    vc::shell::CMainFrameAccount account{
        {harness.frame, harness.engine, security, accounts, messages, guard,
         [this](vellumcrest_user& user) {
             // The edit is made whatever the answer is, so a cancelled dialog also leaves a
             // changed user behind, which the command must not send.
             user.set_full_name("Alice A.");
             if (security.while_open)
                 security.while_open();
             // Answers are used from the front, and an empty deque means Cancel: with one OK
             // scripted, the first opening gives OK and the next one Cancel.
             const int answer = details_answers.empty() ? vc::shell::kResultCancel : details_answers.front();
             if (!details_answers.empty())
                 details_answers.pop_front();
             return answer;
         },
         [this](const QString& status, bool at_head) { session.SetUserStatus(status, at_head); },
         [this](const QString& text) { messages_shown.push_back(text); }}};
};

} // namespace vc::test
