// The user manager over a small office with two sections that both have a
// subsection "East": opening and closing, the modified state, new users and
// folders, renaming, deleting, import, reopening after a refusal, and the
// request the shell's command queues from it over the fake engine.
#include "../../shell/account/account_fixture.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "support/shell/fake_platform.h"
#include "support/shell/fake_security_session.h"
#include "support/test_users.h"
#include "support/ui/scripted_prompter.h"
#include "support/ui/security_dialogs_bench.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/components/spelling/spell_checker.h"
#include "ui/components/spelling/word_list_fixtures.h"
#include "ui/components/users_tree/users_tree_ctrl.h"
#include "ui/components/users_tree/users_tree_defs.h"
#include "ui/users/export/export_operations.h"
#include "ui/users/manager/section_name_checks.h"
#include "ui/users/manager/user_manager_dlg.h"
#include "ui/users/qt_account_dialogs.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vc::test {
namespace user_manager_dlg_test {

using vc::shell::NewUserEmailMode;
using vc::users::CUserManagerDlg;
using namespace users_tree;

// The prompt for section names carries this same caption, so the scripts tell the two windows
// apart by their order alone.
const QString kCaption = QStringLiteral("Vellumcrest - User Manager");
// The star after the caption is the visible sign of the modified state.
const QString kMarkedCaption = kCaption + QStringLiteral(" *");
const QString kDiscardText = QStringLiteral("Are you sure you want to discard your changes?");

std::unique_ptr<vellumcrest_user> OfficeUser(const std::string& name, const std::vector<std::string>& path,
                                             bool officer)
{
    auto user = make_user(name);
    user->set_full_name(name + " full");
    user->set_email(name + "@example.org");
    user->set_section_path(path);
    user->set_security_officer(officer);
    return user;
}

// alice: the office's officer; Sales: bob (officer), carol in East; Legal:
// dave (officer), erin in East.
void FillOffice(vellumcrest_user_info& users)
{
    // Later tests count on this layout: both sections hold users, so neither can be deleted, and
    // renaming Sales touches exactly bob and carol.
    users.add(OfficeUser("alice", {}, true));
    users.add(OfficeUser("bob", {"Sales"}, true));
    users.add(OfficeUser("carol", {"Sales", "East"}, false));
    users.add(OfficeUser("dave", {"Legal"}, true));
    users.add(OfficeUser("erin", {"Legal", "East"}, false));
}

// The cast is unchecked. Pass the manager's own window here and not a section prompt, although
// both have the same caption.
CUserManagerDlg& Manager(QWidget* modal)
{
    return *static_cast<CUserManagerDlg*>(modal);
}

// The folder of the kind and name anywhere in the tree, or null.
HTREEITEM Folder(const CUsersTreeCtrl& tree, const std::string& name, HTREEITEM parent = nullptr)
{
    // The search covers direct children and does not descend: "East" is found with Sales or Legal
    // as parent, but not from the top item. A null parent means the top item, so a failed lookup
    // passed on as parent quietly searches the sections instead. Names are compared with case.
    for (HTREEITEM child = tree.GetChildItem(parent != nullptr ? parent : tree.GetTopItem());
         child != nullptr; child = tree.GetNextSiblingItem(child)) {
        if (tree.IsFolderItem(child) && tree.GetItemText(child) == name)
            return child;
    }
    return nullptr;
}

// A control that does not exist counts as disabled, so an expected false does not prove that the
// control is there.
bool Enabled(QWidget* window, int id)
{
    QWidget* control = FindControl(window, id);
    return control != nullptr && control->isEnabled();
}

// As with Enabled, a missing control, or one that is no radio button, answers false.
bool Checked(QWidget* window, int id)
{
    auto* radio = qobject_cast<QRadioButton*>(FindControl(window, id));
    return radio != nullptr && radio->isChecked();
}

struct ManagerBench : SecurityDialogsBench<>
{
    ManagerBench()
    {
        session.policy.KeyExpiryMonths = -1;
        FillOffice(users);
    }

    // The export ports over the bench's prompter and waits, their file
    // chooser answering the file given.
    UsersExportPorts FilePorts(const QString& file)
    {
        UsersExportPorts ports;
        ports.prompter = &prompter;
        ports.wait = &waits;
        // The file name is captured by value because the ports are handed on and used after this
        // call has returned. Answering true tells the caller that a file was chosen.
        ports.choose_file = [file](QString& path, const QString&, bool) {
            path = file;
            return true;
        };
        return ports;
    }
    // Writes the users given to the file, as another office's export.
    void ExportOther(const QString& file, const vellumcrest_user_info& other)
    {
        // The answer is queued first because ExportUsers asks while it runs.
        prompter.Answer(PromptAnswer::Ok);
        ExportUsers(FilePorts(file), other, QStringLiteral("other"));
    }
    // Imports the file in the manager's window, as its Import button does.
    void ImportInto(QWidget* window, const QString& file)
    {
        // The ports have to be in place before the click, since the click runs the import with
        // them. It returns when the import is done, so callers can look at the tree straight away.
        Manager(window).SetExportPorts(FilePorts(file));
        static_cast<QPushButton*>(FindControl(window, vc::users::kIdUserManagerImport))->click();
    }

