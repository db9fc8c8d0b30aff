// The audit dialog of a document or message: its rows and row codes, the
// buttons each selection enables, the signature each row opens with its
// note and its check, a signer the engine cannot supply, the share-list
// details of a change, and column widths stored over the shares.
#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/snapshots/vellumcrest_object_signature_part.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "support/log_capture.h"
#include "support/shell/fake_dialogs.h"
#include "support/shell/fake_engine.h"
#include "support/ui/modal_script.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/listview/sz_list_ctrl.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/components/resize/window_placement.h"
#include "ui/documents/properties/object_audit_dlg.h"
#include "ui/shell/ports/port_results.h"

#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vc::test {
namespace {

using signed_part = vellumcrest_object_signature_part;
// The row test compares this id with the one the dialog hands to the engine for a signature check.
constexpr std::uint64_t kAuditObjectId = 0x1234;
constexpr std::uint32_t kAuditLockAction = 2;
// The bench's only action for which the Details button is expected to be enabled.
constexpr std::uint32_t kAuditShareListAction = 7;

// Only the flag, signer, key index and time are set, with no signature bytes, so whether such a
// signature counts as verified is up to the hook that AuditBench installs in the engine's script.
vellumcrest_digital_signature AuditSignatureBy(const std::string& signer, std::int64_t time)
{
    vellumcrest_digital_signature signature;
    signature.is_set = true;
    signature.signer_user_name = signer;
    signature.key_index = 0;
    signature.time = time;
    return signature;
}

// A snapshot of the object with the audit flags: Create by alice, a Lock by
// bob, a Modify Share List by alice, then the versions given (id, complete).
void FillAuditSnapshot(vellumcrest_object_info& info, std::uint32_t kind,
                       const std::vector<std::pair<std::uint32_t, bool>>& versions)
{
    info.clear();
    info.presence_flags = vellumcrest_object_info::kShareList | vellumcrest_object_info::kShareListSignature |
                          vellumcrest_object_info::kHeaderSignature | vellumcrest_object_info::kAudits |
                          vellumcrest_object_info::kAuditSignatures | vellumcrest_object_info::kVersions |
                          vellumcrest_object_info::kVersionSignatures;
    info.object_type = kind;
    info.object_id = kAuditObjectId;
    // Header and share list carry different signers, as do a version's metadata and datastream
    // below, so a row that opens its neighbour's signature shows up as a wrong name.
    info.header_signature = AuditSignatureBy("alice", 1000);
    info.share_list_signature = AuditSignatureBy("carol", 1001);
    const struct
    {
        std::uint32_t action;
        const char* name;
        const char* user;
    } entries[] = {{1, "Create", "alice"},
                   {kAuditLockAction, "Lock", "bob"},
                   {kAuditShareListAction, "Modify Share List", "alice"}};
    // One clock runs through audits and versions. The entries take 2000 to 2002; versions {1,
    // true} and {3, false} then take 2003 and 2004 for the first and 2005 for the second.
    std::int64_t time = 2000;
    for (const auto& entry : entries) {
        auto audit = std::make_unique<vellumcrest_object_audit_info>();
        audit->action = entry.action;
        audit->action_name = entry.name;
        audit->user_name = entry.user;
        audit->time = time;
        // The increment comes after the entry's own time was set, so an entry and its signature
        // share one time.
        audit->signature = AuditSignatureBy(entry.user, time++);
        // release() gives the pointer up to the list; keeping it in the unique_ptr as well would
        // delete the entry at the end of this pass.
        info.audits.Add(audit.release());
    }
    for (const auto& [id, complete] : versions) {
        auto version = std::make_unique<vellumcrest_object_version_info>();
        version->version_id = id;
        version->complete = complete;
        version->metadata_signature = AuditSignatureBy("bob", time++);
        // An incomplete version gets no datastream signature, which is why it is expected to yield
        // one signature row instead of two.
        if (complete)
            version->datastream_signature = AuditSignatureBy("carol", time++);
        info.versions.Add(version.release());
    }
}

// Everything one dialog run needs, with the modal script that answers its windows. The engine hook
// captures this and Context() hands out pointers to the members, so a bench must stay where it was
// built and outlive the dialog; the tests declare it before the dialog for that reason.
struct AuditBench
{
    AuditBench()
    {
        // The engine is opened for alice and started offline; the test of a missing signer stops
        // it again.
        engine.open(0, "", 0, "", "", "", 0, 30, "data", false, "alice", "office", ObfuscatedString("pass"));
        engine.start_offline();
        for (const char* name : {"alice", "bob", "carol"}) {
            auto user = std::make_unique<vellumcrest_user>();
            user->set_username(name);
            // The full name is derived from the user name, "bob" giving "bob full", which is the
            // text the details test looks for in the second column.
            user->set_full_name(std::string(name) + " full");
            users.add(std::move(user));
        }
        // The caller gets its own clone, so the list keeps its user. A name outside alice, bob and
        // carol gives null.
        engine.script.local_user = [this](const std::string& name) -> std::unique_ptr<vellumcrest_user> {
            const vellumcrest_user* user = users.lookup(name);
            return user != nullptr ? user->clone_public() : nullptr;
        };
        // Every part passes, so the verdict alone cannot show that the right part was checked. The
        // row test therefore reads the object id, part and number the engine recorded.
        engine.script.object_part_verifies = [](std::int64_t, const vellumcrest_object_signed_part&) {
            return true;
        };
    }

