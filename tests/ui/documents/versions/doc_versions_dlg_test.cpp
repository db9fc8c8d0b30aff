// The versions dialog over a snapshot built here and a recording controller:
// its rows, who may do what, rollback, the version details, and the clear
// files it writes, shows and hands to secure deletion.
#include "engine/foundation/utilities/vellumcrest_utilities_files.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "support/ui/modal_script.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/dialogs/dialog.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/documents/model/document_version_metadata.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/ports/document_edit_dialog_params.h"
#include "ui/documents/versions/doc_versions_dlg.h"
#include "ui/documents/versions/version_properties_dlg.h"
#include "ui/documents/versions/versions_list_ctrl.h"
#include "versions_services_recorder.h"

#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace vc::test::doc_versions_dlg_test {
namespace {

// Runs the real versions dialog modally over a hand-built snapshot of three versions and checks
// what it shows and what it passes on. Each test makes a VersionsBench, adjusts its snapshot,
// parameters or recorder, and gives Run a body that the modal script calls while the dialog is
// open. Bodies select rows, click buttons or call handlers directly. The effects are read from the
// dialog, from its parameters and from the recorder that stands in for controller and services,
// inside the body or after Run returns. Answers to prompts are queued before Run, since a question
// is put while the dialog runs.
const QString kTitle = QString::fromLatin1(kVersionsTitle);
const QString kDetailsTitle = QString::fromLatin1(kVersionDetailsTitle);

// Holds what differs between the three versions; the bench derives ids, parents and the metadata's
// file size from it.
struct VersionSpec
{
    const char* creator;
    std::uint64_t size;
    const char* description;
};

// "Plan.txt" with three complete, downloaded versions: alice's, bob's and
// alice's, the first full, the others deltas.
struct VersionsBench
{
    // The permission word decides which buttons a test can expect. With the default 4095, rollback
    // and import are available on an older version; the tests pass 499 to get an Author and 7 to
    // get a Reader.
    explicit VersionsBench(std::uint32_t permissions = 4095)
    {
        auto document = std::make_unique<VellumcrestDocument>();
        // The extension matters as well as the name: Compare is enabled for this .txt, while a
        // test that renames the document to .docx expects it disabled.
        document->SetDocumentName("Plan.txt");
        info.header_object = std::move(document);
        // The flags announce which parts of the snapshot are filled, so they have to match what is
        // set below. A test that takes metadata away from the whole snapshot also clears
        // kVersionMetadata.
        info.presence_flags = vellumcrest_object_info::kHeaderObject | vellumcrest_object_info::kVersions |
                              vellumcrest_object_info::kVersionSummary |
                              vellumcrest_object_info::kVersionMetadata |
                              vellumcrest_object_info::kCurrentUserPermissions;
        info.object_id = 77;
        info.current_user_permissions = permissions;
        // The values sit on formatting edges. 1023 is still shown in bytes while 2048 becomes "2
        // KB", and the first description starts with blanks and spans two lines, so its cell reads
        // "first...".
        const VersionSpec specs[] = {
            {"alice", 1023, "  first\r\nsecond"}, {"bob", 2048, "bob's draft"}, {"alice", 10, "final"}};
        std::uint32_t number = 0;
        for (const VersionSpec& spec : specs) {
            auto version = std::make_unique<vellumcrest_object_version_info>();
            version->version_id = ++number;
            // Ids count from 1 and each version follows the one before it: 1 has parent 0, 2 has
            // parent 1 and 3 has parent 2.
            version->parent_version_id = number == 1 ? 0 : number - 1;
            version->creator_name = spec.creator;
            version->datastream_size = spec.size;
            version->complete = true;
            auto metadata = std::make_unique<VellumcrestDocumentVersionMetadata>();
            metadata->Description = spec.description;
            // The file size is twice the stored size, so that a mix-up of the two columns shows.
            // 1023 gives 2046, listed as "1 KB" because the size is rounded down; 10 gives "20
            // bytes".
            metadata->Size = spec.size * 2;
            version->metadata_object = std::move(metadata);
            // The unique_ptr gives the version up here; otherwise it would delete at the end of
            // this pass an object that the list still points to.
            info.versions.Add(version.release());
            info.versions_size += spec.size;
        }
        // After the loop number is 3. With the newest version also the last complete and the last
        // synchronized one, every row shows "100 / 100"; the upload test moves the last
        // synchronized id back to 2.
        info.current_version_id = number;
        info.last_complete_version_id = number;
        info.last_synchronized_version_id = number;
        info.transfer_fraction = 1.0;
        // The parameters only point at members of the bench, so the bench has to outlive the
        // dialog. It does, because the dialog is a local of Run.
        params.controller = &services;
        params.info = &info;
    }

