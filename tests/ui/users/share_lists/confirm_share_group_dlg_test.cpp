// The share-group confirmation dialog: which members it lists, the check of
// every ticked member at OK, the permission of a row, and Verify.
#include "share_list_bench.h"

#include "ui/components/listview/sz_list_ctrl.h"
#include "ui/security/keys/fingerprint_ids.h"
#include "ui/users/qt_account_dialogs.h"
#include "ui/users/share_lists/confirm_share_group_dlg.h"
#include "ui/users/share_lists/share_list_controls.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

namespace vc::test {
namespace {

using vc::users::CConfirmShareGroupDlg;

// A test that opens a window first queues a script: Expect names the window title, Run works on
// the open window's controls, and Press ends it. DoModal or QtAccountDialogs then plays that
// script, so whatever Run learns goes into local variables that are checked after the call
// returns. The helpers below read the member rows as plain text and turn a group name into the
// index the dialog takes. A new ShareListBench per test, or per case, keeps changes to policy,
// groups and engine answers from reaching the next one.
const QString kRefusedFrank = QStringLiteral("The following user is disabled or does not have sufficied "
                                             "keys\nand so cannot be added to the share list:\n\n"
                                             "frank");

// Neither the lookup nor the cast is checked, so the widget must be a confirmation dialog that has
// the members control.
CszListCtrl& Members(QWidget* dialog)
{
    return *static_cast<CszListCtrl*>(FindControl(dialog, vc::users::kIdConfirmMembersList));
}

// Gives null for a name that is not listed; the tests dereference the result directly, so they ask
// for members they know passed the filter.
QTreeWidgetItem* Row(QWidget* dialog, const QString& name)
{
    CszListCtrl& list = Members(dialog);
    for (int index = 0; index < list.topLevelItemCount(); ++index)
        if (list.topLevelItem(index)->text(0) == name)
            return list.topLevelItem(index);
    return nullptr;
}

// Copies the rows into strings while the dialog is open, so the result can still be compared once
// the controls are gone. List order is kept, which makes the expected vectors depend on it.
std::vector<QStringList> Rows(QWidget* dialog)
{
    std::vector<QStringList> rows;
    CszListCtrl& list = Members(dialog);
    for (int index = 0; index < list.topLevelItemCount(); ++index) {
        const QTreeWidgetItem* row = list.topLevelItem(index);
        // The tick becomes a fourth column; a partly checked row would also read as "unticked".
        rows.push_back(
            {row->text(0), row->text(1), row->text(2),
             row->checkState(0) == Qt::Checked ? QStringLiteral("ticked") : QStringLiteral("unticked")});
    }
    return rows;
}

// Returns -1 for an unknown name, which is also one of the indexes the dialog has to turn down.
int GroupIndex(const ShareListBench& b, const std::string& name)
{
    for (int index = 0; index < b.groups.get_share_group_count(); ++index)
        if (b.groups.get_share_groups()[static_cast<std::size_t>(index)]->get_name() == name)
            return index;
    return -1;
}

TEST(ConfirmShareGroupDlg, ListsOnlyMembersThatMayJoinTicked)
{
    ShareListBench b;
    std::vector<QStringList> rows;
    // Starts as the failing value, so a Run step that never happened cannot pass for a visible
    // button.
    bool verify_visible = false;
    b.modal.Expect(QStringLiteral("Add Share Group Users - mixed"))
        .Run([&](QWidget* dialog) {
            rows = Rows(dialog);
            verify_visible = FindControl(dialog, vc::users::kIdConfirmVerify)->isVisible();
        })
        .Press(QStringLiteral("Cancel"));
    CConfirmShareGroupDlg dialog(b.groups, GroupIndex(b, "mixed"), b.users, b.session, nullptr);
    EXPECT_EQ(dialog.DoModal(), kIdCancel);
    EXPECT_TRUE(b.modal.finished());
    // frank's key is old, but the policy lets keys live for ever; judy's
    // word is none of the levels and shows as the users tree shows it.
    const std::vector<QStringList> expected = {
        {"bob", "bob full", "Manager", "ticked"},
        {"carol", "carol full", "Reader", "ticked"},
        {"frank", "frank full", "Author", "ticked"},
        {"judy", "judy full", CUsersTreeCtrl::LevelText(kOddWord), "ticked"},
    };
    EXPECT_EQ(rows, expected);
    EXPECT_TRUE(verify_visible);
}

// All three members drop out for different reasons: dave is disabled, erin has no key and zed is
// not in the office. The empty list can still be confirmed with OK.
TEST(ConfirmShareGroupDlg, AGroupOfDisabledKeylessAndUnknownMembersConfirmsAnEmptyList)
{
    ShareListBench b;
    // Filled beforehand, so the count of 0 at the end shows that OK replaced the list and did not
    // just leave it alone.
    vellumcrest_object_share_list confirmed = ShareListOf({{"bob", kReaderWord}});
    b.modal.Expect(QStringLiteral("Add Share Group Users - ghosts"))
        .Run([&](QWidget* dialog) { EXPECT_EQ(Members(dialog).topLevelItemCount(), 0); })
        .Press(QStringLiteral("OK"));
    vc::users::QtAccountDialogs dialogs(b.session);
    EXPECT_EQ(dialogs.ConfirmShareGroup(b.groups, GroupIndex(b, "ghosts"), b.users, confirmed), kIdOk);
    EXPECT_TRUE(b.modal.finished());
    EXPECT_EQ(confirmed.get_entry_count(), 0);
}

// The first OK, clicked inside Run, is refused and leaves the dialog open with frank unticked; the
// second, from Press, goes through. Of the four members, carol is missing from the result because
// she was unticked by hand and frank because of the refusal, which leaves bob and judy.
TEST(ConfirmShareGroupDlg, AMemberWhoseKeyExpiredMeanwhileIsRefusedAndUnticked)
{
    ShareListBench b;
    // The answer has to be queued before the click, since the refusal prompt comes up while Run is
    // still working.
    b.prompter.Answer(PromptAnswer::Ok);
    std::vector<QStringList> after_refusal;
    b.modal.Expect(QStringLiteral("Add Share Group Users - mixed"))
        .Run([&](QWidget* dialog) {
            // Set after the rows were filled under a policy without expiry. Frank's key was moved
            // back 3 * 366 = 1098 days, well past 12 months, so he was listed at opening but fails
            // the check at OK.
            b.session.policy.KeyExpiryMonths = 12;
            Row(dialog, QStringLiteral("carol"))->setCheckState(0, Qt::Unchecked);
            static_cast<QPushButton*>(FindControl(dialog, kIdOk))->click();
            after_refusal = Rows(dialog);
        })
        .Press(QStringLiteral("OK"));
    CConfirmShareGroupDlg dialog(b.groups, GroupIndex(b, "mixed"), b.users, b.session, nullptr);
    EXPECT_EQ(dialog.DoModal(), kIdOk);
    EXPECT_TRUE(b.modal.finished());
    // One prompt in all: the second OK asks nothing more. The assertion also guards the index into
    // asked() below.
    ASSERT_EQ(b.prompter.asked().size(), 1u);
    EXPECT_EQ(b.prompter.asked()[0].text, kRefusedFrank);
    ASSERT_EQ(after_refusal.size(), 4u);
    EXPECT_EQ(after_refusal[2], (QStringList{"frank", "frank full", "Author", "unticked"}));
    // The odd word comes back as it was.
    const std::vector<std::pair<std::string, std::int32_t>> expected = {{"bob", kManagerWord},
                                                                        {"judy", kOddWord}};
    EXPECT_EQ(EntriesOf(dialog.GetConfirmedList()), expected);
}

// Carol goes from Reader to Manager, is unticked by Select None and ticked again. The confirmed
// word 4095 shows that the new level outlives the unticking, and bob's absence that Select None
// reached the other row.
TEST(ConfirmShareGroupDlg, ThePermissionMenuSetsTheSelectedRowsLevel)
{
    ShareListBench b;
    b.modal.Expect(QStringLiteral("Add Share Group Users - board"))
        .Run([&](QWidget* dialog) {
            auto* permission = FindControl(dialog, vc::users::kIdConfirmPermission);
            EXPECT_FALSE(permission->isEnabled());
            // Making a row current is what enables the permission button; a tick alone is not
            // tried here.
            Members(dialog).setCurrentItem(Row(dialog, QStringLiteral("carol")));
            EXPECT_TRUE(permission->isEnabled());
            // Calls the handler with the level's command directly, so no pop-up menu has to be
            // scripted.
            static_cast<CConfirmShareGroupDlg*>(dialog)->SetSelectedPermission(
                vc::users::kPermissionLevels[2].command);
            EXPECT_EQ(Row(dialog, QStringLiteral("carol"))->text(2), QStringLiteral("Manager"));
            // Select None, then the one row ticked again.
            static_cast<QPushButton*>(FindControl(dialog, vc::users::kIdConfirmSelectNone))->click();
            Row(dialog, QStringLiteral("carol"))->setCheckState(0, Qt::Checked);
        })
        .Press(QStringLiteral("OK"));
    CConfirmShareGroupDlg dialog(b.groups, GroupIndex(b, "board"), b.users, b.session, nullptr);
    EXPECT_EQ(dialog.DoModal(), kIdOk);
    const std::vector<std::pair<std::string, std::int32_t>> expected = {{"carol", kManagerWord}};
    EXPECT_EQ(EntriesOf(dialog.GetConfirmedList()), expected);
}

// Verify must judge the record on display, not look up the stored group by name. An answer taken
// from the name would give "No" in the second case and "Yes" in the third, the reverse of what is
// expected.
TEST(ConfirmShareGroupDlg, VerifyChecksTheSignatureOverTheRecordShown)
{
    // What "board" holds as alice signed it.
    const std::vector<std::pair<std::string, std::int32_t>> signed_members = {{"bob", kAuthorWord},
                                                                              {"carol", kReaderWord}};
    const struct
    {
        const char* what;
        bool stored_verifies; // the group stored under the name "board"
        bool shown_altered;   // the record shown holds a member the signature does not cover
        const char* verified;
    } cases[] = {
        {"shown as stored, both verify", true, false, "Yes"},
        {"the shown record verifies, the stored one does not", false, false, "Yes"},
        {"the shown record differs from the stored one, which verifies", true, true, "No"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ShareListBench b;
        const int board = GroupIndex(b, "board");
        // The fake engine's answer by group name, kept apart from its answer for the record so
        // that the two can disagree.
        if (c.stored_verifies)
            b.engine.script.verified_share_groups = {"board"};
        if (c.shown_altered)
            b.groups.get_share_groups()[static_cast<std::size_t>(board)]->get_members().set_share(
                "judy", kReaderWord);
        // Stands in for the signature check: the record verifies while its entries equal what
        // alice signed. With judy added it holds three entries against two, so the check fails.
        b.engine.script.share_group_record_verifies = [&](const vellumcrest_share_groups& groups,
                                                          std::int32_t index) {
            return EntriesOf(groups.get_share_groups()[static_cast<std::size_t>(index)]->get_members()) ==
                   signed_members;
        };
        QString verified;
        QString note;
        // The script follows the order of opening. The Verify click inside this Run brings up the
        // signature window, which the second Expect handles, before Cancel closes the dialog.
        b.modal.Expect(QStringLiteral("Add Share Group Users - board"))
            .Run([&](QWidget* dialog) {
                static_cast<QPushButton*>(FindControl(dialog, vc::users::kIdConfirmVerify))->click();
            })
            .Press(QStringLiteral("Cancel"));
        b.modal.Expect(QStringLiteral("Vellumcrest - Signature"))
            .Run([&](QWidget* signature) {
                verified = qobject_cast<QLineEdit*>(FindControl(signature, kIdSignatureVerified))->text();
                // Read through the Qt property, so the test need not know the note's widget class;
                // a widget without that property would give an empty string and fail the
                // comparison.
                note = FindControl(signature, kIdSignatureNote)->property("plainText").toString();
            })
            .Press(QStringLiteral("OK"));
        CConfirmShareGroupDlg dialog(b.groups, board, b.users, b.session, nullptr);
        dialog.DoModal();
        EXPECT_TRUE(b.modal.finished());
        EXPECT_EQ(verified, QString::fromLatin1(c.verified));
        EXPECT_EQ(note, QStringLiteral("This digital signature applies to the share group."));
    }
}

// A folder's list goes through the same filter as a group, so disabled dave is dropped and bob
// keeps his Author word. The list is passed without a share group, and Verify is hidden.
TEST(ConfirmShareGroupDlg, ADocumentFoldersUsersHaveNoVerifyAndComeBackConfirmed)
{
    ShareListBench b;
    const vellumcrest_object_share_list folder = ShareListOf({{"bob", kAuthorWord}, {"dave", kReaderWord}});
    vellumcrest_object_share_list confirmed;
    // Starts true because the test expects false; a skipped Run would then fail.
    bool verify_visible = true;
    b.modal.Expect(QStringLiteral("Add Document Folder Users"))
        .Run([&](QWidget* dialog) {
            verify_visible = FindControl(dialog, vc::users::kIdConfirmVerify)->isVisible();
        })
        .Press(QStringLiteral("OK"));
    vc::users::QtAccountDialogs dialogs(b.session);
    EXPECT_EQ(dialogs.ConfirmShareGroup(folder, b.users, confirmed), kIdOk);
    EXPECT_FALSE(verify_visible);
    const std::vector<std::pair<std::string, std::int32_t>> expected = {{"bob", kAuthorWord}};
    EXPECT_EQ(EntriesOf(confirmed), expected);
}

// Tries both edges: the count itself, one past the last valid index, and -1. No window is
// scripted, and the caller sees the same result as for Cancel.
TEST(ConfirmShareGroupDlg, AGroupIndexTheRecordLacksOpensNothing)
{
    ShareListBench b;
    vellumcrest_object_share_list confirmed;
    vc::users::QtAccountDialogs dialogs(b.session);
    EXPECT_EQ(dialogs.ConfirmShareGroup(b.groups, b.groups.get_share_group_count(), b.users, confirmed),
              kIdCancel);
    EXPECT_EQ(dialogs.ConfirmShareGroup(b.groups, -1, b.users, confirmed), kIdCancel);
}

} // namespace
} // namespace vc::test
