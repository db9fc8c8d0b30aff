// The share page and its editor: the groups and the folder's users added
// through their confirmation, the view boxes, the trust shown, and Finish
// with the key signing it may need.
#include "create_wiz_bench.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/users_tree/users_tree_ctrl.h"
#include "ui/documents/create_wizard/create_wiz_dlg.h"
#include "ui/documents/create_wizard/create_wiz_page_share.h"
#include "ui/documents/sharing/share_list_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

namespace vc::test::create_wiz_share_test {
namespace {

using create_wiz_bench::CreateWizBench;
using Entries = std::vector<std::pair<std::string, std::int32_t>>;

CCreateWizDlg& Wizard(QWidget* modal)
{
    return *static_cast<CCreateWizDlg*>(modal);
}

// The editor belongs to the share page, so the reference is good only while the wizard is open.
ShareListEditor& Editor(QWidget* modal)
{
    return Wizard(modal).SharePage()->Editor();
}

// Reads what the editor's tree holds at this moment. The settings do not have it yet, as they
// receive the list at Finish, and the tests that use this one cancel.
Entries TreeEntries(QWidget* modal)
{
    vellumcrest_object_share_list list;
    Editor(modal).GetShareList(list);
    return EntriesOf(list);
}

// Opens the new-folder wizard's share page (the folder is "Projects\Beta"),
// runs the action there and cancels.
void OnSharePage(CreateWizBench& bench, const std::function<void(QWidget*)>& action)
{
    // Goes behind the answers the caller queued, so a message raised by the action is answered
    // first and this Yes is left for Cancel.
    bench.office.prompter.Answer(PromptAnswer::Yes);
    bench.office.modal.Expect()
        .Run([](QWidget* modal) {
            // The folder page must accept a path before Next leads on, so the bench has to be in
            // the new-folder mode. The path also matters later, as the editor looks up the
            // folder's users by it.
            qobject_cast<QLineEdit*>(FindControl(modal, 1170))->setText(QStringLiteral("Projects\\Beta"));
            Wizard(modal).PressNext();
        })
        .Run(action)
        .Press(QStringLiteral("Cancel"));
    CCreateWizDlg wizard(bench.info);
    wizard.DoModal();
    EXPECT_TRUE(bench.office.modal.finished());
}

TEST(CreateWizPageShare, FlatListNeedsSectionsAndTheGroupsNeedTheirRecord)
{
    // The two conditions are independent: without sections only the flat list is disabled, and
    // without a valid group record only the groups are missing.
    const struct
    {
        const char* what;
        bool sections;
        bool groups_valid;
        bool flat_enabled;
        int group_count;
    } cases[] = {
        {"sections and groups", true, true, true, 3},
        {"no sections", false, true, false, 3},
        {"groups the server has not sent", true, false, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CreateWizBench bench(kCreateWizNewFolder);
        // Taking away bob's section alone is enough to disable the flat list.
        if (!c.sections)
            bench.office.users.lookup("bob")->set_section_path({});
        bench.office.groups.set_valid(c.groups_valid);
        OnSharePage(bench, [&](QWidget* modal) {
            EXPECT_EQ(Wizard(modal).GetActiveIndex(), 1);
            EXPECT_EQ(FindControl(modal, kIdShareEditorFlatList)->isEnabled(), c.flat_enabled);
            auto* groups = qobject_cast<QComboBox*>(FindControl(modal, kIdShareEditorGroups));
            EXPECT_EQ(groups->count(), c.group_count);
            // No group has been chosen yet, so there is nothing to confirm.
            EXPECT_FALSE(FindControl(modal, kIdShareEditorGroupConfirm)->isEnabled());
            // A new folder's share list has no permissions to set.
            EXPECT_FALSE(FindControl(modal, kIdShareEditorPermission)->isVisibleTo(modal));
            EXPECT_EQ(qobject_cast<QLabel*>(FindControl(modal, kIdShareEditorFolderPath))->text(),
                      QStringLiteral("Projects\\Beta"));
        });
    }
}

TEST(CreateWizPageShare, AConfirmedGroupMergesIntoTheListAndKeepsTheCurrentUser)
{
    CreateWizBench bench(kCreateWizNewFolder);
    // Scripts the outcome of the confirmation the button will open; OK accepts the group's users
    // as offered.
    bench.services.accounts.Then(vc::shell::kResultOk);
    Entries after;
    OnSharePage(bench, [&](QWidget* modal) {
        // Ticked first so that the checks below mean something: after the confirmation both the
        // box and the tree must have gone back to showing everyone.
        qobject_cast<QCheckBox*>(FindControl(modal, kIdShareEditorSharesOnly))->setChecked(true);
        auto* groups = qobject_cast<QComboBox*>(FindControl(modal, kIdShareEditorGroups));
        // The group has to be chosen before the button is clicked, because the button starts
        // disabled and click() does nothing on a disabled button.
        groups->setCurrentIndex(groups->findText(QStringLiteral("board")));
        qobject_cast<QPushButton*>(FindControl(modal, kIdShareEditorGroupConfirm))->click();
        after = TreeEntries(modal);
        EXPECT_FALSE(qobject_cast<QCheckBox*>(FindControl(modal, kIdShareEditorSharesOnly))->isChecked());
        EXPECT_FALSE(Editor(modal).Tree().IsOnlySharesShown());
    });
    EXPECT_EQ(bench.services.accounts.calls(), std::vector<std::string>{"ConfirmShareGroup"});
    EXPECT_EQ(after, (Entries{{"alice", 4095}, {"bob", kAuthorWord}, {"carol", kReaderWord}}));
}

TEST(CreateWizPageShare, TheFoldersUsersAreConfirmedWithoutTheCurrentUser)
{
    // In the last row the folder lists alice with 1 and bob as a reader. Only bob is offered, and
    // alice keeps her 4095 instead of dropping to the folder's value. Where nobody but alice is
    // left, a message takes the place of the confirmation.
    const struct
    {
        const char* what;
        Entries folder_users;
        bool asks_no_users;
        Entries offered;
        Entries after;
    } cases[] = {
        {"only the current user", {{"alice", 4095}}, true, {}, {{"alice", 4095}}},
        {"an empty folder", {}, true, {}, {{"alice", 4095}}},
        {"bob too",
         {{"alice", 1}, {"bob", kReaderWord}},
         false,
         {{"bob", kReaderWord}},
         {{"alice", 4095}, {"bob", kReaderWord}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CreateWizBench bench(kCreateWizNewFolder);
        bench.services.folder_users[QStringLiteral("Projects\\Beta")] = ShareListOf(c.folder_users);
        // Each row prepares exactly one outcome, either for the message or for the confirmation,
        // matching the path it is meant to take.
        if (c.asks_no_users)
            bench.office.prompter.Answer(PromptAnswer::Ok);
        else
            bench.services.accounts.Then(vc::shell::kResultOk);
        Entries after;
        OnSharePage(bench, [&](QWidget* modal) {
            qobject_cast<QPushButton*>(FindControl(modal, kIdShareEditorFolderConfirm))->click();
            after = TreeEntries(modal);
        });
        EXPECT_EQ(after, c.after);
        const auto& asked = bench.office.prompter.asked();
        if (c.asks_no_users) {
            // The first prompt is the message about missing users, the second the question at
            // Cancel.
            ASSERT_EQ(asked.size(), 2u);
            EXPECT_EQ(asked[0].text, QStringLiteral("There are no users to add."));
            EXPECT_EQ(asked[0].icon, PromptIcon::Information);
            EXPECT_TRUE(bench.services.accounts.offered_lists.empty());
        } else {
            ASSERT_EQ(bench.services.accounts.offered_lists.size(), 1u);
            EXPECT_EQ(bench.services.accounts.offered_lists[0], c.offered);
        }
    }
}

TEST(CreateWizPageShare, TheTrustShownIsTheWeakestOfTheChosenUsers)
{
    // Each row adds one user to the row before, and the image index rises from 0 to 3 to 4 as
    // trust falls. One weaker user is enough to lower the whole list, however well the others are
    // trusted.
    const struct
    {
        Entries chosen;
        int image;
        const char* text;
    } cases[] = {
        {{{"alice", 4095}}, 0, "Fully trusted"},
        {{{"alice", 4095}, {"judy", kReaderWord}}, 3, "Indirectly trusted"},
        {{{"alice", 4095}, {"judy", kReaderWord}, {"carol", kReaderWord}}, 4, "Untrusted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CreateWizBench bench(kCreateWizNewFolder);
        // The list is set before the wizard is built, so the trust must be right when the page is
        // first shown, without any change made in the tree.
        bench.settings.share_list = ShareListOf(c.chosen);
        OnSharePage(bench, [&](QWidget* modal) {
            EXPECT_EQ(FindControl(modal, kIdShareEditorTrustIcon)->property("imageIndex").toInt(), c.image);
            EXPECT_EQ(qobject_cast<QLabel*>(FindControl(modal, kIdShareEditorTrustText))->text(),
                      QString::fromLatin1(c.text));
        });
    }
}

TEST(CreateWizPageShare, TheViewBoxesSwitchTheTreeAndReportHowLongItTook)
{
    CreateWizBench bench(kCreateWizNewFolder);
    OnSharePage(bench, [&](QWidget* modal) {
        // The boxes are switched three times, and each switch must report one line: flat on,
        // shares only on, flat off. Shares only is still on during the last switch, which is
        // reported as "Flat->tree" all the same.
        qobject_cast<QCheckBox*>(FindControl(modal, kIdShareEditorFlatList))->setChecked(true);
        EXPECT_TRUE(Editor(modal).Tree().IsFlat());
        qobject_cast<QCheckBox*>(FindControl(modal, kIdShareEditorSharesOnly))->setChecked(true);
        EXPECT_TRUE(Editor(modal).Tree().IsOnlySharesShown());
        qobject_cast<QCheckBox*>(FindControl(modal, kIdShareEditorFlatList))->setChecked(false);
    });
    const auto& lines = bench.office.session.debug_messages;
    // The loop below picks its prefix by the line's index, so more than three lines would read
    // past the array.
    ASSERT_EQ(lines.size(), 3u);
    const char* const prefixes[] = {"Tree->flat", "All->shares", "Flat->tree"};
    // The time varies from run to run, so the pattern accepts any digits but is anchored at both
    // ends. The prefix is escaped to be matched literally.
    for (std::size_t index = 0; index < lines.size(); ++index)
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^%1 flip = \\d+ms$")
                                   .arg(QRegularExpression::escape(QString::fromLatin1(prefixes[index]))))
                .match(lines[index])
                .hasMatch())
            << lines[index].toStdString();
}

TEST(CreateWizPageShare, FinishWithAnUntrustedUserNeedsTheKeysSigned)
{
    // Carol is untrusted, so every Finish asks for her key to be signed. A cancelled signing
    // leaves the wizard open, and a second Finish may still succeed. The killed row ends with an
    // empty list and the cancelled one with none, which is why 0 and -1 are kept apart.
    const struct
    {
        const char* what;
        std::vector<int> signing_results;
        bool finished;
        int signatures; // -1: no list
    } cases[] = {
        {"signed", {vc::shell::kResultOk}, true, 1},
        {"cancelled, then signed", {vc::shell::kResultCancel, vc::shell::kResultOk}, true, 1},
        // The session ended under it: the caller drops everything anyway.
        {"killed", {kKilledResult}, false, 0},
        {"cancelled", {vc::shell::kResultCancel}, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CreateWizBench bench(kCreateWizNewDocument);
        bench.settings.name = "memo.txt";
        bench.settings.share_list = ShareListOf({{"alice", 4095}, {"carol", kAuthorWord}});
        for (const int result : c.signing_results)
            bench.services.security.Then(result);
        std::vector<int> pages;
        auto& step = bench.office.modal.Expect().Press(QStringLiteral("Next >"));
        // One Finish is pressed for each prepared signing result, so the number of signing calls
        // must equal the number of results.
        for (std::size_t index = 0; index < c.signing_results.size(); ++index)
            step.Press(QStringLiteral("Finish")).Run([&](QWidget* modal) {
                pages.push_back(Wizard(modal).GetActiveIndex());
            });
        // After a refused Finish the wizard is still open, so the script has to leave through
        // Cancel and its question, or DoModal would not return.
        if (!c.finished) {
            bench.office.prompter.Answer(PromptAnswer::Yes);
            step.Press(QStringLiteral("Cancel"));
        }
        CCreateWizDlg wizard(bench.info);
        EXPECT_EQ(wizard.DoModal(), c.finished ? kIdWizFinish : kIdCancel);
        EXPECT_EQ(bench.services.security.calls().size(), c.signing_results.size());
        EXPECT_TRUE(bench.services.security.on_demand_removal_allowed);
        EXPECT_EQ(bench.info.key_signatures != nullptr, c.signatures >= 0);
        // The pointer is tested again because a failed EXPECT_EQ does not stop the row, and a null
        // list must not be followed.
        if (bench.info.key_signatures != nullptr && c.signatures >= 0) {
            EXPECT_EQ(bench.info.key_signatures->size(), static_cast<std::size_t>(c.signatures));
        }
        // Every refused Finish left the share page open.
        for (const int page : pages)
            EXPECT_EQ(page, 1);
    }
}

TEST(CreateWizPageShare, FinishStoresTheTreesShareList)
{
    CreateWizBench bench(kCreateWizImportFiles);
    bench.files.append(bench.Root() + QStringLiteral("/a.txt"));
    bench.settings.name = "a.txt";
    bench.office.modal.Expect()
        .Press(QStringLiteral("Next >"))
        .Run([](QWidget* modal) {
            // The list given here names bob alone, yet alice is stored with her 4095 as well: the
            // current user cannot be dropped from the list. Bob needs no signing, so the security
            // calls stay empty and no signature list is made.
            Editor(modal).Tree().SetShareList(ShareListOf({{"bob", kAuthorWord}}), true);
        })
        .Press(QStringLiteral("Finish"));
    CCreateWizDlg wizard(bench.info);
    EXPECT_EQ(wizard.DoModal(), kIdWizFinish);
    EXPECT_EQ(EntriesOf(bench.settings.share_list), (Entries{{"alice", 4095}, {"bob", kAuthorWord}}));
    EXPECT_TRUE(bench.services.security.calls().empty());
    EXPECT_EQ(bench.info.key_signatures, nullptr);
}

} // namespace
} // namespace vc::test::create_wiz_share_test
