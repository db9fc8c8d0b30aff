// An officer's window over the stand-in office imports files someone handed
// her, each holding records the office would refuse beside good ones: the
// import's report names every record left out with its reason, and OK sends
// the rest, with the dialog's other edits, in a request the office takes.
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "support/ui/window_over_office.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/shell/frame_parts/host_log_view.h"
#include "ui/shell/frame_parts/host_view.h"
#include "ui/users/export/export_share_groups.h"
#include "ui/users/export/export_users.h"
#include "ui/users/manager/user_manager_dlg.h"
#include "ui/users/share_groups/share_groups_ids.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vc::test {
namespace import_over_office_test {

// RunCommand takes these two ids, and the first dialog each command opens has to be the one its
// script expects first.
constexpr int kUserManagerCommand = 32793;
constexpr int kShareGroupsCommand = 32796;
// ModalScript finds the chooser by this title, so it must match the window's title exactly.
const QString kChooserTitle = QStringLiteral("Choose a file to import");

// The strings go into the record byte for byte, which lets a test pass names that are not UTF-8.
// Phone and description are not set here; a test that needs them, or another e-mail address,
// changes the record through Users.back() after pushing it.
std::unique_ptr<VellumcrestExportUser> FileUser(const std::string& name, const std::string& full_name)
{
    auto user = std::make_unique<VellumcrestExportUser>();
    user->UserName = name;
    user->OfficeName = "elsewhere";
    user->FullName = full_name;
    user->Email = "someone@example.org";
    return user;
}

// The group has alice as its only member. Her permission word is the value the groups test reads
// back from the office's store.
std::unique_ptr<VellumcrestExportShareGroup> FileGroup(const std::string& name, std::int32_t alices_word)
{
    auto group = std::make_unique<VellumcrestExportShareGroup>();
    group->Name = name;
    group->Members.set_share("alice", alices_word);
    return group;
}

// Each test starts with alice logged in and bob known to the office. It writes an import file,
// queues every dialog answer, runs the menu command, and then checks the report, the log and the
// office's own store.
class ImportOverOffice : public WindowOverProvisionedOffice
{
protected:
    void SetUp() override
    {
        WindowOverProvisionedOffice::SetUp();
        // bob is there for the file's BOB to collide with, which shows that user names are
        // compared without regard to case.
        ProvisionOffice("office", {{"alice", true}, {"bob", false}});
        // A fatal assertion inside the helper returns only from the helper, so this check is what
        // stops the set-up when provisioning failed.
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(alice_.InitInstance());
        ModalScript script;
        ASSERT_TRUE(LoginThroughWindow(alice_, script, "alice"));
        ASSERT_TRUE(script.finished());
    }

    // GoogleTest runs this even after SetUp failed fatally, so the wiring may be null and alice
    // may never have come online.
    void TearDown() override
    {
        if (alice_.Wiring() != nullptr && alice_.Wiring()->Data().IsOnline(true)) {
            EXPECT_TRUE(Settles(alice_));
            EXPECT_TRUE(Disconnect(alice_)) << ConnectionPane(alice_).toStdString();
        }
        alice_.ExitInstance(0);
        // Objects passed to deleteLater normally wait for an event loop. Delivering those events
        // here destroys them before the base class takes its part down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WindowOverProvisionedOffice::TearDown();
    }

    QString PathOf(const std::string& name) const
    {
        return QString::fromStdString((files_.path() / name).string());
    }

    // What answers Import...: the file's path typed into the chooser, and
    // the report acknowledged.
    void AnswerImport(ModalScript& script, const QString& path)
    {
        // The chooser is a window the script answers, while the report goes to the prompter, so
        // each needs its own answer. Both are queued before the command runs.
        script.Expect(kChooserTitle).Type(QStringLiteral("fileNameEdit"), path).Press(QStringLiteral("Open"));
        prompter_.Answer(PromptAnswer::Ok);
    }

    // The assertion fails for a missing control as well as for one that is not a button. It
    // returns only from Click, so the caller's next step still runs.
    static void Click(QWidget* dialog, int button)
    {
        auto* control = qobject_cast<QAbstractButton*>(FindControl(dialog, button));
        ASSERT_NE(control, nullptr) << button;
        control->click();
    }

    // The whole line has to match; a line that merely contains the text does not count.
    bool Logged(const QString& line)
    {
        return alice_.Wiring()->Panes().HostView()->LogView()->Lines().contains(line);
    }
    std::string LogLines()
    {
        return alice_.Wiring()->Panes().HostView()->LogView()->Lines().join(QLatin1Char('|')).toStdString();
    }

