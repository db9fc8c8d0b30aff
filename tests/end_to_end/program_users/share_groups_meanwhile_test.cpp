// Two officers' windows over the stand-in office: while alice edits the
// share groups, carol's edit reaches the office and alice's program. Alice's
// OK then fails with a message instead of undoing carol's groups, which stay
// as carol left them.
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "support/ui/window_over_office.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/shell/frame_parts/host_log_view.h"
#include "ui/shell/frame_parts/host_view.h"
#include "ui/users/share_groups/share_groups_ids.h"

#include <QAbstractButton>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vc::test {
namespace share_groups_meanwhile_test {

// Runs two officers' programs in one process and nests carol's whole edit inside alice's open
// dialog. One ModalScript serves both windows, so the order of its expectations is the order in
// which the dialogs open. Alice's OK is pressed only after carol's groups have reached alice's
// local store, which makes her edit one based on groups that are no longer current. The outcome is
// read from the messages, the logs and both local stores.
constexpr int kShareGroupsCommand = 32796;
constexpr int kMeanwhileWait = 60000;

class ShareGroupsOverOffice : public WindowOverProvisionedOffice
{
protected:
    struct OfficerWindow
    {
        // The app is built on the prompter, so prompter must stay declared before app: members are
        // initialised in the order of declaration, whatever this list says.
        explicit OfficerWindow(std::string name) : user(std::move(name)), app(prompter) {}
        app::MainFrameWiring& wiring() { return *app.Wiring(); }

        const std::string user;
        ScriptedPrompter prompter;
        app::CClientApp app;
    };

    void SetUp() override
    {
        WindowOverProvisionedOffice::SetUp();
        ProvisionOffice("office", {{"alice", true}, {"carol", true}});
    }

    // Uses EXPECT because a function that returns a value cannot use ASSERT; the caller checks
    // what came of it.
    std::unique_ptr<OfficerWindow> Open(const std::string& user)
    {
        auto window = std::make_unique<OfficerWindow>(user);
        EXPECT_TRUE(window->app.InitInstance());
        ModalScript script;
        EXPECT_TRUE(LoginThroughWindow(window->app, script, user)) << user;
        EXPECT_TRUE(script.finished());
        return window;
    }

    // The order matters: requests finish first, then the connection ends, the program exits and
    // its deferred deletions run, and only then are the app and its prompter destroyed. The
    // caller's pointer is null afterwards.
    void Close(std::unique_ptr<OfficerWindow>& window)
    {
        EXPECT_TRUE(Settles(window->app));
        EXPECT_TRUE(Disconnect(window->app)) << ConnectionPane(window->app).toStdString();
        window->app.ExitInstance(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window.reset();
    }

    // A failed read and a store without groups both give an empty list, which cannot pass for the
    // one-name lists the test compares with.
    static std::vector<std::string> StoredGroupNames(OfficerWindow& window)
    {
        std::unique_ptr<vellumcrest_share_groups> groups;
        std::vector<std::string> names;
        if (window.wiring().Client().get_local_share_groups(groups) && groups)
            for (const auto& group : groups->get_share_groups())
                names.push_back(group->get_name());
        return names;
    }

    static bool Logged(OfficerWindow& window, const QString& line)
    {
        return window.wiring().Panes().HostView()->LogView()->Lines().contains(line);
    }

    // The officer's part in the script: "&New...", the group's name, and
    // then, while the dialog is still open, whatever comes meanwhile.
    static void NewGroup(ModalScript& script, const QString& name, const std::function<void()>& meanwhile)
    {
        script.Expect(QString::fromLatin1(users::kShareGroupsCaption))
            .Run([meanwhile](QWidget* window) {
                // The name dialog opens inside this click, which comes back once the script has
                // typed the name and pressed OK there.
                qobject_cast<QAbstractButton*>(FindControl(window, users::kIdGroupNew))->click();
                // The function is captured by copy because the script calls it after NewGroup has
                // returned.
                meanwhile();
            })
            .Press(QStringLiteral("OK"));
        script.Expect(QString::fromLatin1(users::kShareGroupNameCaption)).Type(QString(), name).Press("OK");
    }
};

TEST_F(ShareGroupsOverOffice, AnEditOverTakenByAnotherOfficersFailsAndKeepsTheirs)
{
    std::unique_ptr<OfficerWindow> alice = Open("alice");
    std::unique_ptr<OfficerWindow> carol = Open("carol");
    ASSERT_FALSE(HasFatalFailure());

    ModalScript script;
    bool carols_groups_arrived = false;
    // The dialogs come in this order: alice's share groups, the name "Mine", carol's share groups,
    // the name "Theirs". Carol's pair therefore has to be queued second, although her command runs
    // from inside alice's step.
    NewGroup(script, QStringLiteral("Mine"), [&] {
        RunCommand(carol->app, kShareGroupsCommand);
        // Waits for carol's confirmation and for alice's own store to hold "Theirs". Without the
        // second condition alice might press OK before her program had heard of the change.
        carols_groups_arrived = WaitUntil(
            [&] {
                return Logged(*carol, QStringLiteral("Share Groups updated")) &&
                       StoredGroupNames(*alice) == std::vector<std::string>{"Theirs"};
            },
            kMeanwhileWait);
    });
    NewGroup(script, QStringLiteral("Theirs"), [] {});
    // Answers the failure message alice is to get. Carol's prompter is given no answer, and the
    // check at the end shows that it was not asked.
    alice->prompter.Answer(PromptAnswer::Ok);
    RunCommand(alice->app, kShareGroupsCommand);
    EXPECT_TRUE(script.finished());
    EXPECT_TRUE(carols_groups_arrived);

    ASSERT_TRUE(Settles(alice->app));
    ASSERT_EQ(alice->prompter.asked().size(), 1u);
    EXPECT_EQ(alice->prompter.asked()[0].text,
              QStringLiteral("Set share groups failed.\n\nThe share groups have changed meanwhile."));
    EXPECT_FALSE(Logged(*alice, QStringLiteral("Share Groups updated")));
    // Neither store may hold "Mine", so the refused edit has left no trace on alice's side either.
    EXPECT_EQ(StoredGroupNames(*alice), std::vector<std::string>{"Theirs"});
    EXPECT_EQ(StoredGroupNames(*carol), std::vector<std::string>{"Theirs"});
    EXPECT_TRUE(carol->prompter.asked().empty());

    Close(carol);
    Close(alice);
}

} // namespace share_groups_meanwhile_test
} // namespace vc::test