    // Runs the manager as the program's account dialogs do.
    int Run(NewUserEmailMode& mode, bool reopened = false, const QString& reason = {})
    {
        // The manager runs as alice, the office's officer, and so sees the whole office. mode goes
        // in as the caller's choice and comes back changed on OK. The users are edited in place,
        // so tests read the outcome from this bench's users.
        vc::users::QtAccountDialogs dialogs(session);
        return dialogs.UserManager(QStringLiteral("office"), users, QStringLiteral("alice"), mode, reopened,
                                   reason);
    }

    vellumcrest_user_info users;
};

// The manager's Cancel is pressed twice: the first is answered No and leaves it open, the second
// is answered Yes and ends it.
TEST(UserManagerDlg, OpensUnmodifiedAndTheFirstChangeMarksItOnce)
{
    ManagerBench b;
    NewUserEmailMode mode = NewUserEmailMode::WithoutPassphrases;
    // The flags start as the opposite of what is expected below, so a script step that did not run
    // makes the test fail instead of passing by chance.
    struct
    {
        bool ok = true;
        bool radios = true;
        bool no_email = false;
        QString marked;
        bool ok_after = false;
        int titles_marked = 0;
    } seen;
    b.modal.Expect(kCaption)
        .Run([&](QWidget* window) {
            CUserManagerDlg& dialog = Manager(window);
            seen.ok = Enabled(window, kIdOk);
            seen.radios = Enabled(window, vc::users::kIdNoNewUserEmail) ||
                          Enabled(window, vc::users::kIdNewUserEmail) ||
                          Enabled(window, vc::users::kIdNewUserEmailWithPassphrase);
            // The caller's mode is WithoutPassphrases, yet a first opening starts with no email
            // selected. The mode given is taken up on reopening, as a later test shows.
            seen.no_email = Checked(window, vc::users::kIdNoNewUserEmail);
            // Two changes: one mark.
            dialog.Tree().SetCurrentItem(dialog.Tree().GetTopItem());
            // This call blocks in the name prompt it opens. The scripts for North and South,
            // queued after the manager's own, serve the two prompts in that order.
            dialog.OnCommand(kCommandNewSection);
            dialog.OnCommand(kCommandNewSection);
            seen.marked = window->windowTitle();
            seen.ok_after = Enabled(window, kIdOk);
        })
        .Press(QStringLiteral("Cancel"))
        .Press(QStringLiteral("Cancel"));
    // The manager's script comes first and the nested prompts follow in the order in which the
    // commands open them.
    b.modal.Expect(kCaption).Type(QStringLiteral("section_name"), QStringLiteral("North")).Press("OK");
    b.modal.Expect(kCaption).Type(QStringLiteral("section_name"), QStringLiteral("South")).Press("OK");
    // Cancel after a change asks; No stays, Yes goes.
    b.prompter.Answer(PromptAnswer::No).Answer(PromptAnswer::Yes);
    EXPECT_EQ(b.Run(mode), kIdCancel);
    EXPECT_TRUE(b.modal.finished());
    EXPECT_FALSE(seen.ok);
    EXPECT_FALSE(seen.radios) << "the choice waits for a new user";
    EXPECT_TRUE(seen.no_email);
    // The title ends in a single star although two sections were added.
    EXPECT_EQ(seen.marked, kMarkedCaption);
    EXPECT_TRUE(seen.ok_after);
    // Two questions, one for each Cancel; adding the sections asks nothing through the prompter.
    ASSERT_EQ(b.prompter.asked().size(), 2u);
    for (const AskedPrompt& asked : b.prompter.asked()) {
        EXPECT_EQ(asked.text, kDiscardText);
        EXPECT_EQ(asked.caption, QStringLiteral("Vellumcrest"));
        EXPECT_EQ(asked.icon, PromptIcon::Question);
        EXPECT_EQ(asked.buttons, PromptButtons::YesNo);
    }
    EXPECT_EQ(mode, NewUserEmailMode::WithoutPassphrases) << "Cancel leaves the caller's mode";
}

// The buttons follow what can be done with the selected item: the office can be neither edited nor
// deleted, and a folder can be deleted only while it is empty.
TEST(UserManagerDlg, ButtonsFollowTheKindOfTheSelectedItem)
{
    ManagerBench b;
    NewUserEmailMode mode = NewUserEmailMode::None;
    b.modal.Expect(kCaption)
        .Run([&](QWidget* window) {
            CUsersTreeCtrl& tree = Manager(window).Tree();
            HTREEITEM sales = Folder(tree, "Sales");
            HTREEITEM north = nullptr;
            const struct
            {
                const char* what;
                // A function instead of an item, because North is not added to the tree until its
                // case comes up. Adding it earlier would change the tree for the cases before it.
                std::function<HTREEITEM()> item;
                bool edit;
                // For carol this is true although deleting her is refused: the button looks at the
                // kind of item, and the refusal follows after the question.
                bool remove;
            } cases[] = {
                {"the office", [&] { return tree.GetTopItem(); }, false, false},
                {"a section with users", [&] { return sales; }, true, false},
                {"a subsection with users", [&] { return Folder(tree, "East", sales); }, true, false},
                {"an empty section", [&] { return north = tree.AddSectionItem("North"); }, true, true},
                {"a user", [&] { return tree.FindUserItem("carol"); }, true, true},
            };
            for (const auto& c : cases) {
                SCOPED_TRACE(c.what);
                tree.SetCurrentItem(c.item());
                // Pending events are processed first, so that the buttons have caught up with the
                // new selection before they are checked.
                QCoreApplication::processEvents();
                EXPECT_TRUE(Enabled(window, vc::users::kIdUserManagerNew));
                EXPECT_EQ(Enabled(window, vc::users::kIdUserManagerEdit), c.edit);
                EXPECT_EQ(Enabled(window, vc::users::kIdUserManagerDelete), c.remove);
            }
        })
        .Press(QStringLiteral("Cancel"));
    // No answer to a discard question is queued. North went straight into the tree and not through
    // a command of the dialog, so Cancel closes an unmodified manager.
    EXPECT_EQ(b.Run(mode), kIdCancel);
    EXPECT_TRUE(b.modal.finished());
}

TEST(UserManagerDlg, ANewUserGoesUnderTheSelectedFolderAndLeavesAgainWhenDeleted)
{
    ManagerBench b;
    NewUserEmailMode mode = NewUserEmailMode::None;
    bool radios_enabled = false;
    std::vector<std::string> path;
    std::int32_t state_before_delete = 0;
    b.modal.Expect(kCaption)
        .Run([&](QWidget* window) {
            CUserManagerDlg& dialog = Manager(window);
            CUsersTreeCtrl& tree = dialog.Tree();
            // A selected user: the new one joins that user's folder.
            tree.SetCurrentItem(tree.FindUserItem("carol"));
            // The details dialog opens inside this call, and zoe is in the tree by the time it
            // returns.
            dialog.OnCommand(kCommandNewUser);
            radios_enabled = Enabled(window, vc::users::kIdNewUserEmailWithPassphrase);
            HTREEITEM added = tree.FindUserItem("zoe");
            ASSERT_NE(added, nullptr);
            EXPECT_EQ(tree.GetSelectedItem(), added);
            // Path and state are copied now because the delete command below takes the item out of
            // the tree.
            path = tree.UserOf(added)->get_section_path();
            state_before_delete = tree.UserOf(added)->management_state;
            dialog.OnCommand(kCommandDelete);
            EXPECT_EQ(tree.FindUserItem("zoe"), nullptr);
            // An established user stays.
            tree.SetCurrentItem(tree.FindUserItem("carol"));
            // This raises two prompts: the question, answered Yes, and then the message that
            // refuses it.
            dialog.OnCommand(kCommandDelete);
            EXPECT_NE(tree.FindUserItem("carol"), nullptr);
            // Cancel in the details dialog adds nothing.
            dialog.OnCommand(kCommandNewUser);
            // setChecked works on a disabled button too, so this step does not depend on whether
            // the choice is still open after zoe has gone.
            qobject_cast<QRadioButton*>(FindControl(window, vc::users::kIdNewUserEmailWithPassphrase))
                ->setChecked(true);
        })
        .Press(QStringLiteral("OK"));
    b.modal.Expect(QStringLiteral("Vellumcrest - User Details"))
        .Type(QStringLiteral("user_name"), QStringLiteral("zoe"))
        .Type(QStringLiteral("full_name"), QStringLiteral("Zoe Z."))
        .Type(QStringLiteral("email"), QStringLiteral("zoe@example.org"))
        .Press(QStringLiteral("OK"));
    b.prompter.Answer(PromptAnswer::Yes);                          // delete zoe?
    b.prompter.Answer(PromptAnswer::Yes).Answer(PromptAnswer::Ok); // delete carol? refused
    // This script belongs to the second new-user command. Its Cancel has to leave the tree as it
    // was.
    b.modal.Expect(QStringLiteral("Vellumcrest - User Details")).Press(QStringLiteral("Cancel"));
    EXPECT_EQ(b.Run(mode), kIdOk);
    EXPECT_TRUE(b.modal.finished());
    EXPECT_TRUE(radios_enabled);
    // The new user takes over the path of the selected carol, subsection included.
    EXPECT_EQ(path, (std::vector<std::string>{"Sales", "East"}));
    EXPECT_EQ(state_before_delete, vellumcrest_user::kCreated);
    // The three prompts are the question about zoe, the question about carol and the refusal,
    // which is why index 2 is read next.
    ASSERT_EQ(b.prompter.asked().size(), 3u);
    EXPECT_EQ(b.prompter.asked()[2].text, QStringLiteral("You cannot delete an established user."));
    // The choice made in the window is handed back on OK, even though no new user is left in the
    // tree.
    EXPECT_EQ(mode, NewUserEmailMode::WithTemporaryPassphrases);
    // zoe is in the snapshot, removed again: nothing of this session is sent.
    ASSERT_NE(b.users.lookup("zoe"), nullptr);
    EXPECT_EQ(b.users.lookup("zoe")->management_state, vellumcrest_user::kCreatedThenDeleted);
    EXPECT_TRUE(b.users.extract_users_by_state().empty());
}

// The check is a plain function and is tested here without a window. An unchanged name is
// recognised before anything else: "Sales;West" is refused as a new name but passes as Unchanged
// when it is already the stored one.
TEST(UserManagerDlg, SectionNamesAreUniqueAmongSectionsAndSubsectionNamesWithinTheirSection)
{
    const struct
    {
        const char* what;
        const char* name;
        // The name before the edit; empty when a new folder is being named.
        const char* current;
        // In these cases the flag picks the wording of title and text. Which names are taken is
        // left to the function passed in.
        bool subsection;
        // Unchanged is kept apart from Accepted so that the manager can close the prompt without
        // marking itself modified.
        SectionNameVerdict verdict;
        const char* title;
        const char* text;
    } cases[] = {
        {"empty section", "", "", false, SectionNameVerdict::Refused, "Invalid Section Name",
         "Section name cannot be empty"},
        {"empty subsection", "", "East", true, SectionNameVerdict::Refused, "Invalid Subsection Name",
         "Subsection name cannot be empty"},
        {"own name", "Sales", "Sales", false, SectionNameVerdict::Unchanged, "", ""},
        {"taken section", "Legal", "Sales", false, SectionNameVerdict::Refused, "Invalid Section Name",
         "Section name is already in use"},
        {"taken subsection", "East", "", true, SectionNameVerdict::Refused, "Invalid Subsection Name",
         "Subsection name is already in use"},
        {"other letter case", "legal", "", false, SectionNameVerdict::Accepted, "", ""},
        {"blanks count", " Legal", "", false, SectionNameVerdict::Accepted, "", ""},
        {"blank only", " ", "", false, SectionNameVerdict::Accepted, "", ""},
        {"separator in a section", "Sales;West", "", false, SectionNameVerdict::Refused,
         "Invalid Section Name", "Section name cannot contain ; or control characters"},
        {"separator in a subsection", "West;X", "East", true, SectionNameVerdict::Refused,
         "Invalid Subsection Name", "Subsection name cannot contain ; or control characters"},
        {"tab", "Le\tgal", "", false, SectionNameVerdict::Refused, "Invalid Section Name",
         "Section name cannot contain ; or control characters"},
        {"delete", "Ea\x7Fst", "", true, SectionNameVerdict::Refused, "Invalid Subsection Name",
         "Subsection name cannot contain ; or control characters"},
        {"C1 control", "Le\xC2\x85gal", "", false, SectionNameVerdict::Refused, "Invalid Section Name",
         "Section name cannot contain ; or control characters"},
        {"a stored name left as it is", "Sales;West", "Sales;West", false, SectionNameVerdict::Unchanged, "",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken names are compared exactly as typed, with no trimming and no folding of case, so
        // "legal" and " Legal" are accepted beside "Legal", and so is a single blank. fromUtf8 is
        // needed for the C1 case, whose two bytes form one control character.
        const SectionNameCheck check =
            CheckSectionName(QString::fromUtf8(c.name), QString::fromUtf8(c.current), c.subsection,
                             [](const std::string& name) { return name == "Legal" || name == "East"; });
        EXPECT_EQ(check.verdict, c.verdict);
        // Title and text are filled only for a refusal; the cases with another verdict expect both
        // empty.
        EXPECT_EQ(check.title, QString::fromUtf8(c.title));
        EXPECT_EQ(check.text, QString::fromUtf8(c.text));
    }
}

TEST(UserManagerDlg, ThePromptKeepsTheTreesNamesAndAnUnchangedNameMarksNothing)
{
    ManagerBench b;
    NewUserEmailMode mode = NewUserEmailMode::None;
    // Starts as true, so the check fails if the script does not get as far as reading the state.
    bool modified_after_own_name = true;
    bool prompt_stayed = false;
    b.modal.Expect(kCaption)
        .Run([&](QWidget* window) {
            CUserManagerDlg& dialog = Manager(window);
            CUsersTreeCtrl& tree = dialog.Tree();
            tree.SetCurrentItem(Folder(tree, "Sales"));
            dialog.OnCommand(kCommandEdit); // its own name
            // Read at this point because the subsections added below do mark the manager as
            // modified.
            modified_after_own_name = dialog.IsModified();
            dialog.OnCommand(kCommandEdit); // Legal: taken, then cancelled
            // A subsection "West" in Sales, then one of that name in Legal.
            dialog.OnCommand(kCommandNewSubsection);
            // erin sits in East, but subsections do not nest: the new one goes beside East, into
            // Legal.
            tree.SetCurrentItem(tree.FindUserItem("erin"));
            dialog.OnCommand(kCommandNewSubsection);
            HTREEITEM legal = Folder(tree, "Legal");
            // West may exist in both sections at once, since subsection names have to differ only
            // within their own section.
            EXPECT_NE(Folder(tree, "West", Folder(tree, "Sales")), nullptr);
            EXPECT_NE(Folder(tree, "West", legal), nullptr);
            // Renaming East of Legal to West is refused now.
            tree.SetCurrentItem(Folder(tree, "East", legal));
            dialog.OnCommand(kCommandEdit);
        })
        .Press(QStringLiteral("OK"));
    // Nothing is typed: the prompt opens with the current name, and OK returns it unchanged.
    b.modal.Expect(kCaption).Press(QStringLiteral("OK"));
    // The taken name keeps the prompt open after OK, so the script has to leave it with Cancel.
    b.modal.Expect(kCaption)
        .Type(QStringLiteral("section_name"), QStringLiteral("Legal"))
        .Press(QStringLiteral("OK"))
        .Run([&](QWidget* prompt) { prompt_stayed = prompt->isVisible(); })
        .Press(QStringLiteral("Cancel"));
    b.modal.Expect(kCaption).Type(QStringLiteral("section_name"), QStringLiteral("West")).Press("OK");
    b.modal.Expect(kCaption).Type(QStringLiteral("section_name"), QStringLiteral("West")).Press("OK");
    // West is already in Legal, so the rename is refused and East keeps its name.
    b.modal.Expect(kCaption)
        .Type(QStringLiteral("section_name"), QStringLiteral("West"))
        .Press(QStringLiteral("OK"))
        .Press(QStringLiteral("Cancel"));
    EXPECT_EQ(b.Run(mode), kIdOk);
    EXPECT_TRUE(b.modal.finished());
    EXPECT_FALSE(modified_after_own_name);
    EXPECT_TRUE(prompt_stayed);
    // The refused rename has not reached the snapshot: erin still has her old path.
    EXPECT_EQ(b.users.lookup("erin")->get_section_path(), (std::vector<std::string>{"Legal", "East"}));
    EXPECT_TRUE(b.users.extract_users_by_state().empty()) << "new folders alone change no user";
}

TEST(UserManagerDlg, ARenamedFoldersNewNameIsTakenAndItsOldNameFreeAgain)
{
    ManagerBench b;
    NewUserEmailMode mode = NewUserEmailMode::None;
    std::vector<bool> refused_prompt_stayed;
    // Run after OK on a name that is taken: the prompt must still be visible. Each refused prompt
    // adds one entry.
    const auto stays = [&](QWidget* prompt) { refused_prompt_stayed.push_back(prompt->isVisible()); };
    bool sales_again = false;
    bool east_again = false;
    b.modal.Expect(kCaption)
        .Run([&](QWidget* window) {
            CUserManagerDlg& dialog = Manager(window);
            CUsersTreeCtrl& tree = dialog.Tree();
            tree.SetCurrentItem(Folder(tree, "Sales"));
            // The order of these three commands carries the test: Trade is taken and Sales is free
            // only once the rename has gone through.
            dialog.OnCommand(kCommandEdit);       // Sales becomes Trade
            dialog.OnCommand(kCommandNewSection); // Trade: refused
            dialog.OnCommand(kCommandNewSection); // Sales: free again
            // Both folders have to exist: the renamed one and the new one under the old name.
            sales_again = Folder(tree, "Sales") != nullptr && Folder(tree, "Trade") != nullptr;
            HTREEITEM legal = Folder(tree, "Legal");
            tree.SetCurrentItem(Folder(tree, "East", legal));
            // The renamed folder stays selected, so the two commands below still work within
            // Legal.
            dialog.OnCommand(kCommandEdit);          // East of Legal becomes North
            dialog.OnCommand(kCommandNewSubsection); // North in Legal: refused
            dialog.OnCommand(kCommandNewSubsection); // East in Legal: free again
            east_again = Folder(tree, "East", legal) != nullptr && Folder(tree, "North", legal) != nullptr;
        })
        .Press(QStringLiteral("OK"));
    // Six scripts follow, one for each command above and in the same order; a prompt too many or
    // too few would pair the rest wrongly.
    b.modal.Expect(kCaption).Type(QStringLiteral("section_name"), QStringLiteral("Trade")).Press("OK");
    b.modal.Expect(kCaption)
        .Type(QStringLiteral("section_name"), QStringLiteral("Trade"))
        .Press(QStringLiteral("OK"))
        .Run(stays)
        .Press(QStringLiteral("Cancel"));
    b.modal.Expect(kCaption).Type(QStringLiteral("section_name"), QStringLiteral("Sales")).Press("OK");
    b.modal.Expect(kCaption).Type(QStringLiteral("section_name"), QStringLiteral("North")).Press("OK");
    b.modal.Expect(kCaption)
        .Type(QStringLiteral("section_name"), QStringLiteral("North"))
        .Press(QStringLiteral("OK"))
        .Run(stays)
        .Press(QStringLiteral("Cancel"));
    b.modal.Expect(kCaption).Type(QStringLiteral("section_name"), QStringLiteral("East")).Press("OK");
    EXPECT_EQ(b.Run(mode), kIdOk);
    EXPECT_TRUE(b.modal.finished());
    // Two entries: one for the refused Trade and one for the refused North.
    EXPECT_EQ(refused_prompt_stayed, (std::vector<bool>{true, true}));
    EXPECT_TRUE(sales_again);
    EXPECT_TRUE(east_again);
    // carol follows her renamed folder. The new, empty Sales does not draw her back, though it has
    // her old section's name.
    EXPECT_EQ(b.users.lookup("carol")->get_section_path(), (std::vector<std::string>{"Trade", "East"}));
    EXPECT_EQ(b.users.lookup("erin")->get_section_path(), (std::vector<std::string>{"Legal", "North"}));
}

TEST(UserManagerDlg, ImportedUsersJoinTheTreeInTheirSectionsAndEnableTheChoice)
{
    ManagerBench b;
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("office users.dat"));
    {
        // The other office exists only inside this block; after it the import has nothing but the
        // file to go by.
        vellumcrest_user_info other;
        // alice is in this office too, so the import meets one known user among the new ones.
        other.add(OfficeUser("alice", {}, true));
        other.add(OfficeUser("mallory", {"Sales", "East"}, false));
        other.add(OfficeUser("oscar", {"Export"}, false));
        b.ExportOther(file, other);
    }
    NewUserEmailMode mode = NewUserEmailMode::None;
    b.modal.Expect(kCaption)
        .Run([&](QWidget* window) {
            b.ImportInto(window, file);
            CUserManagerDlg& dialog = Manager(window);
            CUsersTreeCtrl& tree = dialog.Tree();
            HTREEITEM mallory = tree.FindUserItem("mallory");
            ASSERT_NE(mallory, nullptr);
            // Sales and its East exist already, so mallory has to land in that very folder and not
            // in a second one of the same name.
            EXPECT_EQ(tree.GetParentItem(mallory), Folder(tree, "East", Folder(tree, "Sales")));
            HTREEITEM oscar = tree.FindUserItem("oscar");
            ASSERT_NE(oscar, nullptr);
            // No Export section exists beforehand; the import has to create it, and its name then
            // counts as known for later name checks.
            EXPECT_EQ(tree.GetParentItem(oscar), Folder(tree, "Export"));
            EXPECT_TRUE(tree.IsKnownSectionName("Export"));
            // Imported users count as new ones, so the email choice opens without the new-user
            // command.
            EXPECT_TRUE(Enabled(window, vc::users::kIdNewUserEmail));
            EXPECT_EQ(window->windowTitle(), kMarkedCaption);
        })
        .Press(QStringLiteral("OK"));
    b.prompter.Answer(PromptAnswer::Ok); // the import's report
    EXPECT_EQ(b.Run(mode), kIdOk);
    EXPECT_TRUE(b.modal.finished());
    // Sorted below because the test does not rely on the order in which the changed users come
    // out. alice is missing from the expected list: a user the office already has is not sent
    // again.
    std::vector<std::string> sent;
    for (const auto& user : b.users.extract_users_by_state())
        sent.push_back(user->get_username());
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(sent, (std::vector<std::string>{"mallory", "oscar"}));
}

TEST(UserManagerDlg, ReopenedItShowsTheReasonOnceKeepsTheChoiceAndStartsModified)
{
    // This array and the next run in parallel: the mode at index i must select the radio button at
    // index i.
    const NewUserEmailMode modes[] = {NewUserEmailMode::None, NewUserEmailMode::WithoutPassphrases,
                                      NewUserEmailMode::WithTemporaryPassphrases};
    const int radios[] = {vc::users::kIdNoNewUserEmail, vc::users::kIdNewUserEmail,
                          vc::users::kIdNewUserEmailWithPassphrase};
    for (std::size_t i = 0; i < std::size(modes); ++i) {
        SCOPED_TRACE(i);
        ManagerBench b;
        NewUserEmailMode mode = modes[i];
        bool checked = false;
        bool ok = false;
        std::size_t shown_while_open = 0;
        // The title carries the star from the start, although nothing has been changed since the
        // window opened.
        b.modal.Expect(kMarkedCaption)
            .Run([&](QWidget* window) {
                // The reason is shown from the event loop once the window is open, so posted
                // events are delivered before the prompts are counted.
                QCoreApplication::sendPostedEvents(window);
                QCoreApplication::processEvents();
                shown_while_open = b.prompter.asked().size();
                checked = Checked(window, radios[i]);
                ok = Enabled(window, kIdOk);
            })
            .Press(QStringLiteral("OK"));
        b.prompter.Answer(PromptAnswer::Ok);
        EXPECT_EQ(b.Run(mode, true, QStringLiteral("The user name Carol is already in use.")), kIdOk);
        EXPECT_TRUE(b.modal.finished());
        EXPECT_EQ(shown_while_open, 1u);
        // Still one prompt after the window has closed, so OK did not show the reason a second
        // time.
        ASSERT_EQ(b.prompter.asked().size(), 1u);
        EXPECT_EQ(b.prompter.asked()[0].text, QStringLiteral("The user name Carol is already in use."));
        EXPECT_EQ(b.prompter.asked()[0].caption, QStringLiteral("Vellumcrest"));
        EXPECT_EQ(b.prompter.asked()[0].icon, PromptIcon::Warning);
        EXPECT_TRUE(checked);
        // OK is enabled without a change, so the refused changes can be sent again as they are.
        EXPECT_TRUE(ok);
        EXPECT_EQ(mode, modes[i]);
    }
}

// The shell's command over the fake engine with the real dialog.
class ManagerAccountFixture : public AccountFixture
{
public:
    ManagerAccountFixture()
    {
        // The engine calls this function for its users, and each call builds a fresh office. A
        // second opening in one test therefore does not see what the first one left behind.
        harness.engine.script.local_users_info = [] {
            auto users = std::make_unique<vellumcrest_user_info>();
            FillOffice(*users);
            return users;
        };
    }
    void Online()
    {
        AccountFixture::Online(0);
        // The base fixture knows nothing of manager_account, so central is handed to it here,
        // after the base's own steps.
        manager_account.SetCentral(central.get());
    }

