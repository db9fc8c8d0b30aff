// The share-list selection dialog: the minimum at OK, the trust display,
// Confirm and Add, the restricted snapshot, and the two view boxes.
#include "share_list_bench.h"

#include "ui/components/users_tree/users_tree_ctrl.h"
#include "ui/users/qt_account_dialogs.h"
#include "ui/users/share_lists/share_list_controls.h"
#include "ui/users/share_lists/share_list_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace vc::test {
namespace {

using vc::users::CShareListDlg;

// These tests open the selection dialog on a caller's share list and follow that list through it:
// OK writes the tree's choice back, Cancel leaves the list as it was. Some go through
// QtAccountDialogs, others build CShareListDlg themselves to set the selectable names or reach the
// tree. Windows and prompts are scripted before the dialog opens, and state that exists only while
// it is open is read inside Run. The bench supplies seven users and three groups.
const QString kCaption = QStringLiteral("Select Users for Chat");

// Unchecked cast, valid only for the widget handed to a Run step under kCaption, which is the
// dialog itself.
CShareListDlg& Dialog(QWidget* modal)
{
    return *static_cast<CShareListDlg*>(modal);
}

// Each case presses OK once. A refused OK leaves the dialog open, so those cases need a Cancel as
// well, and the caller's list must then be unchanged. Minimums of -1 and 0 both accept an empty
// choice.
TEST(ShareListDlg, OkRefusesFewerUsersThanTheMinimum)
{
    const struct
    {
        int minimum;
        std::vector<std::pair<std::string, std::int32_t>> chosen;
        const char* refusal; // null: accepted at once
        // Such a case brings one extra prompt ahead of the refusal. With bob and dave chosen, dave
        // does not count, so one user is left against a minimum of two.
        bool names_a_disabled_member = false;
    } cases[] = {
        {2, {{"bob", kReaderWord}}, "You must select at least 2 users."},
        {1, {}, "You must select at least one user."},
        // The tree leaves dave out; Cancel after the refusal keeps him.
        {2, {{"bob", kReaderWord}, {"dave", kAuthorWord}}, "You must select at least 2 users.", true},
        {-1, {}, nullptr},
        {0, {}, nullptr},
        {2, {{"bob", kReaderWord}, {"carol", kAuthorWord}}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minimum);
        ShareListBench b;
        vellumcrest_object_share_list list = ShareListOf(c.chosen);
        // Kept as a reference so that the Cancel press can be added to the same window's script
        // further down.
        auto& step = b.modal.Expect(kCaption).Press(QStringLiteral("OK"));
        // Answers are queued in the order the prompts appear, with the one about the disabled
        // member first.
        if (c.names_a_disabled_member)
            b.prompter.Answer(PromptAnswer::Ok);
        if (c.refusal != nullptr) {
            b.prompter.Answer(PromptAnswer::Ok);
            step.Press(QStringLiteral("Cancel"));
        }
        vc::users::QtAccountDialogs dialogs(b.session);
        const int result =
            dialogs.ShareList(kCaption, QStringLiteral("Select the users for this chat:"), list, b.users,
                              b.groups, nullptr, c.minimum, QStringLiteral("alice"));
        EXPECT_TRUE(b.modal.finished());
        if (c.refusal != nullptr) {
            EXPECT_EQ(result, kIdCancel);
            ASSERT_EQ(b.prompter.asked().size(), c.names_a_disabled_member ? 2u : 1u);
            // The refusal is the last prompt, whether or not another came before it.
            EXPECT_EQ(b.prompter.asked().back().text, QString::fromLatin1(c.refusal));
            // Cancel hands the caller's list back as it came.
            EXPECT_EQ(EntriesOf(list), c.chosen);
        } else {
            EXPECT_EQ(result, kIdOk);
            EXPECT_TRUE(b.prompter.asked().empty());
            // An accepted OK must not lose or alter entries: the same names and words come back in
            // the same order.
            EXPECT_EQ(EntriesOf(list), c.chosen);
        }
    }
}

// One weaker user is enough to lower the text: bob is fully trusted, but adding judy gives
// "Indirectly trusted" and adding carol "Untrusted". With nobody chosen there is nothing to lower
// it, so it stays at "Fully trusted".
TEST(ShareListDlg, TheTrustDisplayShowsTheWeakestTrustOfTheChosenUsers)
{
    const struct
    {
        const char* what;
        std::vector<std::pair<std::string, std::int32_t>> chosen;
        const char* text;
    } cases[] = {
        {"nobody", {}, "Fully trusted"},
        {"a fully trusted user", {{"bob", kReaderWord}}, "Fully trusted"},
        {"an indirectly trusted one too",
         {{"bob", kReaderWord}, {"judy", kAuthorWord}},
         "Indirectly trusted"},
        {"an untrusted one among them", {{"bob", kReaderWord}, {"carol", kAuthorWord}}, "Untrusted"},
        // A name the snapshot lacks is not among the tree's users.
        {"a name the office does not know", {{"bob", kReaderWord}, {"zed", kAuthorWord}}, "Fully trusted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ShareListBench b;
        vellumcrest_object_share_list list = ShareListOf(c.chosen);
        QString text;
        // The label is read before Cancel, since it belongs to the open dialog.
        b.modal.Expect(kCaption)
            .Run([&](QWidget* dialog) { text = LabelText(dialog, vc::users::kIdShareTrustText); })
            .Press(QStringLiteral("Cancel"));
        CShareListDlg dialog(nullptr, kCaption, QString(), list, b.users, b.groups, b.session, nullptr, -1,
                             QStringLiteral("alice"));
        dialog.DoModal();
        EXPECT_EQ(text, QString::fromLatin1(c.text));
    }
}

// Choosing "board" and confirming it adds bob and carol with the words the group gives them, while
// alice, already in the list, keeps hers. The words reach the caller's list at the OK of the outer
// dialog.
TEST(ShareListDlg, ConfirmAndAddPutsTheGroupsConfirmedMembersIntoTheTree)
{
    ShareListBench b;
    vellumcrest_object_share_list list = ShareListOf({{"alice", kManagerWord}});
    // Both flags start at the value that fails the test, in case Run is never reached.
    bool enabled_before_choice = true;
    bool selected_only_after = true;
    b.modal.Expect(kCaption)
        .Run([&](QWidget* dialog) {
            auto* groups = qobject_cast<QComboBox*>(FindControl(dialog, vc::users::kIdShareGroupsBox));
            auto* confirm = static_cast<QPushButton*>(FindControl(dialog, vc::users::kIdConfirmAndAdd));
            EXPECT_EQ(groups->count(), 3);
            // No group is chosen at first, which is why Confirm and Add starts out disabled.
            EXPECT_EQ(groups->currentIndex(), -1);
            enabled_before_choice = confirm->isEnabled();
            // Ticked beforehand so that the test can see Confirm and Add switch the filter off
            // again.
            qobject_cast<QCheckBox*>(FindControl(dialog, vc::users::kIdShowSelectedOnly))->setChecked(true);
            groups->setCurrentIndex(groups->findText(QStringLiteral("board")));
            // Opens the group's confirmation dialog, which the second Expect answers with OK; the
            // state read next is the one after the members were added.
            confirm->click();
            // True if either the box or the tree still filters, so the two must have been reset
            // together.
            selected_only_after =
                qobject_cast<QCheckBox*>(FindControl(dialog, vc::users::kIdShowSelectedOnly))->isChecked() ||
                Dialog(dialog).Tree().IsOnlySharesShown();
        })
        .Press(QStringLiteral("OK"));
    b.modal.Expect(QStringLiteral("Add Share Group Users - board")).Press(QStringLiteral("OK"));
    CShareListDlg dialog(nullptr, kCaption, QString(), list, b.users, b.groups, b.session, nullptr, -1,
                         QStringLiteral("alice"));
    EXPECT_EQ(dialog.DoModal(), kIdOk);
    EXPECT_TRUE(b.modal.finished());
    EXPECT_FALSE(enabled_before_choice);
    EXPECT_FALSE(selected_only_after);
    const std::vector<std::pair<std::string, std::int32_t>> expected = {
        {"alice", kManagerWord}, {"bob", kAuthorWord}, {"carol", kReaderWord}};
    EXPECT_EQ(EntriesOf(list), expected);
}

// Of the three names, "nobody" matches no user, so the dialog works with two. Alice and judy exist
// in the office but must not appear in the tree.
TEST(ShareListDlg, SelectableNamesShowOnlyThoseUsersAndLeaveTheCallersRecords)
{
    ShareListBench b;
    // Held across the dialog's whole life to show later that the caller's record is still the same
    // object.
    const vellumcrest_user* bob = b.users.lookup("bob");
    const std::vector<std::string> names = {"bob", "carol", "nobody"};
    vellumcrest_object_share_list list;
    std::vector<bool> shown;
    b.modal.Expect(kCaption)
        .Run([&](QWidget* dialog) {
            const CUsersTreeCtrl& tree = Dialog(dialog).Tree();
            for (const char* name : {"alice", "bob", "carol", "judy"})
                shown.push_back(tree.FindUserItem(name) != nullptr);
            EXPECT_EQ(Dialog(dialog).UsersInUse().get_count(), 2);
        })
        .Press(QStringLiteral("OK"));
    {
        // The inner block destroys the dialog before the caller's users are checked, so its
        // clean-up is covered as well.
        CShareListDlg dialog(nullptr, kCaption, QString(), list, b.users, b.groups, b.session, &names, -1,
                             QStringLiteral("alice"));
        EXPECT_EQ(dialog.DoModal(), kIdOk);
    }
    EXPECT_EQ(shown, (std::vector<bool>{false, true, true, false}));
    // All seven office users remain, although the dialog was limited to two.
    ASSERT_EQ(b.users.get_count(), 7);
    EXPECT_EQ(b.users.lookup("bob"), bob);
    EXPECT_EQ(bob->get_full_name(), "bob full");
}

// Four box changes must give exactly four log messages, in the order flat on, shares on, shares
// off, flat off. Reordering the clicks means reordering the expected prefixes.
TEST(ShareListDlg, TheViewBoxesSwitchTheTreeAndLogTheFlip)
{
    ShareListBench b;
    vellumcrest_object_share_list list = ShareListOf({{"bob", kReaderWord}});
    b.modal.Expect(kCaption)
        .Run([&](QWidget* dialog) {
            auto* flat = qobject_cast<QCheckBox*>(FindControl(dialog, vc::users::kIdShowFlatList));
            auto* shares = qobject_cast<QCheckBox*>(FindControl(dialog, vc::users::kIdShowSelectedOnly));
            EXPECT_TRUE(flat->isEnabled());
            flat->setChecked(true);
            EXPECT_TRUE(Dialog(dialog).Tree().IsFlat());
            shares->setChecked(true);
            EXPECT_TRUE(Dialog(dialog).Tree().IsOnlySharesShown());
            shares->setChecked(false);
            flat->setChecked(false);
            EXPECT_FALSE(Dialog(dialog).Tree().IsFlat());
        })
        .Press(QStringLiteral("Cancel"));
    CShareListDlg dialog(nullptr, kCaption, QString(), list, b.users, b.groups, b.session, nullptr, -1,
                         QStringLiteral("alice"));
    dialog.DoModal();
    // Also shows that opening the dialog logs nothing of its own; the loop below relies on there
    // being four entries.
    ASSERT_EQ(b.session.debug_messages.size(), 4u);
    const char* flips[] = {
        "Tree->flat flip = ", "All->shares flip = ", "Shares->all flip = ", "Flat->tree flip = "};
    for (std::size_t i = 0; i < 4; ++i) {
        // Only the start and the "ms" ending are compared, as the figure between them may differ
        // from run to run.
        EXPECT_TRUE(b.session.debug_messages[i].startsWith(QString::fromLatin1(flips[i])))
            << b.session.debug_messages[i].toStdString();
        EXPECT_TRUE(b.session.debug_messages[i].endsWith(QStringLiteral("ms")));
    }
}

} // namespace
} // namespace vc::test