    // Reads the office's store directly, not the window's copy. An unknown name must still give an
    // Ok result and leave the pointer null; any other result fails the test.
    std::unique_ptr<vellumcrest_user> OfficeUser(const std::string& name)
    {
        std::unique_ptr<vellumcrest_user> user;
        EXPECT_TRUE(IsOk(office_->store().find_user(name, user))) << name;
        return user;
    }

    TempDir files_;
    // alice_ is constructed with this prompter, so it must be declared before her and is destroyed
    // after her.
    ScriptedPrompter prompter_;
    app::CClientApp alice_{prompter_};
};

TEST_F(ImportOverOffice, UsersTheOfficeWouldRefuseAreLeftOutWithTheirReasonsAndTheRestAreCreated)
{
    VellumcrestExportUsers file;
    // The byte E9 opens a three-byte UTF-8 sequence, but the name ends there.
    file.Users.push_back(FileUser("jos\xE9", "Jose J"));
    file.Users.push_back(FileUser("BOB", "Bob Two"));
    file.Users.push_back(FileUser("nina", "Nina N"));
    // This collides with a record of the same file, not with a user at the office. The earlier
    // nina is kept.
    file.Users.push_back(FileUser("NINA", "Nina Two"));
    file.Users.push_back(FileUser("omar", "Om\xE9r O"));
    file.Users.push_back(FileUser("Quinn", "Quinn Q"));
    const QString path = PathOf("handed users.dat");
    ASSERT_TRUE(file.StoreToFile(path.toStdString()));

    ModalScript script;
    // The chooser opens from the click inside Run, so its step is served before OK is pressed on
    // the manager.
    script.Expect(QString::fromLatin1(users::kUserManagerCaption))
        .Run([](QWidget* window) { Click(window, users::kIdUserManagerImport); })
        .Press(QStringLiteral("OK"));
    AnswerImport(script, path);
    RunCommand(alice_, kUserManagerCommand);
    EXPECT_TRUE(script.finished());
    ASSERT_TRUE(Settles(alice_));

    // Counting after Settles matters: a refusal by the office would show as a second prompt beside
    // the import report.
    ASSERT_EQ(prompter_.asked().size(), 1u) << "the office refused the request";
    // fromStdString turns the stray byte into U+FFFD, and the report is expected to show the name
    // in that form.
    EXPECT_EQ(prompter_.asked()[0].text,
              "Users imported from " + path + "\n\nNot imported: " + QString::fromStdString("jos\xE9") +
                  " (a user name is not UTF-8), BOB (the user name is already in use), NINA (the user name "
                  "is already in use), omar (a full name is not UTF-8)");
    EXPECT_TRUE(WaitUntil([&] { return Logged(QStringLiteral("User update complete")); }, kWindowLoginWait))
        << LogLines();
    const std::unique_ptr<vellumcrest_user> nina = OfficeUser("nina");
    ASSERT_NE(nina, nullptr);
    EXPECT_EQ(nina->get_full_name(), "Nina N");
    // The file says Quinn, yet the user is found as quinn.
    EXPECT_NE(OfficeUser("quinn"), nullptr);
    EXPECT_EQ(OfficeUser("omar"), nullptr);
    // EF BF BD is U+FFFD in UTF-8, the name a lossy conversion would have stored.
    EXPECT_EQ(OfficeUser("jos\xEF\xBF\xBD"), nullptr) << "no name is changed on its way in";
    const std::unique_ptr<vellumcrest_user> bob = OfficeUser("bob");
    ASSERT_NE(bob, nullptr);
    EXPECT_NE(bob->get_full_name(), "Bob Two");
}

// An e-mail address, a phone number or a description that is not UTF-8
// (no dialog of the program makes one, and the details dialog would rewrite
// it with U+FFFD the next time OK is pressed) leaves its record out.
TEST_F(ImportOverOffice, UsersWithContactDataThatIsNotUtf8AreLeftOutWithTheirReasonsAndTheRestAreCreated)
{
    VellumcrestExportUsers file;
    file.Users.push_back(FileUser("erin", "Erin E"));
    file.Users.back()->Email = "erin@ex\xE9mple.org";
    file.Users.push_back(FileUser("fay", "Fay F"));
    // The byte FF occurs nowhere in valid UTF-8.
    file.Users.back()->Phone = "555 \xFF";
    file.Users.push_back(FileUser("gus", "Gus G"));
    // C0 AF is an overlong form of the slash, which UTF-8 forbids although it looks like a
    // two-byte sequence.
    file.Users.back()->Description = "desk \xC0\xAF";
    file.Users.push_back(FileUser("quinn", "Quinn Q"));
    file.Users.back()->Phone = "555 0100";
    // E2 82 AC is the euro sign, so this record shows that valid text beyond ASCII is accepted and
    // stored unchanged.
    file.Users.back()->Description = "desk \xE2\x82\xAC";
    const QString path = PathOf("handed users.dat");
    ASSERT_TRUE(file.StoreToFile(path.toStdString()));

    ModalScript script;
    script.Expect(QString::fromLatin1(users::kUserManagerCaption))
        .Run([](QWidget* window) { Click(window, users::kIdUserManagerImport); })
        .Press(QStringLiteral("OK"));
    AnswerImport(script, path);
    RunCommand(alice_, kUserManagerCommand);
    EXPECT_TRUE(script.finished());
    ASSERT_TRUE(Settles(alice_));

    ASSERT_EQ(prompter_.asked().size(), 1u) << "the office refused the request";
    EXPECT_EQ(prompter_.asked()[0].text.toStdString(),
              "Users imported from " + path.toStdString() +
                  "\n\nNot imported: erin (an e-mail address is not UTF-8), fay (a phone number is not "
                  "UTF-8), gus (a description is not UTF-8)");
    EXPECT_TRUE(WaitUntil([&] { return Logged(QStringLiteral("User update complete")); }, kWindowLoginWait))
        << LogLines();
    for (const char* name : {"erin", "fay", "gus"})
        EXPECT_TRUE(OfficeUser(name) == nullptr) << name << " reached the office";
    const std::unique_ptr<vellumcrest_user> quinn = OfficeUser("quinn");
    ASSERT_NE(quinn, nullptr);
    EXPECT_EQ(quinn->get_phone(), "555 0100");
    EXPECT_EQ(quinn->get_description(), "desk \xE2\x82\xAC");
}

TEST_F(ImportOverOffice, GroupsWhoseNamesTheOfficeRefusesAreLeftOutAndTheRestGoWithTheDialogsOtherEdits)
{
    VellumcrestExportShareGroups file;
    file.ShareGroups.push_back(FileGroup("Team\xFF", 1));
    // ED B0 80 would decode to U+DC00, a lone surrogate, which is not valid UTF-8 even though the
    // bytes have the shape of a three-byte sequence.
    file.ShareGroups.push_back(FileGroup("Team\xED\xB0\x80", 1));
    file.ShareGroups.push_back(FileGroup("Team", 499));
    const QString path = PathOf("handed share groups.dat");
    ASSERT_TRUE(file.StoreToFile(path.toStdString()));

    // A new group made in the dialog first, then the import.
    ModalScript script;
    script.Expect(QString::fromLatin1(users::kShareGroupsCaption))
        .Run([](QWidget* window) {
            // New comes first and its name dialog is answered before Import is clicked, so the
            // script lists the name dialog ahead of the chooser.
            Click(window, users::kIdGroupNew);
            Click(window, users::kIdGroupsImport);
        })
        .Press(QStringLiteral("OK"));
    script.Expect(QString::fromLatin1(users::kShareGroupNameCaption))
        .Type(QString(), QStringLiteral("Desk"))
        .Press(QStringLiteral("OK"));
    AnswerImport(script, path);
    RunCommand(alice_, kShareGroupsCommand);
    EXPECT_TRUE(script.finished());
    ASSERT_TRUE(Settles(alice_));

    ASSERT_EQ(prompter_.asked().size(), 1u) << prompter_.asked().back().text.toStdString();
    // These names cannot be shown, so the report identifies the groups by their place in the file,
    // counted from 1.
    EXPECT_EQ(prompter_.asked()[0].text,
              "Share groups imported from " + path +
                  "\n\nNot imported: the share group in record 1 (a share group name that is not UTF-8), "
                  "the share group in record 2 (a share group name that is not UTF-8)");
    EXPECT_TRUE(WaitUntil([&] { return Logged(QStringLiteral("Share Groups updated")); }, kWindowLoginWait))
        << LogLines();
    std::unique_ptr<vellumcrest_share_groups> stored;
    ClearBuffer hash;
    ASSERT_TRUE(IsOk(office_->store().get_share_groups(stored, hash)));
    ASSERT_NE(stored, nullptr);
    std::vector<std::string> names;
    for (const auto& group : stored->get_share_groups())
        names.push_back(group->get_name());
    // Comparing the whole list shows that Desk and Team both arrived and that neither refused
    // group did.
    EXPECT_EQ(names, (std::vector<std::string>{"Desk", "Team"}));
    std::int32_t word = 0;
    EXPECT_TRUE(stored->get_share_groups()[1]->get_members().get_permissions("alice", word));
    EXPECT_EQ(word, 499);
}

} // namespace import_over_office_test
} // namespace vc::test