    // Takes the zero-based index, which is also the row in the list: Version(1) is the version
    // with id 2. The reference lets a test change the snapshot before the dialog is built.
    vellumcrest_object_version_info& Version(int index) { return *info.versions[index]; }

    // Runs the dialog, with the body in it; the body ends it (or it ends
    // with Cancel after the body).
    int Run(const std::function<void(CDocVersionsDlg&)>& body)
    {
        // The expectation has to be in place before DoModal, which does not return until the
        // dialog ends. The window is matched by its title, and the cast to the dialog class relies
        // on that match.
        script.Expect(kTitle).Run([body](QWidget* modal) {
            auto& dialog = *static_cast<CDocVersionsDlg*>(modal);
            body(dialog);
            // A failed ASSERT in the body returns from the body alone, so this still closes the
            // dialog and the test cannot hang. It ends the dialog directly, because a click on
            // Cancel asks a question when something was changed.
            if (dialog.isVisible())
                dialog.EndDialog(kIdCancel);
        });
        CDocVersionsDlg dialog(params, services);
        const int result = dialog.DoModal();
        // Fails when an expected window never opened, which would otherwise leave a body with all
        // its checks silently unrun.
        EXPECT_TRUE(script.finished());
        return result;
    }

    PopupRegistry registry;
    // Refers to registry and so has to be declared after it: members are destroyed in reverse
    // order, which removes the installation while the registry still exists.
    ScopedPopupRegistry installed{registry};
    VersionsServicesRecorder services;
    vellumcrest_object_info info;
    // Declared after services and info, whose addresses it holds.
    DocVersionsDlgParams params;
    ModalScript script;
};

// The cast is unchecked, so the id has to belong to a push button of that dialog.
QPushButton* Button(QWidget* dialog, int id)
{
    return static_cast<QPushButton*>(FindControl(dialog, id));
}

// The row has to exist, since topLevelItem answers null outside the list. Tests that change the
// number of rows check the count first.
QString Cell(CDocVersionsDlg& dialog, int row, int column)
{
    return dialog.List().topLevelItem(row)->text(column);
}

// Clears the old selection first, so that the given rows are the whole selection afterwards. The
// buttons follow the selection, which is why tests call this before they look at button states.
void Select(CDocVersionsDlg& dialog, std::initializer_list<int> rows)
{
    dialog.List().clearSelection();
    for (int row : rows)
        dialog.List().topLevelItem(row)->setSelected(true);
}

// Row 0 is version 1 and row 2 is version 3. Without any click the newest row is already selected,
// so handlers called right after opening act on version 3.
TEST(DocVersionsDlg, ListsEveryVersionOldestFirstWithTheNewestSelected)
{
    VersionsBench bench;
    bench.Run([](CDocVersionsDlg& dialog) {
        ASSERT_EQ(dialog.List().topLevelItemCount(), 3);
        ASSERT_EQ(dialog.List().columnCount(), kVersionsColumnCount);
        EXPECT_EQ(dialog.List().headerItem()->text(kVersionsColumnUpDown), QStringLiteral("Up%/Down%"));
        EXPECT_EQ(dialog.List().SelectedRows(), QList<int>{2});
        const struct
        {
            int row;
            const char* id;
            const char* creator;
            const char* version_size;
            const char* file_size;
            const char* description;
            const char* type;
        } rows[] = {
            {0, "1", "alice", "1023 bytes", "1 KB", "first...", "Full"},
            {1, "2", "bob", "2 KB", "4 KB", "bob's draft", "Delta"},
            {2, "3", "alice", "10 bytes", "20 bytes", "final", "Delta"},
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.row);
            // The grouping follows the locale; the test's has none for these.
            EXPECT_EQ(Cell(dialog, row.row, kVersionsColumnId), QString::fromLatin1(row.id));
            EXPECT_EQ(Cell(dialog, row.row, kVersionsColumnCreator), QString::fromLatin1(row.creator));
            // Taking out the comma lets "1,023 bytes" and "1023 bytes" both match.
            EXPECT_EQ(Cell(dialog, row.row, kVersionsColumnVersionSize).remove(QLatin1Char(',')),
                      QString::fromLatin1(row.version_size));
            EXPECT_EQ(Cell(dialog, row.row, kVersionsColumnFileSize), QString::fromLatin1(row.file_size));
            EXPECT_EQ(Cell(dialog, row.row, kVersionsColumnDescription),
                      QString::fromLatin1(row.description));
            EXPECT_EQ(Cell(dialog, row.row, kVersionsColumnType), QString::fromLatin1(row.type));
            EXPECT_EQ(Cell(dialog, row.row, kVersionsColumnUpDown), QStringLiteral("100 / 100"));
        }
    });
}