    ObjectAuditContext Context() { return {&info, &engine, &dialogs, &users, nullptr}; }

    FakeEngine engine;
    FakeSecurityDialogs dialogs;
    PopupRegistry registry;
    // Built from registry, so it must be declared after it; members are destroyed in reverse
    // order, which also ends the installation before the registry goes.
    ScopedPopupRegistry installed{registry};
    ModalScript modal;
    vellumcrest_user_info users;
    vellumcrest_object_info info;
};

// The cast is unchecked and the result is dereferenced at once: the id must belong to a list
// control of an open dialog.
CszListCtrl& AuditListOf(QWidget* dialog, int id)
{
    return *static_cast<CszListCtrl*>(FindControl(dialog, id));
}

// Rows count from 0 and the row must exist, as topLevelItem gives null past the end. Only the
// named list is cleared, so a selection in the dialog's other list stays.
void SelectAuditRow(QWidget* dialog, int list_id, int row)
{
    CszListCtrl& list = AuditListOf(dialog, list_id);
    list.clearSelection();
    list.topLevelItem(row)->setSelected(true);
}

// click() runs the connected slots before it returns, and does nothing on a disabled button. A
// test that clicks must first select a row that enables the button.
void ClickAuditButton(QWidget* dialog, int id)
{
    static_cast<QPushButton*>(FindControl(dialog, id))->click();
}

bool AuditButtonEnabled(QWidget* dialog, int id)
{
    return FindControl(dialog, id)->isEnabled();
}

// Returns the text of the first columns of each row, plus one more cell with the row code kept as
// user data on column 0. With two columns, the first audit row reads "alice", "Create", "1". A row
// without a code ends in an empty string, as the details lists do.
std::vector<QStringList> AuditRowsOf(QWidget* dialog, int id, int columns)
{
    std::vector<QStringList> rows;
    CszListCtrl& list = AuditListOf(dialog, id);
    for (int index = 0; index < list.topLevelItemCount(); ++index) {
        QStringList cells;
        for (int column = 0; column < columns; ++column)
            cells << list.topLevelItem(index)->text(column);
        cells << list.topLevelItem(index)->data(0, Qt::UserRole).toString();
        rows.push_back(cells);
    }
    return rows;
}

// Audit codes are positions counted from 1: the third entry has code 3 although its action is 7.
// Metadata and share list use the two largest int values, 2147483647 and 2147483646. A version's
// metadata row has its position and its datastream row the negated position, so version 3, second
// in the list, has code 2 and version 1's datastream has -1.
TEST(ObjectAuditDlg, ShowsEveryEntryAndOneSignatureRowPerSignedPart)
{
    const struct
    {
        const char* what;
        std::vector<std::pair<std::uint32_t, bool>> versions;
        std::vector<QStringList> signature_rows; // text, signer, row code
    } cases[] = {
        {"no versions", {}, {{"Metadata", "alice", "2147483647"}, {"Share List", "carol", "2147483646"}}},
        {"a version still without its datastream after a complete one",
         {{1, true}, {3, false}},
         {{"Metadata", "alice", "2147483647"},
          {"Share List", "carol", "2147483646"},
          {"Version 1 Metadata", "bob", "1"},
          {"Version 1 Datastream", "carol", "-1"},
          {"Version 3 Metadata", "bob", "2"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AuditBench b;
        FillAuditSnapshot(b.info, 1, c.versions);
        std::vector<QStringList> audit_rows;
        std::vector<QStringList> signature_rows;
        QString title;
        // The steps are queued before DoModal, which returns only once the dialog has ended. What
        // the test wants to compare is copied out while the window is open.
        b.modal.Expect()
            .Run([&](QWidget* dialog) {
                title = dialog->windowTitle();
                audit_rows = AuditRowsOf(dialog, kIdAuditList, 2);
                signature_rows = AuditRowsOf(dialog, kIdAuditSignatureList, 2);
                // The control with the id kIdOk is hidden and disabled. The button pressed by its
                // text "OK" is a different one, and DoModal returns kIdCancel for it.
                EXPECT_FALSE(FindControl(dialog, kIdOk)->isVisible());
                EXPECT_FALSE(AuditButtonEnabled(dialog, kIdOk));
            })
            .Press(QStringLiteral("OK"));
        CObjectAuditDlg dialog(b.Context());
        EXPECT_EQ(dialog.DoModal(), kIdCancel);
        // Shows that the queued steps really ran; otherwise the rows compared below might never
        // have been read.
        EXPECT_TRUE(b.modal.finished());
        EXPECT_EQ(title, QStringLiteral("Vellumcrest - Document Audit"));
        const std::vector<QStringList> expected_audit = {
            {"alice", "Create", "1"}, {"bob", "Lock", "2"}, {"alice", "Modify Share List", "3"}};
        EXPECT_EQ(audit_rows, expected_audit);
        EXPECT_EQ(signature_rows, c.signature_rows);
    }
}

// Four states are recorded in turn: nothing selected, the share list change, the Lock entry, then
// a signature row. In the last one the Lock entry is still selected in the other list, so both
// verify buttons are enabled while Details is not.
TEST(ObjectAuditDlg, DetailsNeedAShareListChangeAndVerifyNeedsARow)
{
    AuditBench b;
    FillAuditSnapshot(b.info, 1, {{1, true}});
    struct Enabled
    {
        bool details;
        bool verify_entry;
        bool verify_signature;
        // Lets the recorded states be compared as a whole vector.
        bool operator==(const Enabled&) const = default;
    };
    const auto enabled = [](QWidget* dialog) {
        return Enabled{AuditButtonEnabled(dialog, kIdAuditDetails),
                       AuditButtonEnabled(dialog, kIdAuditVerifyEntry),
                       AuditButtonEnabled(dialog, kIdAuditVerifySignature)};
    };
    std::vector<Enabled> seen;
    b.modal.Expect()
        .Run([&](QWidget* dialog) {
            seen.push_back(enabled(dialog));
            SelectAuditRow(dialog, kIdAuditList, 2);
            seen.push_back(enabled(dialog));
            SelectAuditRow(dialog, kIdAuditList, 1);
            seen.push_back(enabled(dialog));
            // A double click on an entry that changed no share list opens nothing.
            CszListCtrl& list = AuditListOf(dialog, kIdAuditList);
            emit list.itemDoubleClicked(list.topLevelItem(1), 0);
            // With one complete version the signature list has four rows, and row 3 is the
            // version's datastream.
            SelectAuditRow(dialog, kIdAuditSignatureList, 3);
            seen.push_back(enabled(dialog));
        })
        .Press(QStringLiteral("OK"));
    CObjectAuditDlg dialog(b.Context());
    dialog.DoModal();
    EXPECT_TRUE(b.modal.finished());
    const std::vector<Enabled> expected = {
        {false, false, false}, {true, true, false}, {false, true, false}, {false, true, true}};
    EXPECT_EQ(seen, expected);
}

// Runs one row per case, for a document (kind 1) and a message (kind 2). The note depends on kind
// and row, while the signed part and its number depend on the row alone.
TEST(ObjectAuditDlg, EachRowOpensItsSignatureWithTheNoteOfItsKindAndAFreshCheckOfItsPart)
{
    const QString document_metadata = QStringLiteral(
        "This digital signature applies to the document properties.  This includes document name, "
        "document path, notes, and tasks.");
    const QString message_metadata =
        QStringLiteral("This digital signature applies to the message properties.  This includes mesage "
                       "subject and body, sender "
                       "name, recipient names, message thread info, and attachment names.");
    const struct
    {
        std::uint32_t kind;
        int list;
        int row;
        QString note;
        std::string signer;
        signed_part part;
        // For an audit entry this is its index from 0, so row 1 checks number 1 though its row
        // code is 2. For a version it is the version id, and for metadata and share list it is 0.
        std::uint32_t number;
    } cases[] = {
        {1, kIdAuditList, 1, QStringLiteral("This digital signature applies to the audit entry."), "bob",
         signed_part::audit, 1},
        {1, kIdAuditSignatureList, 0, document_metadata, "alice", signed_part::header_metadata_unique_id, 0},
        {1, kIdAuditSignatureList, 1,
         QStringLiteral("This digital signature applies to the document share list."), "carol",
         signed_part::share_list, 0},
        {1, kIdAuditSignatureList, 2,
         QStringLiteral(
             "This digital signature applies to the document version properties, including description."),
         "bob", signed_part::version_metadata, 4},
        {1, kIdAuditSignatureList, 3,
         QStringLiteral("This digital signature applies to the document version content."), "carol",
         signed_part::version_datastream, 4},
        {2, kIdAuditList, 2, QStringLiteral("This digital signature applies to the audit entry."), "alice",
         signed_part::audit, 2},
        {2, kIdAuditSignatureList, 0, message_metadata, "alice", signed_part::header_metadata_unique_id, 0},
        {2, kIdAuditSignatureList, 1,
         QStringLiteral("This digital signature applies to the message share list."), "carol",
         signed_part::share_list, 0},
        {2, kIdAuditSignatureList, 2,
         QStringLiteral("This digital signature applies to the message version (attachments) properties."),
         "bob", signed_part::version_metadata, 4},
        {2, kIdAuditSignatureList, 3,
         QStringLiteral("This digital signature applies to the message version (attachments) content."),
         "carol", signed_part::version_datastream, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note.toStdString() + " of kind " + std::to_string(c.kind));
        AuditBench b;
        // The only version has id 4 and position 1, so a check that passed the position instead of
        // the id would fail.
        FillAuditSnapshot(b.info, c.kind, {{4, true}});
        // The answer to the signature window is queued ahead, because that window is shown from
        // within the button click.
        b.dialogs.Then(vc::shell::kResultOk);
        QString title;
        b.modal.Expect()
            .Run([&](QWidget* dialog) {
                title = dialog->windowTitle();
                SelectAuditRow(dialog, c.list, c.row);
                ClickAuditButton(dialog,
                                 c.list == kIdAuditList ? kIdAuditVerifyEntry : kIdAuditVerifySignature);
            })
            .Press(QStringLiteral("OK"));
        CObjectAuditDlg dialog(b.Context());
        EXPECT_EQ(dialog.DoModal(), kIdCancel);
        EXPECT_TRUE(b.modal.finished());
        EXPECT_EQ(title, c.kind == 1 ? QStringLiteral("Vellumcrest - Document Audit")
                                     : QStringLiteral("Vellumcrest - Message Audit"));
        // ASSERT rather than EXPECT, since the next line indexes the first element; the same holds
        // for the checked parts below.
        ASSERT_EQ(b.dialogs.shown_signatures.size(), 1u);
        const FakeSecurityDialogs::ShownSignature& shown = b.dialogs.shown_signatures[0];
        EXPECT_EQ(shown.note, c.note.toStdString());
        EXPECT_EQ(shown.signer, c.signer);
        EXPECT_EQ(shown.signed_by, c.signer);
        EXPECT_TRUE(shown.verified);
        ASSERT_EQ(b.engine.script.checked_object_parts.size(), 1u);
        const auto& [object_id, part] = b.engine.script.checked_object_parts[0];
        EXPECT_EQ(object_id, static_cast<std::int64_t>(kAuditObjectId));
        EXPECT_EQ(part.part, c.part);
        EXPECT_EQ(part.number, c.number);
    }
}

// The bench's user list still holds alice, so the case shows that this list does not stand in for
// the signer the engine should supply. The script has no Press: the dialog ends by itself, without
// showing a signature.
TEST(ObjectAuditDlg, ASignerTheEngineCannotSupplyEndsTheDialogWithCancelSilently)
{
    AuditBench b;
    FillAuditSnapshot(b.info, 1, {});
    // Replaces the bench's hook, so a lookup of any name gives null.
    b.engine.script.local_user = [](const std::string&) { return std::unique_ptr<vellumcrest_user>(); };
    b.engine.stop_offline();
    b.modal.Expect().Run([&](QWidget* dialog) {
        SelectAuditRow(dialog, kIdAuditSignatureList, 0);
        ClickAuditButton(dialog, kIdAuditVerifySignature);
    });
    CObjectAuditDlg dialog(b.Context());
    EXPECT_EQ(dialog.DoModal(), kIdCancel);
    EXPECT_TRUE(b.modal.finished());
    EXPECT_TRUE(b.dialogs.shown_signatures.empty());
}

// Entries carrying the kRemoved bit are left out of both lists: carol from the added ones, bob
// from the removed ones. zed is in no user list and 7 matches no role name, so the row shows an
// empty full name and the bare number, and each gap is logged.
TEST(ObjectAuditDlg, DetailsListTheChangeWithoutRemovedEntriesAndShowWhatTheSnapshotLacks)
{
    AuditBench b;
    FillAuditSnapshot(b.info, 1, {});
    // Index 2 is the Modify Share List entry, the one that is selected in row 2 below.
    vellumcrest_object_share_list_change& change = b.info.audits[2]->share_list_change;
    change.add(499, "bob");
    change.add(vc::share_permission::kRemoved | 1, "carol");
    change.add(7, "zed");
    change.remove(4095, "alice");
    change.remove(vc::share_permission::kRemoved | 1, "bob");
    LogCapture log;
    std::vector<QStringList> added;
    std::vector<QStringList> removed;
    // The details window opens out of the first dialog's Run step, while that dialog is still
    // open, yet its own Expect is written after the first dialog's whole chain.
    b.modal.Expect()
        .Run([&](QWidget* dialog) {
            SelectAuditRow(dialog, kIdAuditList, 2);
            ClickAuditButton(dialog, kIdAuditDetails);
        })
        .Press(QStringLiteral("OK"))
        .Expect(QStringLiteral("Vellumcrest - Modify Share List Audit Details"))
        .Run([&](QWidget* details) {
            added = AuditRowsOf(details, kIdAuditDetailsAdded, 3);
            removed = AuditRowsOf(details, kIdAuditDetailsRemoved, 3);
        })
        .Press(QStringLiteral("Close"));
    CObjectAuditDlg dialog(b.Context());
    dialog.DoModal();
    EXPECT_TRUE(b.modal.finished());
    // The last cell is empty because rows of the details lists carry no row code.
    const std::vector<QStringList> expected_added = {{"bob", "bob full", "Author", ""}, {"zed", "", "7", ""}};
    const std::vector<QStringList> expected_removed = {{"alice", "alice full", "Manager", ""}};
    EXPECT_EQ(added, expected_added);
    EXPECT_EQ(removed, expected_removed);
    EXPECT_TRUE(log.contains_prefix("CModifyShareListAuditDetailsDlg::OnInitDialog: the change names zed"));
    EXPECT_TRUE(log.contains_prefix(
        "CModifyShareListAuditDetailsDlg::OnInitDialog: the change gives zed the word 7"));
}

// Opens the dialog twice: the first run reads the default widths and then changes them, the second
// must come up with the changed ones.
TEST(ObjectAuditDlg, ColumnsTakeTheirSharesUntilWidthsAreStored)
{
    AuditBench b;
    FillAuditSnapshot(b.info, 1, {});
    std::vector<int> first;
    int client = 0;
    b.modal.Expect()
        .Run([&](QWidget* dialog) {
            CszListCtrl& list = AuditListOf(dialog, kIdAuditList);
            // The room for a vertical scroll bar is taken off before the width is shared out,
            // whether or not a bar is showing.
            client = list.contentsRect().width() - list.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
            for (int column = 0; column < 4; ++column)
                first.push_back(list.columnWidth(column));
            // Each column gets a different width, 50 to 53, so widths restored to the wrong column
            // would be noticed.
            for (int column = 0; column < 4; ++column)
                list.setColumnWidth(column, 50 + column);
        })
        .Press(QStringLiteral("OK"));
    {
        // The block destroys the first dialog before the second is built, so anything it stores on
        // closing or on destruction is in place by then.
        CObjectAuditDlg dialog(b.Context());
        dialog.DoModal();
    }
    // The shares are 4, 5, 8 and 3 twentieths, each rounded down by itself. A client width of 410
    // gives 82, 102, 164 and 61, which is 409 in all, so one pixel stays unused.
    EXPECT_EQ(first, (std::vector<int>{client * 4 / 20, client * 5 / 20, client * 8 / 20, client * 3 / 20}));

    std::vector<int> second;
    b.modal.Expect()
        .Run([&](QWidget* dialog) {
            for (int column = 0; column < 4; ++column)
                second.push_back(AuditListOf(dialog, kIdAuditList).columnWidth(column));
        })
        .Press(QStringLiteral("OK"));
    CObjectAuditDlg dialog(b.Context());
    dialog.DoModal();
    EXPECT_TRUE(b.modal.finished());
    EXPECT_EQ(second, (std::vector<int>{50, 51, 52, 53}));
}

} // namespace
} // namespace vc::test
