// The create wizard as a whole: its captions, the new document's file, the
// question at Cancel and the end of the session under it.
#include "create_wiz_bench.h"
#include "support/log_capture.h"
#include "support/ui/grab.h"
#include "support/ui/wait_until.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/documents/create_wizard/create_wiz_banner.h"
#include "ui/documents/create_wizard/create_wiz_dlg.h"
#include "ui/documents/create_wizard/create_wiz_page_folder.h"
#include "ui/documents/create_wizard/create_wiz_page_names.h"

#include <QLineEdit>

#include <gtest/gtest.h>

namespace vc::test::create_wiz_dlg_test {
namespace {

using create_wiz_bench::CreateWizBench;
using create_wiz_bench::ReadFile;
using create_wiz_bench::WriteFile;

// The cast is unchecked, so it may be given only the window of a CCreateWizDlg run by the script.
CCreateWizDlg& Wizard(QWidget* modal)
{
    return *static_cast<CCreateWizDlg*>(modal);
}

// Leaves the wizard through Cancel and Yes.
void CancelWizard(CreateWizBench& bench, ModalScript& script)
{
    // Answers are used up in the order they are queued, so a test that expects an earlier question
    // must queue that answer before calling this.
    bench.office.prompter.Answer(PromptAnswer::Yes);
    script.Press(QStringLiteral("Cancel"));
}

TEST(CreateWizDlg, EachModeHasItsCaptionAndAnOverrideWins)
{
    // The file import is the one mode whose caption depends on the count: one file gives "Import
    // Document", two give "Import Documents". The last row has one file too, but its own title
    // replaces the mode's caption completely.
    const struct
    {
        std::int32_t mode;
        int files;
        const char* override_title;
        const char* caption;
    } cases[] = {
        {kCreateWizNewDocument, 0, "", "Vellumcrest - New Document"},
        {kCreateWizNewFolder, 0, "", "Vellumcrest - New Document Folder"},
        {kCreateWizImportFiles, 1, "", "Vellumcrest - Import Document"},
        {kCreateWizImportFiles, 2, "", "Vellumcrest - Import Documents"},
        {kCreateWizImportDirectory, 0, "", "Vellumcrest - Import Directory"},
        {kCreateWizImportDetected, 2, "", "Vellumcrest - Import Detected Documents"},
        {kCreateWizInterOfficeCopy, 0, "", "Vellumcrest - Inter-office Copy Documents"},
        {kCreateWizImportFiles, 1, "Vellumcrest - Import Chat Log", "Vellumcrest - Import Chat Log"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        CreateWizBench bench(c.mode);
        for (int index = 0; index < c.files; ++index)
            bench.files.append(bench.Root() + QStringLiteral("/file%1.txt").arg(index));
        // Set for every mode to keep the loop simple; the directory import needs it, because an
        // empty directory is fatal there.
        bench.info.directory = bench.Root();
        bench.info.title = QString::fromLatin1(c.override_title);
        // The caption is checked by handing it to Expect; no other assertion in this loop looks at
        // it. The whole script must be in place before DoModal, which returns only when the wizard
        // has ended.
        auto& step = bench.office.modal.Expect(QString::fromLatin1(c.caption));
        CancelWizard(bench, step);
        CCreateWizDlg wizard(bench.info);
        EXPECT_EQ(wizard.DoModal(), kIdCancel);
        EXPECT_TRUE(bench.office.modal.finished());
    }
}

TEST(CreateWizDlg, ANewDocumentStartsAsItsTemplateOrEmpty)
{
    // Templates are matched by extension, ignoring case, and the data folder goes before the
    // user's. "report.txt" therefore starts as A.TXT with "data first", although the user's folder
    // has a file of exactly that name. "sheet.ods" finds nothing in the data folder and falls
    // through to Sheet.ODS. The key "b.*" picks b.txt over the earlier A.TXT.
    const struct
    {
        const char* what;
        const char* name;
        const char* template_key;
        const char* expected_name;
        const char* content;
    } cases[] = {
        {"no name", "", "", "New File Name", ""},
        {"no template for the extension", "doc.zzq", "", "doc.zzq", ""},
        {"no extension", "notes", "", "notes", ""},
        // data: "A.TXT" before "b.txt" in name order, both before Templates.
        {"the data folder's first match", "report.txt", "", "report.txt", "data first"},
        {"the user's Templates folder", "sheet.ods", "", "sheet.ods", "home sheet"},
        {"the record's key", "letter.txt", "b.*", "letter.txt", "data second"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CreateWizBench bench(kCreateWizNewDocument);
        // b.txt is written before A.TXT, so taking the files in the order they were created would
        // give "data second" and fail the row that expects the first by name.
        WriteFile(bench.DataTemplates() + QStringLiteral("/b.txt"), "data second");
        WriteFile(bench.DataTemplates() + QStringLiteral("/A.TXT"), "data first");
        WriteFile(bench.UserTemplates() + QStringLiteral("/report.txt"), "home report");
        WriteFile(bench.UserTemplates() + QStringLiteral("/Sheet.ODS"), "home sheet");
        bench.settings.name = c.name;
        bench.info.template_key = QString::fromLatin1(c.template_key);
        QString shown_name;
        auto& step =
            bench.office.modal.Expect(QStringLiteral("Vellumcrest - New Document")).Run([&](QWidget* modal) {
                // The field is read while the wizard is open and copied into a local, since the
                // comparison happens after DoModal has returned.
                shown_name = qobject_cast<QLineEdit*>(FindControl(modal, kIdNamesName))->text();
            });
        CancelWizard(bench, step);
        CCreateWizDlg wizard(bench.info);
        wizard.DoModal();
        // The name is settled when the file is prepared, not at Finish: this wizard is cancelled,
        // yet an empty name has already become "New File Name" in the settings and the file's path
        // is in the list.
        EXPECT_EQ(bench.settings.name, c.expected_name);
        EXPECT_EQ(shown_name, QString::fromLatin1(c.expected_name));
        // Stops the row here if no file was added, because the next lines index the list.
        ASSERT_EQ(bench.files.size(), 1);
        EXPECT_EQ(bench.files[0], bench.Temp() + QLatin1Char('/') + QString::fromLatin1(c.expected_name));
        EXPECT_EQ(ReadFile(bench.files[0]), QByteArray(c.content));
    }
}

TEST(CreateWizDlg, ANewFileThatCannotBeMadeEndsTheWizardAsCancelled)
{
    // The name decides which step fails. "report.txt" has a template with its extension, so the
    // copy is tried; "notes" has no extension and goes straight to creating an empty file. A
    // refused temporary name is logged with the same text as a failed creation.
    const struct
    {
        const char* what;
        const char* name;
        bool refuse_name;
        const char* log_text;
    } cases[] = {
        {"the template copy fails", "report.txt", false,
         "CCreateWizDlg::PrepareNewFile - failed to copy template file"},
        {"the empty file fails", "notes", false, "CCreateWizDlg::PrepareNewFile - failed to create new file"},
        {"no temporary name", "notes", true, "CCreateWizDlg::PrepareNewFile - failed to create new file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CreateWizBench bench(kCreateWizNewDocument);
        WriteFile(bench.DataTemplates() + QStringLiteral("/report.txt"), "data");
        bench.settings.name = c.name;
        bench.services.refuse_temp_names = c.refuse_name;
        // The folder in this path is never created, so neither a copy nor a new file can be
        // written there.
        bench.services.forced_temp_path =
            bench.Root() + QStringLiteral("/no such folder/") + QString::fromLatin1(c.name);
        // One answer is queued and no modal step is expected: the failure message is the only
        // prompt, and the wizard ends without the discard question.
        bench.office.prompter.Answer(PromptAnswer::Ok);
        // Capturing starts before the wizard is constructed, so the message is caught whether it
        // comes from the constructor or from DoModal.
        LogCapture log;
        CCreateWizDlg wizard(bench.info);
        EXPECT_EQ(wizard.DoModal(), kIdCancel);
        ASSERT_EQ(bench.office.prompter.asked().size(), 1u);
        EXPECT_EQ(bench.office.prompter.asked()[0].text, QStringLiteral("Unable to create new file."));
        EXPECT_TRUE(log.contains(c.log_text));
        // A failed file must not leave its path behind, or the caller would go on with a document
        // that is not there.
        EXPECT_TRUE(bench.files.isEmpty());
    }
}

TEST(CreateWizDlg, CancelAsksAndNoKeepsEveryEntry)
{
    CreateWizBench bench(kCreateWizImportFiles);
    bench.files.append(bench.Root() + QStringLiteral("/a.txt"));
    bench.settings.name = "a.txt";
    QString name_after_no;
    // No page has the index -1, so the later check for 0 also proves that the action ran.
    int page_after_no = -1;
    // The first Cancel gets No and leaves the wizard open for the next steps; the second gets Yes
    // and ends it.
    bench.office.prompter.Answer(PromptAnswer::No).Answer(PromptAnswer::Yes);
    bench.office.modal.Expect(QStringLiteral("Vellumcrest - Import Document"))
        .Type(QString::number(kIdNamesName), QStringLiteral("renamed.txt"))
        .Press(QStringLiteral("Cancel"))
        .Run([&](QWidget* modal) {
            name_after_no = qobject_cast<QLineEdit*>(FindControl(modal, kIdNamesName))->text();
            page_after_no = Wizard(modal).GetActiveIndex();
        })
        .Press(QStringLiteral("Cancel"));
    CCreateWizDlg wizard(bench.info);
    EXPECT_EQ(wizard.DoModal(), kIdCancel);
    EXPECT_TRUE(bench.office.modal.finished());
    // Both presses of Cancel must ask. One question fewer would mean that a Cancel closed the
    // wizard, or was ignored, without asking.
    ASSERT_EQ(bench.office.prompter.asked().size(), 2u);
    EXPECT_EQ(bench.office.prompter.asked()[0].text,
              QStringLiteral("Are you sure you want to discard your changes?"));
    EXPECT_EQ(bench.office.prompter.asked()[0].buttons, PromptButtons::YesNo);
    EXPECT_EQ(name_after_no, QStringLiteral("renamed.txt"));
    EXPECT_EQ(page_after_no, 0);
    // Nothing was written into the settings.
    EXPECT_EQ(bench.settings.name, "a.txt");
}

TEST(CreateWizDlg, TheEndOfTheSessionEndsItWithoutAsking)
{
    CreateWizBench bench(kCreateWizNewFolder);
    // The popups are killed from inside the running wizard, so DoModal has to unwind with the
    // killed result. No answer is queued, as no question may be asked on this path.
    bench.office.modal.Expect(QStringLiteral("Vellumcrest - New Document Folder")).Run([&](QWidget*) {
        bench.office.registry.KillAllPopups();
    });
    CCreateWizDlg wizard(bench.info);
    EXPECT_EQ(wizard.DoModal(), kKilledResult);
    EXPECT_TRUE(bench.office.prompter.asked().empty());
}

TEST(CreateWizDlg, FinishEndsWithTheFinishResultAndTheCompleteSettings)
{
    CreateWizBench bench(kCreateWizNewFolder);
    // The typed text holds a single backslash, at which the path is split: "Projects\Beta" is
    // stored as the two folders "Projects" and "Beta".
    bench.office.modal.Expect(QStringLiteral("Vellumcrest - New Document Folder"))
        .Type(QString::number(1170), QStringLiteral("Projects\\Beta"))
        .Type(QString::number(1091), QStringLiteral("The beta project"))
        .Press(QStringLiteral("Next >"))
        .Press(QStringLiteral("Finish"));
    CCreateWizDlg wizard(bench.info);
    EXPECT_EQ(wizard.DoModal(), kIdWizFinish);
    // Pins the number itself. The comparison above would still pass if the constant changed, while
    // anything relying on the plain value would break.
    EXPECT_EQ(kIdWizFinish, 12325);
    const std::vector<std::string> folders = {"Projects", "Beta"};
    EXPECT_EQ(bench.settings.folders, folders);
    EXPECT_EQ(bench.settings.description, "The beta project");
    // Nothing is changed on the share page, so the stored list is the one it started with. With
    // alice alone there are no keys to sign, which is why the signature list below stays null.
    EXPECT_EQ(EntriesOf(bench.settings.share_list),
              (std::vector<std::pair<std::string, std::int32_t>>{{"alice", 4095}}));
    EXPECT_EQ(bench.info.key_signatures, nullptr);
}

TEST(CreateWizDlg, TheBannersBlackBandRunsAcrossTheWholePage)
{
    CreateWizBench bench(kCreateWizNewFolder);
    QColor beyond_banner;
    bool wider = false;
    auto& step = bench.office.modal.Expect().Run([&](QWidget* modal) {
        CreateWizPage* page = Wizard(modal).FolderPage();
        modal->resize(modal->width() + 150, modal->height());
        // The page gets its new width through the layout, possibly after resize has returned, so
        // the pixel is taken only after waiting. The window grows by 150 and the page must end
        // more than 100 wider than the banner.
        wider = WaitUntil([&] { return page->width() > kCreateWizBannerWidth + 100; });
        // The point lies three pixels from the page's right edge and halfway down the banner's
        // height, well past the banner's own width, so the colour there comes from the extended
        // band.
        beyond_banner = PixelAt(page, QPoint(page->width() - 3, kCreateWizBannerHeight / 2));
    });
    CancelWizard(bench, step);
    CCreateWizDlg wizard(bench.info);
    wizard.DoModal();
    EXPECT_TRUE(wider);
    EXPECT_EQ(beyond_banner, QColor(Qt::black));
}

} // namespace
} // namespace vc::test::create_wiz_dlg_test