// Describes version 3 as incomplete while its upload is running, and expects the row to stay below
// 100 and to offer nothing but its details.
TEST(DocVersionsDlg, TheNewestVersionOnItsWayUpShowsItsUploadBelowOneHundred)
{
    VersionsBench bench;
    bench.Version(2).complete = false;
    bench.info.is_uploading = true;
    bench.info.has_incomplete_version = true;
    // Version 2 stays the last one synchronized, so row 1 keeps "100 / 100" while row 2 shows a
    // transfer.
    bench.info.last_synchronized_version_id = 2;
    // Slightly more than the whole on purpose: 1.004 would come out as 100, but an incomplete
    // version must not look finished, so the cell is held at 99.
    bench.services.upload_progress = 1.004;
    bench.Run([](CDocVersionsDlg& dialog) {
        // Only the upload half is fixed here; the text after the slash is left open.
        EXPECT_TRUE(Cell(dialog, 2, kVersionsColumnUpDown).startsWith(QStringLiteral("99 / ")));
        EXPECT_EQ(Cell(dialog, 1, kVersionsColumnUpDown), QStringLiteral("100 / 100"));
        // Only its details; nothing else while it uploads.
        Select(dialog, {2});
        EXPECT_TRUE(Button(&dialog, kIdVersionsDetails)->isEnabled());
        for (int id :
             {kIdVersionsView, kIdVersionsExport, kIdVersionsArchive, kIdVersionsRollback, kIdVersionsImport})
            EXPECT_FALSE(Button(&dialog, id)->isEnabled()) << id;
    });
}

