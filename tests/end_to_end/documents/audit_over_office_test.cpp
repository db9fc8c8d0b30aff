// The audit dialog over the stand-in office: alice makes a document, checks
// in two versions and gives bob Author; the dialog over her snapshot lists
// those entries, the share-list details name bob with his full name, every
// signed part names alice, and each signature the engine checks afresh
// verifies.
#include "documents_over_office.h"
#include "engine/objects/snapshots/vellumcrest_object_version_info.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/listview/sz_list_ctrl.h"
#include "ui/documents/properties/object_audit_dlg.h"
#include "ui/security/keys/fingerprint_ids.h"
#include "ui/security/qt_security_dialogs.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

namespace vc::test::audit_over_office_test {
namespace {

class AuditOverOffice : public DocumentsOverOffice
{
protected:
    // A failed read counts as not shared yet, so a caller that polls this simply tries again.
    static bool AuditSharedWith(UserWindow& window, std::int64_t id, const std::string& user)
    {
        vellumcrest_object_info info;
        return window.client().get_object_info(id, vellumcrest_object_info::kShareList, info) &&
               info.share_list.contains(user);
    }

    // The cast is unchecked and the result is used at once, so the id must name a list control
    // that exists in the given dialog.
    static CszListCtrl& AuditList(QWidget* dialog, int id)
    {
        return *static_cast<CszListCtrl*>(FindControl(dialog, id));
    }

    // Copies the first columns of each row as text, in list order, so the result stays usable
    // after the dialog has closed.
    static std::vector<QStringList> AuditRows(QWidget* dialog, int id, int columns)
    {
        std::vector<QStringList> rows;
        CszListCtrl& list = AuditList(dialog, id);
        for (int index = 0; index < list.topLevelItemCount(); ++index) {
            QStringList cells;
            for (int column = 0; column < columns; ++column)
                cells << list.topLevelItem(index)->text(column);
            rows.push_back(cells);
        }
        return rows;
    }

