// The share-groups dialog over the share-list bench: the disabled members
// removed at opening, the group names, the tree committed to the group that
// loses the selection, the members-only view, deleting, and closing.
#include "ui/users/share_lists/share_list_bench.h"

#include "support/temp_dir.h"

#include "ui/components/listview/sz_list_ctrl.h"
#include "ui/components/users_tree/users_tree_ctrl.h"
#include "ui/components/users_tree/users_tree_defs.h"
#include "ui/users/share_groups/share_groups_details_dlg.h"
#include "ui/users/share_groups/share_groups_dlg.h"
#include "ui/users/share_groups/share_groups_ids.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidgetItem>

#include <functional>

#include <gtest/gtest.h>

namespace vc::test {
namespace share_groups_dlg_test {

using users::CShareGroupsDlg;
using Entries = std::vector<std::pair<std::string, std::int32_t>>;

const QString kCaption = QStringLiteral("Vellumcrest - Share Groups");
const QString kNamePrompt = QStringLiteral("Share Groups");

// Finds the first group with exactly this name, letter case included. The pointer belongs to the
// groups object and holds only until that group is removed. A name that is not there gives null.
vellumcrest_share_group* GroupNamed(vellumcrest_share_groups& groups, const std::string& name)
{
    for (const auto& group : groups.get_share_groups())
        if (group->get_name() == name)
            return group.get();
    return nullptr;
}

// Keeps the stored order, so comparing the names also shows where a new or imported group was put.
std::vector<std::string> GroupNames(const vellumcrest_share_groups& groups)
{
    std::vector<std::string> names;
    for (const auto& group : groups.get_share_groups())
        names.push_back(group->get_name());
    return names;
}

void Click(const QWidget& dialog, int id)
{
    // The cast gives null for a missing control as well as for one that is not a button. ASSERT
    // then leaves only this helper, and the calling test goes on.
    auto* button = qobject_cast<QAbstractButton*>(FindControl(&dialog, id));
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

// Makes the row current, which is what moves the dialog from one group to another. The name must
// match column 0 exactly. Without a match the test is marked as failed but runs on with the old
// selection.
void SelectGroup(CShareGroupsDlg& dialog, const QString& name)
{
    CszListCtrl& list = dialog.GroupsList();
    for (int index = 0; index < list.topLevelItemCount(); ++index)
        if (list.topLevelItem(index)->text(0) == name) {
            list.setCurrentItem(list.topLevelItem(index));
            return;
        }
    ADD_FAILURE() << "no row " << name.toStdString();
}

// The user's level as the tree shows it; -1 when the user is not listed.
std::int32_t Level(const CShareGroupsDlg& dialog, const std::string& user)
{
    CUsersTreeCtrl& tree = dialog.Tree();
    HTREEITEM item = tree.FindUserItem(user);
    // A user who is listed but not ticked is no member and gives -1 as well.
    if (item == nullptr || tree.GetItemCheck(item).state != users_tree::kCheckOn)
        return -1;
    return tree.GetItemPermission(item);
}

// The user picks the level for the user from the tree's permission menu.
void SetLevel(CShareGroupsDlg& dialog, const std::string& user, std::uint32_t command)
{
    CUsersTreeCtrl& tree = dialog.Tree();
    // The menu command works on the current item, so the user has to be made current first. A user
    // who is no member yet becomes one this way, as alice does in board below.
    tree.SetCurrentItem(tree.FindUserItem(user));
    ASSERT_TRUE(tree.OnCommand(command));
    // Delivers the events posted to the dialog now. Otherwise a test could read IsModified or
    // switch groups before the dialog has heard of the new level.
    QCoreApplication::sendPostedEvents(&dialog);
}

bool Checked(const QWidget& dialog, int id)
{
    return qobject_cast<const QAbstractButton*>(FindControl(&dialog, id))->isChecked();
}

// The bench without the group of disabled and unknown members, so the
// dialog opens unchanged; and with an empty group.
struct GroupsBench : ShareListBench
{
    // Index 1 of the bench is the group ghosts. Removing it leaves board and mixed, and empty goes
    // to the end, which is the order the tests compare names against.
    explicit GroupsBench(bool keep_ghosts = false)
    {
        if (!keep_ghosts)
            groups.remove_share_group(1);
        AddGroup("empty", {});
    }

    // Runs the dialog: the action once it is open, then the closing button.
    int Open(const std::function<void(CShareGroupsDlg&)>& action, const QString& close = QStringLiteral("OK"))
    {
        // The script has to be queued before DoModal, which does not return until the dialog
        // closes. The action is captured by reference, which holds because it runs inside this
        // call.
        modal.Expect()
            .Run([&](QWidget* window) { action(*static_cast<CShareGroupsDlg*>(window)); })
            .Press(close);
        // Windows that the action opens are scripted after the dialog itself, in the order they
        // appear.
        for (const auto& then : nested)
            then(modal);
        CShareGroupsDlg dialog(QStringLiteral("office"), users, groups, QStringLiteral("alice"), session,
                               nullptr);
        const int result = dialog.DoModal();
        modified = dialog.IsModified();
        return result;
    }

    std::vector<std::function<void(ModalScript&)>> nested;
    bool modified = false;
};

TEST(ShareGroupsDlg, OpeningRemovesDisabledMembersFromEveryGroupAndNamesThemOnce)
{
    GroupsBench b(true);
    // dave is already a member of ghosts, so now he sits in two groups, and the message must still
    // list him once.
    GroupNamed(b.groups, "board")->get_members().set_share("dave", kManagerWord);
    bool ok_enabled = false;
    QString caption;
    b.prompter.Answer(PromptAnswer::Ok);
    EXPECT_EQ(b.Open([&](CShareGroupsDlg& dialog) {
        ok_enabled = FindControl(&dialog, kIdOk)->isEnabled();
        caption = dialog.windowTitle();
    }),
              kIdOk);

    // The removal itself counts as a change: OK is enabled and the title has its asterisk before
    // the user has done anything.
    EXPECT_TRUE(ok_enabled);
    EXPECT_EQ(caption, kCaption + " *");
    ASSERT_EQ(b.prompter.asked().size(), 1u);
    EXPECT_EQ(b.prompter.asked()[0].text,
              QStringLiteral("The following users are disabled but are members of share groups.\n\nIf any "
                             "changes are saved to the share groups, these members will be removed:\n\n"
                             "    dave\n"));
    EXPECT_EQ(b.prompter.asked()[0].caption, "Vellumcrest");
    EXPECT_EQ(EntriesOf(GroupNamed(b.groups, "board")->get_members()),
              (Entries{{"bob", kAuthorWord}, {"carol", kReaderWord}}));
    // zed, whom this snapshot does not know, stays a member.
    EXPECT_EQ(EntriesOf(GroupNamed(b.groups, "ghosts")->get_members()),
              (Entries{{"erin", kAuthorWord}, {"zed", kManagerWord}}));
}

// Names are compared with letter case, so Mixed can stand beside mixed. Renaming a group to its
// own name is accepted but changes nothing.
TEST(ShareGroupsDlg, NamesAreRefusedWhenEmptyOrTakenExactly)
{
    const struct
    {
        const char* what;
        const char* edited; // null: a new group
        const char* typed;
        bool accepted;
        // Names expected after Cancel. An accepted edit is still there, because the dialog works
        // on the groups object it was given and Cancel does not undo it.
        std::vector<std::string> names;
    } cases[] = {
        {"a rename to the same name", "board", "board", true, {"board", "mixed", "empty"}},
        {"a rename to another group's name", "board", "mixed", false, {"board", "mixed", "empty"}},
        {"a rename in other letter case", "board", "Mixed", true, {"Mixed", "mixed", "empty"}},
        {"a new group named like another", nullptr, "board", false, {"board", "mixed", "empty"}},
        {"a new group in other letter case", nullptr, "Board", true, {"board", "mixed", "empty", "Board"}},
        {"a new group without a name", nullptr, "", false, {"board", "mixed", "empty"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GroupsBench b;
        // Renaming board to board is accepted but gives false here. Renaming board to Mixed and
        // adding Board both give true.
        const bool changes = c.accepted && (c.edited == nullptr || std::string(c.edited) != c.typed);
        if (changes)
            b.prompter.Answer(PromptAnswer::Yes); // discard the changes
        bool prompt_stayed = false;
        // A refused name leaves the prompt open after OK, so the script has to close it with
        // Cancel. After an accepted one nothing may follow, as the prompt is gone.
        b.nested.push_back([&](ModalScript& modal) {
            auto& step = modal.Expect(kNamePrompt).Type(QString(), QString::fromUtf8(c.typed)).Press("OK");
            if (!c.accepted)
                step.Run([&](QWidget* prompt) { prompt_stayed = prompt->isVisible(); }).Press("Cancel");
        });
        const int result = b.Open(
            [&](CShareGroupsDlg& dialog) {
                if (c.edited != nullptr)
                    SelectGroup(dialog, QString::fromLatin1(c.edited));
                Click(dialog, c.edited != nullptr ? users::kIdGroupEdit : users::kIdGroupNew);
            },
            QStringLiteral("Cancel"));
        EXPECT_EQ(result, kIdCancel);
        EXPECT_EQ(prompt_stayed, !c.accepted);
        EXPECT_EQ(GroupNames(b.groups), c.names);
        EXPECT_EQ(b.modified, changes);
        // Cancel asks only after a change.
        EXPECT_EQ(b.prompter.asked().size(), changes ? 1u : 0u);
        // The lookup is exact, so only the case that adds Board gets in here. A new group starts
        // private and without members.
        if (const vellumcrest_share_group* added = GroupNamed(b.groups, "Board")) {
            EXPECT_FALSE(added->is_covered());
            EXPECT_EQ(added->get_members().get_share_count(), 0);
        }
    }
}

TEST(ShareGroupsDlg, TheGroupThatLosesTheSelectionKeepsWhatTheTreeShows)
{
    GroupsBench b;
    std::int32_t bob_back_in_board = 0;
    bool public_back_in_board = false;
    bool private_in_mixed = false;
    bool modified_after_level = false;
    EXPECT_EQ(b.Open([&](CShareGroupsDlg& dialog) {
        SelectGroup(dialog, "board");
        // bob goes from author to manager and alice joins as reader. The dialog counts as modified
        // at once, before another group is selected.
        SetLevel(dialog, "bob", users_tree::kCommandManager);
        SetLevel(dialog, "alice", users_tree::kCommandReader);
        modified_after_level = dialog.IsModified();
        Click(dialog, users::kIdGroupPublic);
        // Leaving board commits its tree and its Public choice. mixed must then show its own
        // Private, not the button left from board.
        SelectGroup(dialog, "mixed");
        private_in_mixed = Checked(dialog, users::kIdGroupPrivate);
        // Coming back fills the tree from the group again, so these reads show what was stored,
        // not what was left on screen.
        SelectGroup(dialog, "board");
        bob_back_in_board = Level(dialog, "bob");
        public_back_in_board = Checked(dialog, users::kIdGroupPublic);
    }),
              kIdOk);
    EXPECT_TRUE(modified_after_level);
    EXPECT_EQ(bob_back_in_board, kManagerWord);
    EXPECT_TRUE(public_back_in_board);
    EXPECT_TRUE(private_in_mixed);
    const vellumcrest_share_group& board = *GroupNamed(b.groups, "board");
    EXPECT_EQ(EntriesOf(board.get_members()),
              (Entries{{"alice", kReaderWord}, {"bob", kManagerWord}, {"carol", kReaderWord}}));
    EXPECT_TRUE(board.is_covered());
    // Mixed came and went unchanged, its odd word included.
    EXPECT_EQ(
        EntriesOf(GroupNamed(b.groups, "mixed")->get_members()),
        (Entries{{"bob", kManagerWord}, {"carol", kReaderWord}, {"frank", kAuthorWord}, {"judy", kOddWord}}));
    EXPECT_FALSE(GroupNamed(b.groups, "mixed")->is_covered());
}

TEST(ShareGroupsDlg, TheMembersOnlyViewStaysOnlyForAGroupWithMembers)
{
    GroupsBench b;
    struct Seen
    {
        bool box_checked;
        bool alice_listed;
    };
    std::vector<Seen> seen;
    b.Open(
        [&](CShareGroupsDlg& dialog) {
            // alice is in neither board nor mixed, so whether the tree lists her tells the
            // members-only view from the full one.
            const auto look = [&] {
                seen.push_back({Checked(dialog, users::kIdGroupsSelectedOnly),
                                dialog.Tree().FindUserItem("alice") != nullptr});
            };
            SelectGroup(dialog, "board");
            qobject_cast<QCheckBox*>(FindControl(&dialog, users::kIdGroupsSelectedOnly))->setChecked(true);
            look();
            SelectGroup(dialog, "mixed");
            look();
            // With no members the view would be blank, so the dialog unticks the box and lists
            // everyone.
            SelectGroup(dialog, "empty");
            look();
            // Going back to board does not tick the box again: the choice from before is not
            // remembered.
            SelectGroup(dialog, "board");
            look();
        },
        QStringLiteral("Cancel"));
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_TRUE(seen[0].box_checked && !seen[0].alice_listed) << "board, members only";
    EXPECT_TRUE(seen[1].box_checked && !seen[1].alice_listed) << "mixed keeps the view";
    EXPECT_TRUE(!seen[2].box_checked && seen[2].alice_listed) << "an empty group shows everyone";
    EXPECT_TRUE(!seen[3].box_checked && seen[3].alice_listed) << "the box stays as the empty group left it";
    EXPECT_FALSE(b.modified);
}

TEST(ShareGroupsDlg, DeleteRemovesTheSelectedGroupOnYesOnly)
{
    for (const PromptAnswer answer : {PromptAnswer::Yes, PromptAnswer::No}) {
        SCOPED_TRACE(answer == PromptAnswer::Yes ? "yes" : "no");
        GroupsBench b;
        b.prompter.Answer(answer);
        // Starts as true, so the Yes round passes only if the action really ran and found the
        // button disabled.
        bool buttons_after = true;
        const int result = b.Open(
            [&](CShareGroupsDlg& dialog) {
                SelectGroup(dialog, "board");
                // Leaves board with an edit in the tree when Delete is clicked. After Yes that
                // edit must vanish with the group; after No it is kept and stands in board after
                // OK.
                SetLevel(dialog, "bob", users_tree::kCommandManager);
                Click(dialog, users::kIdGroupDelete);
                buttons_after = FindControl(&dialog, users::kIdGroupEdit)->isEnabled();
            },
            QStringLiteral("OK"));
        EXPECT_EQ(result, kIdOk);
        ASSERT_GE(b.prompter.asked().size(), 1u);
        EXPECT_EQ(b.prompter.asked()[0].text, "Are you sure you want to delete the selected item?");
        EXPECT_EQ(b.prompter.asked()[0].icon, PromptIcon::Question);
        EXPECT_EQ(b.prompter.asked()[0].buttons, PromptButtons::YesNo);
        if (answer == PromptAnswer::Yes) {
            EXPECT_EQ(GroupNames(b.groups), (std::vector<std::string>{"mixed", "empty"}));
            EXPECT_FALSE(buttons_after);
            // Nothing of the deleted group's tree went into another group.
            EXPECT_EQ(GroupNamed(b.groups, "empty")->get_members().get_share_count(), 0);
            EXPECT_EQ(GroupNamed(b.groups, "mixed")->get_members().get_share_count(), 4);
        } else {
            EXPECT_EQ(GroupNames(b.groups), (std::vector<std::string>{"board", "mixed", "empty"}));
            EXPECT_TRUE(buttons_after);
            EXPECT_EQ(EntriesOf(GroupNamed(b.groups, "board")->get_members()),
                      (Entries{{"bob", kManagerWord}, {"carol", kReaderWord}}));
        }
    }
}

TEST(ShareGroupsDlg, ClosingCommitsOnlyTheSelectedGroupAndAsksOnlyAfterChanges)
{
    {
        SCOPED_TRACE("OK after the group lost the selection");
        GroupsBench b;
        bool tree_enabled = true;
        EXPECT_EQ(b.Open([&](CShareGroupsDlg& dialog) {
            SelectGroup(dialog, "board");
            SetLevel(dialog, "bob", users_tree::kCommandManager);
            // Clearing the selection is a loss of it too: board keeps its edit and the tree is
            // disabled. OK then finds no selected group, and the edit must still be there.
            dialog.GroupsList().clearSelection();
            tree_enabled = dialog.Tree().isEnabled();
        }),
                  kIdOk);
        EXPECT_FALSE(tree_enabled);
        EXPECT_EQ(EntriesOf(GroupNamed(b.groups, "board")->get_members()),
                  (Entries{{"bob", kManagerWord}, {"carol", kReaderWord}}));
        EXPECT_TRUE(b.prompter.asked().empty());
    }
    {
        SCOPED_TRACE("Cancel without changes");
        GroupsBench b;
        EXPECT_EQ(
            b.Open([](CShareGroupsDlg& dialog) { SelectGroup(dialog, "board"); }, QStringLiteral("Cancel")),
            kIdCancel);
        EXPECT_TRUE(b.prompter.asked().empty());
    }
    {
        SCOPED_TRACE("Cancel after a change: No stays, Yes goes");
        GroupsBench b;
        // The first answer meets the Cancel clicked in the action, the second the Cancel pressed
        // by the script.
        b.prompter.Answer(PromptAnswer::No).Answer(PromptAnswer::Yes);
        bool stayed = false;
        EXPECT_EQ(b.Open(
                      [&](CShareGroupsDlg& dialog) {
                          SelectGroup(dialog, "board");
                          Click(dialog, users::kIdGroupPrivate);
                          Click(dialog, kIdCancel);
                          stayed = dialog.isVisible();
                      },
                      QStringLiteral("Cancel")),
                  kIdCancel);
        EXPECT_TRUE(stayed);
        ASSERT_EQ(b.prompter.asked().size(), 2u);
        EXPECT_EQ(b.prompter.asked()[0].text, "Are you sure you want to discard your changes?");
    }
}

// Exports to and imports from one file, without the file dialog.
class FileGroupsDlg : public CShareGroupsDlg
{
public:
    FileGroupsDlg(GroupsBench& b, std::string path)
        : CShareGroupsDlg(QStringLiteral("office"), b.users, b.groups, QStringLiteral("alice"), b.session,
                          nullptr),
          path_(std::move(path))
    {}

protected:
    // Keeps the ports of the base class and replaces only the choice of the file, so the rest of
    // export and import runs as in the dialog. The lambda holds this, so the ports must not
    // outlive the dialog.
    UsersExportPorts ExportPorts() override
    {
        UsersExportPorts ports = CShareGroupsDlg::ExportPorts();
        ports.choose_file = [this](QString& chosen, const QString&, bool) {
            chosen = QString::fromStdString(path_);
            return true;
        };
        return ports;
    }

private:
    std::string path_;
};

// The blocks depend on each other: the first writes the file that the second reads, so their order
// matters and the folder has to outlive both.
TEST(ShareGroupsDlg, ExportAndImportTakeOverTheSelectedGroupsEditsFirst)
{
    TempDir folder;
    const std::string path = (folder.path() / "office share groups.dat").string();
    {
        SCOPED_TRACE("export with board selected and changed");
        GroupsBench b;
        b.prompter.Answer(PromptAnswer::Ok).Answer(PromptAnswer::Yes); // the report, discarding
        b.modal.Expect()
            .Run([](QWidget* window) {
                auto& dialog = *static_cast<CShareGroupsDlg*>(window);
                SelectGroup(dialog, "board");
                // bob's new level is only in the tree when Export is clicked. That the file has
                // him as manager shows in the second block.
                SetLevel(dialog, "bob", users_tree::kCommandManager);
                Click(dialog, users::kIdGroupsExport);
            })
            .Press("Cancel");
        FileGroupsDlg dialog(b, path);
        EXPECT_EQ(dialog.DoModal(), kIdCancel);
        ASSERT_EQ(b.prompter.asked().size(), 2u);
        EXPECT_TRUE(b.prompter.asked()[0].text.startsWith("Share groups exported to "));
    }
    {
        SCOPED_TRACE("import into an office without board, mixed selected and changed");
        GroupsBench b;
        b.groups.remove_share_group(0);
        b.prompter.Answer(PromptAnswer::Ok); // the report
        int rows_after = 0;
        bool selection_after = true;
        b.modal.Expect()
            .Run([&](QWidget* window) {
                auto& dialog = *static_cast<CShareGroupsDlg*>(window);
                SelectGroup(dialog, "mixed");
                // Another edit that is still in the tree when the import starts. carol must be an
                // author afterwards, not the reader she was before.
                SetLevel(dialog, "carol", users_tree::kCommandAuthor);
                Click(dialog, users::kIdGroupsImport);
                rows_after = dialog.GroupsList().topLevelItemCount();
                selection_after = FindControl(window, users::kIdGroupEdit)->isEnabled();
            })
            .Press("OK");
        FileGroupsDlg dialog(b, path);
        EXPECT_EQ(dialog.DoModal(), kIdOk);
        EXPECT_EQ(rows_after, 3);
        EXPECT_FALSE(selection_after);
        // board comes in behind the groups that were already there.
        EXPECT_EQ(GroupNames(b.groups), (std::vector<std::string>{"mixed", "empty", "board"}));
        EXPECT_EQ(EntriesOf(GroupNamed(b.groups, "board")->get_members()),
                  (Entries{{"bob", kManagerWord}, {"carol", kReaderWord}}));
        std::int32_t carol = 0;
        EXPECT_TRUE(GroupNamed(b.groups, "mixed")->get_members().get_permissions("carol", carol));
        EXPECT_EQ(carol, kAuthorWord);
    }
}

TEST(ShareGroupsDetailsDlg, RefusesAnEmptyTakenOrControlCharacterNameWithABalloon)
{
    // Stores the hint instead of showing a balloon, so the test can compare its text. It stays
    // empty when the name is accepted.
    class RecordingPrompt : public users::CShareGroupsDetailsDlg
    {
    public:
        using CShareGroupsDetailsDlg::CShareGroupsDetailsDlg;
        QString hint;

    protected:
        void ShowFieldHint(QLineEdit*, const QString& title, const QString& text) override
        {
            hint = title + " / " + text;
        }
    };
    // The comparison is exact: Board and board with a trailing blank are free, and the blank is
    // kept in the name.
    const std::set<std::string> taken{"board", "mixed"};
    const struct
    {
        // The last row ends in the UTF-8 bytes of U+0085, a control character above the ASCII
        // range. A check for codes below 32 alone would let it pass.
        const char* typed;
        const char* hint; // null: accepted
    } cases[] = {
        {"", "Invalid Share Group Name / Share group names cannot be empty"},
        {"board", "Invalid Share Group Name / This share group names is already in use"},
        {"Board", nullptr},
        {"board ", nullptr},
        {"line\nbreak", "Invalid Share Group Name / Share group names cannot contain control characters"},
        {"c1\xc2\x85", "Invalid Share Group Name / Share group names cannot contain control characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        PopupRegistry registry;
        ScopedPopupRegistry installed{registry};
        ModalScript modal;
        auto& step = modal.Expect(kNamePrompt).Type(QString(), QString::fromUtf8(c.typed)).Press("OK");
        // A refused name keeps the prompt open, and only this Cancel lets DoModal return.
        if (c.hint != nullptr)
            step.Press("Cancel");
        RecordingPrompt prompt(QStringLiteral("old"), taken, nullptr);
        const int result = prompt.DoModal();
        if (c.hint != nullptr) {
            EXPECT_EQ(result, kIdCancel);
            EXPECT_EQ(prompt.hint, QString::fromLatin1(c.hint));
        } else {
            EXPECT_EQ(result, kIdOk);
            EXPECT_EQ(prompt.GetName(), QString::fromUtf8(c.typed));
            EXPECT_TRUE(prompt.hint.isEmpty());
        }
    }
}

} // namespace share_groups_dlg_test
} // namespace vc::test