// Goes from one row to two rows to a right click, checking after each step that the states were
// worked out anew. Rollback needs a single row that is not the newest, details need a single row,
// and comparing needs two.
TEST(DocVersionsDlg, ButtonsAndMenuFollowTheSelection)
{
    VersionsBench bench;
    bench.Run([](CDocVersionsDlg& dialog) {
        // The newest row: no rollback to it.
        EXPECT_FALSE(Button(&dialog, kIdVersionsRollback)->isEnabled());
        EXPECT_TRUE(Button(&dialog, kIdVersionsView)->isEnabled());
        Select(dialog, {0});
        EXPECT_TRUE(Button(&dialog, kIdVersionsRollback)->isEnabled());
        EXPECT_TRUE(Button(&dialog, kIdVersionsImport)->isEnabled());
        Select(dialog, {0, 2});
        EXPECT_TRUE(Button(&dialog, kIdVersionsCompare)->isEnabled());
        EXPECT_FALSE(Button(&dialog, kIdVersionsDetails)->isEnabled());
        EXPECT_FALSE(Button(&dialog, kIdVersionsRollback)->isEnabled());

        // The menu of a right click on a row: that row alone, the same states.
        const QRect first = dialog.List().visualItemRect(dialog.List().topLevelItem(1));
        // The click lands on row 1 while rows 0 and 2 are selected, and has to replace both
        // instead of adding to them.
        EXPECT_TRUE(dialog.List().SelectForMenu(first.center()));
        EXPECT_EQ(dialog.List().SelectedRows(), QList<int>{1});
        // The menu is built without being shown, so its entries can be read with no second modal
        // loop. The caller owns it.
        const std::unique_ptr<QMenu> menu = dialog.List().MakeMenu();
        QStringList items;
        for (QAction* action : menu->actions())
            items << (action->isSeparator() ? QStringLiteral("|") : action->text());
        EXPECT_EQ(items.join(QLatin1Char(' ')),
                  QStringLiteral("&Details... | &View | E&xport... &Archive... | &Compare | &Rollback"));
        // Each action carries its command id as data. Row 1 is version 2, a single and not the
        // newest version, so everything but Compare is enabled, Rollback included.
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                EXPECT_EQ(action->isEnabled(), action->data().toInt() != kIdVersionsCompare)
                    << action->text().toStdString();
        // Empty space: the first selected row loses its selection, no menu.
        EXPECT_FALSE(dialog.List().SelectForMenu(QPoint(2, dialog.List().viewport()->height() - 2)));
        EXPECT_TRUE(dialog.List().SelectedRows().isEmpty());
    });
}

TEST(DocVersionsDlg, CompareNeedsAListedTypeAndReadOnlyManagersNeitherRollBackNorImport)
{
    VersionsBench bench;
    // Changed before Run, so that the dialog sees the new name from the start. The cast relies on
    // the bench having put a VellumcrestDocument into the header.
    static_cast<VellumcrestDocument*>(bench.info.header_object.get())->SetDocumentName("Plan.docx");
    bench.params.read_only = true;
    bench.Run([](CDocVersionsDlg& dialog) {
        Select(dialog, {0, 1});
        EXPECT_FALSE(Button(&dialog, kIdVersionsCompare)->isEnabled());
        Select(dialog, {0});
        EXPECT_FALSE(Button(&dialog, kIdVersionsRollback)->isEnabled());
        EXPECT_FALSE(Button(&dialog, kIdVersionsImport)->isEnabled());
        // Called directly, past the disabled button, to show that the handler checks the rights
        // itself. A rollback_point of 0 means that no rollback was chosen.
        dialog.OnRollback();
        EXPECT_EQ(dialog.Params().rollback_point, 0u);
    });
}