    // The members from here on build on one another: the session needs the spell checker, the
    // dialogs need the session and the account commands need the dialogs. Keep the declarations in
    // this order.
    PopupRegistry registry;
    ScopedPopupRegistry installed{registry};
    SpellChecker spell_checker{ReaderOf(PackWordList(WordListText({"lamp"})))};
    FakeSecuritySession security_session{harness.engine, spell_checker, harness.prompter, harness.waits,
                                         harness.beeper};
    vc::users::QtAccountDialogs qt_accounts{security_session};
    // The three callbacks do nothing of their own: the first answers cancel, the others ignore
    // their arguments. These tests concern the user manager command alone.
    vc::shell::CMainFrameAccount manager_account{{harness.frame, harness.engine, security, qt_accounts,
                                                  messages, guard,
                                                  [](vellumcrest_user&) { return vc::shell::kResultCancel; },
                                                  [](const QString&, bool) {}, [](const QString&) {}}};
};

TEST(UserManagerDlg, TheShellQueuesNothingAfterCancelAndOneRequestAfterARename)
{
    ManagerAccountFixture f;
    f.Online();
    // Going online may already have asked something, so the count is compared with this value and
    // not with zero.
    const std::size_t asked_before = f.harness.prompter.asked().size();
    f.harness.modal.Expect(kCaption).Press(QStringLiteral("Cancel"));
    // Without a change Cancel asks nothing, the command answers false and no request is queued.
    EXPECT_FALSE(f.manager_account.DoUserManager(nullptr));
    EXPECT_TRUE(f.Added().empty());
    EXPECT_EQ(f.harness.prompter.asked().size(), asked_before);

    f.harness.modal.Expect(kCaption)
        .Run([](QWidget* window) {
            CUserManagerDlg& dialog = Manager(window);
            dialog.Tree().SetCurrentItem(Folder(dialog.Tree(), "Sales"));
            dialog.OnCommand(kCommandEdit);
        })
        .Press(QStringLiteral("OK"));
    // The second script is for the name prompt that the edit command opens inside the manager.
    f.harness.modal.Expect(kCaption)
        .Type(QStringLiteral("section_name"), QStringLiteral("Retail"))
        .Press(QStringLiteral("OK"));
    EXPECT_TRUE(f.manager_account.DoUserManager(nullptr));
    EXPECT_TRUE(f.harness.modal.finished());
    const auto added = f.Added();
    // The rename touches two users but goes out as one request holding both.
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0]->type, 6);
    EXPECT_EQ(added[0]->new_user_email_mode, 0u);
    // Collected by name, so the order of the users in the request does not matter.
    std::map<std::string, std::vector<std::string>> paths;
    for (const auto& user : added[0]->users) {
        EXPECT_EQ(user->management_state, vellumcrest_user::kModified) << user->get_username();
        paths[user->get_username()] = user->get_section_path();
    }
    // Renaming Sales changes the first part of the path for bob and carol and leaves carol's East
    // alone. alice, dave and erin are not affected and so are not in the request.
    const std::map<std::string, std::vector<std::string>> expected = {{"bob", {"Retail"}},
                                                                      {"carol", {"Retail", "East"}}};
    EXPECT_EQ(paths, expected);
}