    // The old selection is cleared first, so the buttons pressed next act on this row alone. The
    // row must exist in the list.
    static void SelectAuditRow(QWidget* dialog, int id, int row)
    {
        CszListCtrl& list = AuditList(dialog, id);
        list.clearSelection();
        list.topLevelItem(row)->setSelected(true);
    }
};

TEST_F(AuditOverOffice, AlicesAuditListsHerEntriesBobsShareAndSignaturesThatVerify)
{
    std::unique_ptr<UserWindow> alice = OpenWindow("alice");
    const std::int64_t plan =
        MakeDocuments(*alice, {{"Plan.txt", {"Projects"}, {{"alice", kManager}}}}).at(0);
    ASSERT_NE(plan, 0);
    ASSERT_NO_FATAL_FAILURE(CheckInVersions(*alice, plan, {"Plan, draft 1\n", "Plan, draft 2\n"}));

    // Stands in for the share-list dialog: it changes the list in place and returns kIdOk, so the
    // command carries on as if the user had accepted the change.
    alice->wiring().DocumentDialogsPort().SetEditDialogs(nullptr, [](DocSecurityDlgParams& params) {
        params.share_list->set_share("bob", kAuthor);
        return kIdOk;
    });
    // The command takes its document from the selection, so the row is selected first.
    SelectRows(*alice, {plan});
    alice->documents().EditDocumentShareListCommand();
    // The details below are read once and not refreshed. These waits make sure that the new share
    // has reached the client and that the command's remaining work is over before that read.
    ASSERT_TRUE(WaitUntil([&] { return AuditSharedWith(*alice, plan, "bob"); }, kDocumentWait));
    ASSERT_TRUE(WaitForLock(*alice, plan, {}));
    ASSERT_TRUE(Settles(alice->app));

    vellumcrest_object_info info;
    ASSERT_TRUE(alice->client().get_object_info(
        plan,
        vellumcrest_object_info::kShareList | vellumcrest_object_info::kShareListSignature |
            vellumcrest_object_info::kHeaderSignature | vellumcrest_object_info::kAudits |
            vellumcrest_object_info::kAuditSignatures | vellumcrest_object_info::kVersions |
            vellumcrest_object_info::kVersionSignatures,
        info));
    std::unique_ptr<vellumcrest_user_info> users;
    ASSERT_TRUE(alice->client().get_local_users_info(users));
    vc::security::QtSecurityDialogs security(alice->wiring().SecuritySession(), nullptr);
    // The context holds plain pointers to info, security and users, so all of them must outlive
    // the dialog built from it.
    const ObjectAuditContext context{&info, &alice->wiring().Engine(), &security, users.get(), nullptr};

    // Declared outside the inner block because the modal callbacks fill them by reference, while
    // the checks run after the dialog and the script are gone.
    std::vector<QStringList> audit_rows;
    std::vector<QStringList> signature_rows;
    std::vector<QStringList> added;
    std::vector<QString> verified;
    int share_list_row = -1;
    {
        // Gone before the window closes, which has modal windows of its own.
        ModalScript script;
        script.Expect(QStringLiteral("Vellumcrest - Document Audit")).Run([&](QWidget* dialog) {
            audit_rows = AuditRows(dialog, kIdAuditList, 4);
            signature_rows = AuditRows(dialog, kIdAuditSignatureList, 2);
            for (int row = 0; row < static_cast<int>(audit_rows.size()); ++row)
                if (audit_rows[static_cast<std::size_t>(row)].at(1) == QStringLiteral("Modify Share List"))
                    share_list_row = row;
            // A failed assertion here leaves only the callback and not the test, but it does
            // prevent the selection of row -1.
            ASSERT_GE(share_list_row, 0);
            SelectAuditRow(dialog, kIdAuditList, share_list_row);
            // Each click opens a modal window that a later step of the script handles. The order
            // matters: the details come first, then the entry's own signature, then one window for
            // each row of the signature list.
            static_cast<QPushButton*>(FindControl(dialog, kIdAuditDetails))->click();
            static_cast<QPushButton*>(FindControl(dialog, kIdAuditVerifyEntry))->click();
            for (int row = 0; row < static_cast<int>(signature_rows.size()); ++row) {
                SelectAuditRow(dialog, kIdAuditSignatureList, row);
                static_cast<QPushButton*>(FindControl(dialog, kIdAuditVerifySignature))->click();
            }
        });
        script.Press(QStringLiteral("OK"));
        script.Expect(QStringLiteral("Vellumcrest - Modify Share List Audit Details"))
            .Run([&](QWidget* details) { added = AuditRows(details, kIdAuditDetailsAdded, 3); })
            .Press(QStringLiteral("Close"));
        // Seven windows are expected: one for the verified audit entry and six for the signature
        // rows, two of the document and two for each of its two versions.
        for (int signature = 0; signature < 7; ++signature)
            script.Expect(QStringLiteral("Vellumcrest - Signature"))
                .Run([&](QWidget* shown) {
                    verified.push_back(
                        qobject_cast<QLineEdit*>(FindControl(shown, kIdSignatureVerified))->text());
                })
                .Press(QStringLiteral("OK"));
        // The whole script is set up before this point, because DoModal holds control until the
        // dialog has closed.
        CObjectAuditDlg dialog(context);
        // The script closes the audit dialog with its OK button, yet the expected result is
        // kIdCancel.
        EXPECT_EQ(dialog.DoModal(), kIdCancel);
        EXPECT_TRUE(script.finished());
    }

    // Create first; each version's creation and upload; the share-list change.
    // The provisioned users carry no full names: bob's is the snapshot's.
    std::vector<QStringList> made;
    // Every entry must be by alice, including the lock and unlock entries that are then left out
    // of the comparison. The rest keep their action and their version column, which is empty for
    // entries about the document as a whole.
    for (const QStringList& row : audit_rows) {
        EXPECT_EQ(row.at(0), QStringLiteral("alice"));
        if (row.at(1) != QStringLiteral("Lock") && row.at(1) != QStringLiteral("Unlock"))
            made.push_back({row.at(1), row.at(3)});
    }
    const std::vector<QStringList> expected_made = {{"Create", ""},          {"Create Version", "1"},
                                                    {"Upload Version", "1"}, {"Create Version", "2"},
                                                    {"Upload Version", "2"}, {"Modify Share List", ""}};
    EXPECT_EQ(made, expected_made);
    // Asserted and not just expected, since the lines below index the first row.
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].at(0), QStringLiteral("bob"));
    EXPECT_EQ(added[0].at(1), QString::fromStdString(users->lookup("bob", true)->get_full_name()));
    EXPECT_EQ(added[0].at(2), QStringLiteral("Author"));
    const std::vector<QStringList> expected_signatures = {
        {"Metadata", "alice"},           {"Share List", "alice"},
        {"Version 1 Metadata", "alice"}, {"Version 1 Datastream", "alice"},
        {"Version 2 Metadata", "alice"}, {"Version 2 Datastream", "alice"}};
    EXPECT_EQ(signature_rows, expected_signatures);
    // One answer for each signature window, in the order they were opened, so a single failed
    // check or a missing window breaks the comparison.
    EXPECT_EQ(verified, std::vector<QString>(7, QStringLiteral("Yes")));
    EXPECT_TRUE(alice->prompter.asked().empty());
    // A user snapshot holds its session's keys: it goes before the session.
    users.reset();
    CloseWindow(alice);
}

} // namespace
} // namespace vc::test::audit_over_office_test