// Follows one rollback from the question to the shortened list, then leaves through Cancel, which
// now asks because the rollback counts as a change.
TEST(DocVersionsDlg, RollbackAsksThenListsUpToTheSelectedVersionAndCancelThenAsks)
{
    VersionsBench bench;
    // Used up in order: Yes to the rollback, No to discarding the changes, then Yes to discarding
    // them.
    bench.services.prompter.Answer(PromptAnswer::Yes).Answer(PromptAnswer::No).Answer(PromptAnswer::Yes);
    const int result = bench.Run([&bench](CDocVersionsDlg& dialog) {
        // The newest row: nothing happens, nothing is asked.
        dialog.OnRollback();
        EXPECT_TRUE(bench.services.prompter.asked().empty());
        Select(dialog, {0});
        dialog.OnRollback();
        ASSERT_EQ(bench.services.prompter.asked().size(), 1u);
        EXPECT_EQ(bench.services.prompter.asked()[0].text, QString::fromLatin1(kVersionsRollbackQuestion));
        // The point is the first version to go, not the one to keep: selecting version 1 gives 2,
        // and only version 1 stays listed.
        EXPECT_EQ(dialog.Params().rollback_point, 2u);
        EXPECT_TRUE(dialog.IsModified());
        EXPECT_TRUE(dialog.windowTitle().endsWith(QStringLiteral(" *")));
        ASSERT_EQ(dialog.List().topLevelItemCount(), 1);
        EXPECT_EQ(Cell(dialog, 0, kVersionsColumnId), QStringLiteral("1"));
        // Cancel asks; No keeps the dialog, Yes closes it.
        Button(&dialog, kIdCancel)->click();
        EXPECT_TRUE(dialog.isVisible());
        Button(&dialog, kIdCancel)->click();
        EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_EQ(result, kIdCancel);
    // One question for the rollback and one for each click on Cancel, so entry 1 is the first
    // discard question.
    ASSERT_EQ(bench.services.prompter.asked().size(), 3u);
    EXPECT_EQ(bench.services.prompter.asked()[1].text,
              QString::fromLatin1(CDocResizeDialog::kDiscardChangesText));
}

// Counterpart to the rollback test: with nothing modified the same button closes the dialog at
// once.
TEST(DocVersionsDlg, CancelWithoutChangesAsksNothing)
{
    VersionsBench bench;
    const int result = bench.Run([](CDocVersionsDlg& dialog) { Button(&dialog, kIdCancel)->click(); });
    EXPECT_EQ(result, kIdCancel);
    EXPECT_TRUE(bench.services.prompter.asked().empty());
}

QPlainTextEdit* Description(QWidget* details)
{
    return static_cast<QPlainTextEdit*>(FindControl(details, kIdVersionDetailsDescription));
}

// Opens the details of the row; in them the action runs.
void OpenDetails(VersionsBench& bench, CDocVersionsDlg& dialog, int row,
                 std::function<void(QWidget*)> in_details)
{
    // Registered while the script is still inside the body of the outer dialog; it has to be there
    // before OnProperties opens the window.
    bench.script.Expect(kDetailsTitle).Run(std::move(in_details));
    Select(dialog, {row});
    // The details run modally, so in_details has finished by the time this returns and the caller
    // can check its effects at once.
    dialog.OnProperties();
}

// The right to edit depends on both the permission word and the creator: as an Author, bob may
// change version 2, which he made, but not version 1 by alice.
TEST(DocVersionsDlg, DetailsShowTheVersionAndAnAuthorEditsOwnVersionsOnly)
{
    VersionsBench bench(499);
    bench.services.user_name = QStringLiteral("bob");
    bench.Run([&bench](CDocVersionsDlg& dialog) {
        // Alice's version: read-only for bob.
        OpenDetails(bench, dialog, 0, [](QWidget* details) {
            EXPECT_TRUE(static_cast<CVersionPropertiesDlg*>(details)->IsReadOnly());
            EXPECT_TRUE(Description(details)->isReadOnly());
            EXPECT_FALSE(Button(details, kIdOk)->isEnabled());
            // This is the stored size of 1023, not the 2046 that the metadata gives as the file
            // size.
            EXPECT_EQ(static_cast<QLabel*>(FindControl(details, kIdVersionDetailsSize))->text(),
                      QStringLiteral("1023 bytes (100% uploaded)"));
            EXPECT_EQ(static_cast<QLabel*>(FindControl(details, kIdVersionDetailsReceipt))->text(),
                      QStringLiteral("No"));
            EXPECT_TRUE(Description(details)->toPlainText().startsWith(QStringLiteral("  first")));
            Button(details, kIdCancel)->click();
        });
        EXPECT_FALSE(dialog.IsModified());
        // His own: OK without typing acts as Cancel.
        OpenDetails(bench, dialog, 1, [](QWidget* details) {
            EXPECT_FALSE(Description(details)->isReadOnly());
            Button(details, kIdOk)->click();
        });
        EXPECT_FALSE(dialog.IsModified());
        EXPECT_TRUE(dialog.Params().changed_versions.empty());
        // Typing marks the dialog; Cancel takes the mark back.
        OpenDetails(bench, dialog, 1, [&dialog](QWidget* details) {
            // The text change reaches the versions dialog while the details are still open, so the
            // mark is set before OK or Cancel is chosen.
            Description(details)->setPlainText(QStringLiteral("not kept"));
            EXPECT_TRUE(dialog.IsModified());
            Button(details, kIdCancel)->click();
        });
        EXPECT_FALSE(dialog.IsModified());
        // Typed and OK: the description goes into the metadata, once.
        for (int round = 0; round < 2; ++round)
            OpenDetails(bench, dialog, 1, [](QWidget* details) {
                Description(details)->setPlainText(QStringLiteral("bob's\nsecond draft"));
                Button(details, kIdOk)->click();
            });
        EXPECT_TRUE(dialog.IsModified());
        // Both rounds changed version 2, yet it is listed once.
        EXPECT_EQ(dialog.Params().changed_versions, std::vector<std::uint32_t>{2});
        // The metadata keeps the whole text with its line break; only the cell shortens it to the
        // first line and "...".
        EXPECT_EQ(CDocVersionsDlg::MetadataOf(bench.Version(1))->Description.str(), "bob's\nsecond draft");
        EXPECT_EQ(Cell(dialog, 1, kVersionsColumnDescription), QStringLiteral("bob's..."));
        // No rollback for an Author.
        Select(dialog, {0});
        EXPECT_FALSE(Button(&dialog, kIdVersionsRollback)->isEnabled());
    });
}

TEST(DocVersionsDlg, AnUnknownPermissionWordIsAReadersAndAVersionWithoutMetadataShowsEmptyCells)
{
    VersionsBench bench(7);
    bench.Version(1).metadata_object.reset();
    // Cleared for the snapshot as a whole, to agree with the metadata taken from version 2 above.
    bench.info.presence_flags &= ~vellumcrest_object_info::kVersionMetadata;
    bench.Run([&bench](CDocVersionsDlg& dialog) {
        EXPECT_EQ(dialog.Access(), VersionsAccess::Reader);
        EXPECT_EQ(Cell(dialog, 1, kVersionsColumnDescription), QString());
        EXPECT_EQ(Cell(dialog, 1, kVersionsColumnFileSize), QString());
        // Full or Delta is known without metadata, so this cell stays filled while description and
        // file size are empty.
        EXPECT_EQ(Cell(dialog, 1, kVersionsColumnType), QStringLiteral("Delta"));
        Select(dialog, {0});
        EXPECT_FALSE(Button(&dialog, kIdVersionsRollback)->isEnabled());
        EXPECT_FALSE(Button(&dialog, kIdVersionsImport)->isEnabled());
        dialog.OnRollback();
        EXPECT_EQ(dialog.Params().rollback_point, 0u);
        // A Reader's own version is read-only too.
        OpenDetails(bench, dialog, 0, [](QWidget* details) {
            EXPECT_TRUE(static_cast<CVersionPropertiesDlg*>(details)->IsReadOnly());
            Button(details, kIdCancel)->click();
        });
    });
}

// Here kVersionMetadata stays set although version 2 has none, so the details have to look at the
// version itself. Even full rights cannot edit a description that has no metadata to go into.
TEST(DocVersionsDlg, AManagerSeesTheDetailsOfAVersionWithoutMetadataReadOnly)
{
    VersionsBench bench;
    bench.Version(1).metadata_object.reset();
    bench.Run([&bench](CDocVersionsDlg& dialog) {
        OpenDetails(bench, dialog, 1, [](QWidget* details) {
            EXPECT_TRUE(static_cast<CVersionPropertiesDlg*>(details)->IsReadOnly());
            EXPECT_EQ(static_cast<QLabel*>(FindControl(details, kIdVersionDetailsFileSize))->text(),
                      QString());
            EXPECT_FALSE(Button(details, kIdOk)->isEnabled());
            // Enter: OK of a read-only details dialog changes nothing.
            static_cast<Dialog*>(details)->accept();
        });
        EXPECT_TRUE(dialog.Params().changed_versions.empty());
    });
}

// Follows the clear files through the dialog: written on first use, found again by a second View
// and by Compare, and on OK first requested to be closed and then handed to deletion.
TEST(DocVersionsDlg, ViewWritesEachVersionOnceReadOnlyAndOkHandsTheFilesToSecureDeletion)
{
    VersionsBench bench;
    const int result = bench.Run([&bench](CDocVersionsDlg& dialog) {
        Select(dialog, {1});
        dialog.OnView();
        dialog.OnView();
        // Two calls to View led to one write, but each one launches, so the launches below number
        // two with the same path.
        EXPECT_EQ(bench.services.writes, std::vector<std::uint32_t>{2});
        // The second View finds its file: no second warning.
        EXPECT_EQ(bench.services.warnings, 1);
        ASSERT_EQ(bench.services.launches.size(), 2u);
        const QString path = bench.services.launches[0].path;
        EXPECT_TRUE(path.endsWith(QStringLiteral("/Plan (version 2).txt"))) << path.toStdString();
        EXPECT_EQ(bench.services.launches[1].path, path);
        // Not on the user's trust list: through the chooser.
        EXPECT_TRUE(bench.services.launches[0].open_with);
        EXPECT_EQ(QFileInfo(path).permissions() & QFileDevice::WriteOwner, 0);

        // Compare: the older version first, its file already there.
        Select(dialog, {2, 1});
        dialog.OnCompare();
        // Version 2 is taken from the file that View left behind; only version 3 is written anew.
        // The rows were given as 2, 1, so the order of the comparison comes from the versions and
        // not from the selection.
        EXPECT_EQ(bench.services.writes, (std::vector<std::uint32_t>{2, 3}));
        ASSERT_EQ(bench.services.comparisons.size(), 1u);
        EXPECT_EQ(bench.services.comparisons[0].older, path);
        EXPECT_TRUE(bench.services.comparisons[0].newer.endsWith(QStringLiteral("/Plan (version 3).txt")));
        EXPECT_TRUE(bench.services.comparisons[0].output.endsWith(
            QStringLiteral("/Plan (version 2 to version 3).txt")));
        // Counts the files for versions 2 and 3, not the name given for the output of the
        // comparison.
        EXPECT_EQ(dialog.VersionFileCount(), 2);
        // What the OK button runs (it is enabled only once something changed).
        dialog.accept();
    });
    EXPECT_EQ(result, kIdOk);
    EXPECT_EQ(bench.services.close_reason, QString::fromLatin1(kVersionsCloseToDelete));
    EXPECT_EQ(bench.services.close_requests.size(), 2);
    EXPECT_EQ(bench.services.deleted.size(), 2);
    EXPECT_TRUE(bench.services.deleted.contains(bench.services.comparisons.at(0).older));
    // Viewing and comparing change nothing in the document, so no question comes up on the way
    // out.
    EXPECT_TRUE(bench.services.prompter.asked().empty());
}

// Covers two ways for View to fail: version 1 has no data to write, and version 3 is written but
// cannot be launched. Each has its own message.
TEST(DocVersionsDlg, AMissingVersionAsksForADownloadAndAFailedLaunchSaysSo)
{
    VersionsBench bench;
    bench.services.missing_versions = {1};
    bench.services.launch_works = false;
    // On the trust list the file is opened directly, without the chooser, so open_with is false
    // below.
    bench.services.trusted = true;
    bench.services.prompter.Answer(PromptAnswer::Ok).Answer(PromptAnswer::Ok);
    bench.Run([&bench](CDocVersionsDlg& dialog) {
        Select(dialog, {0});
        dialog.OnView();
        EXPECT_TRUE(bench.services.launches.empty());
        // The failed write must not leave an entry behind, or the dialog would later ask for the
        // deletion of a file it never made.
        EXPECT_EQ(dialog.VersionFileCount(), 0);
        Select(dialog, {2});
        dialog.OnView();
        // The launch is recorded although it fails, which tells this case apart from version 1,
        // where no launch was tried.
        ASSERT_EQ(bench.services.launches.size(), 1u);
        EXPECT_FALSE(bench.services.launches[0].open_with);
    });
    ASSERT_EQ(bench.services.prompter.asked().size(), 2u);
    EXPECT_EQ(bench.services.prompter.asked()[0].text, QString::fromLatin1(kVersionsNeedsDownload));
    EXPECT_EQ(bench.services.prompter.asked()[1].text, QString::fromLatin1(kVersionsLaunchFailed));
}

// A document name that is a legal file name (254 bytes) is
// pushed past the 255 bytes of one name by " (version 2)"; View must still
// show the version, under a shortened name.
TEST(DocVersionsDlg, ViewOfALegalLongNameShowsTheVersionOrSaysWhy)
{
    VersionsBench bench;
    // 250 letters and ".txt" make 254 bytes. " (version 2)" adds 12 and gives 266, so at least 11
    // have to be cut from the name itself, leaving suffix and extension whole.
    static_cast<VellumcrestDocument*>(bench.info.header_object.get())
        ->SetDocumentName(std::string(250, 'L') + ".txt");
    bench.Run([](CDocVersionsDlg& dialog) {
        Select(dialog, {1});
        dialog.OnView();
    });
    ASSERT_EQ(bench.services.launches.size(), 1u) << "View did nothing and said nothing";
    const QString shown = QFileInfo(bench.services.launches[0].path).fileName();
    // Measured in UTF-8 bytes, as the limit for a name counts bytes and not characters.
    EXPECT_LE(shown.toUtf8().size(), 255);
    EXPECT_TRUE(shown.endsWith(QStringLiteral(" (version 2).txt"))) << shown.toStdString();
}

// The dialog may not go away while a file it wrote is still in use, because the deletion happens
// on leaving. Cancel is bound by this just as OK is.
TEST(DocVersionsDlg, AFileTheUserWillNotCloseKeepsTheDialogOpen)
{
    VersionsBench bench;
    bench.services.cancel_close = true;
    bench.Run([&bench](CDocVersionsDlg& dialog) {
        Select(dialog, {0});
        dialog.OnView();
        Button(&dialog, kIdCancel)->click();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(bench.services.deleted.isEmpty());
        // The user gives way now, so the same click closes the dialog and the one written file is
        // deleted.
        bench.services.cancel_close = false;
        Button(&dialog, kIdCancel)->click();
        EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_EQ(bench.services.deleted.size(), 1);
}

TEST(DocVersionsDlg, ExportAndArchiveHandTheSelectedVersionToTheController)
{
    VersionsBench bench;
    bench.services.prompter.Answer(PromptAnswer::Ok);
    bench.Run([](CDocVersionsDlg& dialog) {
        Select(dialog, {1});
        Button(&dialog, kIdVersionsExport)->click();
        Button(&dialog, kIdVersionsArchive)->click();
        Button(&dialog, kIdVersionsImport)->click();
    });
    // Object 77 and version 2, the id of row 1 and not its index. Both lists hold exactly one
    // entry, so each click led to one call.
    const std::vector<std::pair<std::int64_t, std::uint32_t>> expected{{77, 2}};
    EXPECT_EQ(bench.services.exports, expected);
    EXPECT_EQ(bench.services.archives, expected);
    ASSERT_EQ(bench.services.prompter.asked().size(), 1u);
    EXPECT_EQ(bench.services.prompter.asked()[0].text, QStringLiteral("NOT IMPLEMENTED"));
}

} // namespace
} // namespace vc::test::doc_versions_dlg_test