// A section officer's import of users outside his section. The
// tree leaves them out (as filling does), yet they stay in the snapshot as
// new users: the request sends them, the office refuses the whole request,
// and the reopened manager cannot show or delete them.
TEST(UserManagerDlg, ASectionOfficersImportSendsNoUserHisTreeDoesNotShow)
{
    ManagerBench b;
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("office users.dat"));
    {
        vellumcrest_user_info other;
        // One user for each relation to bob's section: mallory inside Sales, oscar in a section of
        // his own, pat directly under the office.
        other.add(OfficeUser("mallory", {"Sales", "East"}, false));
        other.add(OfficeUser("oscar", {"Export"}, false));
        other.add(OfficeUser("pat", {}, false));
        b.ExportOther(file, other);
    }
    NewUserEmailMode mode = NewUserEmailMode::None;
    std::vector<std::string> shown;
    b.modal.Expect(kCaption)
        .Run([&](QWidget* window) {
            b.ImportInto(window, file);
            CUserManagerDlg& dialog = Manager(window);
            for (const char* name : {"mallory", "oscar", "pat"})
                if (dialog.Tree().FindUserItem(name) != nullptr)
                    shown.push_back(name);
        })
        .Press(QStringLiteral("OK"));
    b.prompter.Answer(PromptAnswer::Ok); // the import's report
    // Called directly instead of through Run, because Run opens the manager as alice. bob is the
    // officer of Sales, which narrows the tree to his section.
    vc::users::QtAccountDialogs dialogs(b.session);
    EXPECT_EQ(dialogs.UserManager(QStringLiteral("office"), b.users, QStringLiteral("bob"), mode, false, {}),
              kIdOk);
    EXPECT_TRUE(b.modal.finished());
    // The tree takes only mallory; oscar and pat lie outside Sales.
    EXPECT_EQ(shown, (std::vector<std::string>{"mallory"}));
    std::vector<std::string> sent;
    for (const auto& user : b.users.extract_users_by_state())
        sent.push_back(user->get_username());
    std::sort(sent.begin(), sent.end());
    // Only what the officer sees (and the office lets him manage) is sent.
    EXPECT_EQ(sent, (std::vector<std::string>{"mallory"}));
}

} // namespace user_manager_dlg_test
} // namespace vc::test
