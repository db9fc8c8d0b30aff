// The miscellaneous page: its values opened and stored, the custom texts
// imported from and exported to files through the file dialog, refused
// imports that leave the text alone, Reset, and the buttons of each row.
#include "policy_editor_bench.h"
#include "support/temp_dir.h"
#include "ui/security/policy_editor/office_options_misc_page.h"

#include <QFileDialog>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace vc::test::policy_editor {
namespace {

using namespace vc::security;

// These are row positions in the page's list of 20 texts, counted from 0. For the warnings the
// tests also use the position as the index for GetCustomWarningText, so moving a row breaks both
// uses.
constexpr int kEditWarningRow = 0;
constexpr int kUnsafePathRow = 10;
constexpr int kLoginWarningRow = 17;
constexpr int kWelcomeDocumentRow = 18;

// The sheet in tabbed mode on the miscellaneous page; after answers the
// modal windows the action opens.
int RunMiscPage(PolicyEditorBench& b, const std::function<void(COfficeOptionsDlg&)>& action,
                const std::function<void(ModalScript&)>& after = {})
{
    // The bench's setters may have marked the policy as modified. Clearing the flag here makes it
    // speak for the action alone.
    b.policy.SetModified(false);
    COfficeOptionsDlg sheet(b.policy, false, b.session, nullptr);
    // The sheet itself is the first modal window of the script. Its action runs inside DoModal,
    // once the third tab is showing.
    b.modal.Expect().Run([&](QWidget*) {
        PolicyEditorBench::ShowTab(sheet, 2);
        action(sheet);
        // An action that does not close the sheet would leave DoModal waiting. kLeftOpen ends it
        // with a result that differs from OK and Cancel.
        if (sheet.isVisible())
            sheet.done(kLeftOpen);
    });
    // Windows opened by the action come after the sheet, so their expectations are queued behind
    // it. This has to happen before DoModal, which blocks until the sheet is closed.
    if (after)
        after(b.modal);
    const int result = sheet.DoModal();
    EXPECT_TRUE(b.modal.finished());
    return result;
}

void AnswerFileDialog(ModalScript& script, const QString& title, const std::string& path,
                      const QString& press)
{
    // The path is typed into "fileNameEdit", the name field of Qt's own file dialog. A native
    // dialog of the platform would have no such widget.
    script.Expect(title)
        .Run([](QWidget* window) { ASSERT_NE(qobject_cast<QFileDialog*>(window), nullptr); })
        .Type(QStringLiteral("fileNameEdit"), QString::fromStdString(path))
        .Press(press);
}

void SelectRow(const COfficeOptionsDlg& sheet, int row)
{
    auto& list = Control<QTreeWidget>(&sheet.MiscPage(), kIdTextsList);
    list.setCurrentItem(list.topLevelItem(row));
}

// The second column says "yes" or "no" for a custom text. A row that does not exist gives an empty
// string instead of failing.
QString CustomCell(const COfficeOptionsDlg& sheet, int row)
{
    return RowTexts(&sheet.MiscPage(), kIdTextsList, 1).value(row);
}

// Binary mode and the read by iterators keep every byte, including the zero byte that an export
// ends with.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(OfficeOptionsMiscPage, RefusedImportsTellWhyAndLeaveTheTextAlone)
{
    TempDir files;
    const std::string empty = (files.path() / "empty.rtf").string();
    // Opening the stream is enough to create the file; nothing is written, so its size is 0.
    std::ofstream(empty, std::ios::binary).flush();
    const std::string large = (files.path() / "large.rtf").string();
    std::ofstream(large, std::ios::binary).flush();
    // 0x800001 is 8,388,609 bytes, one more than 8 MiB. Resizing sets that length without writing
    // the contents.
    std::filesystem::resize_file(large, 0x800001);
    // In a folder of its own: the dialog starts in the folder the previous case
    // confirmed, and a dialog listing the pipe will not even offer to open it;
    // the page's own refusal is for a path typed in from elsewhere.
    TempDir pipe_folder;
    const std::string pipe = (pipe_folder.path() / "pipe.rtf").string();
    // Opening a pipe for reading normally blocks until there is a writer, and here there is none.
    // The page has to turn it down instead of waiting, and reports it as an invalid argument.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

    const struct
    {
        const char* name;
        int row;
        std::string path; // empty: no file dialog
        QString text;
        QString caption;
        PromptIcon icon;
    } cases[] = {
        {"empty file", kEditWarningRow, empty, QStringLiteral("File is empty."), QString(), PromptIcon::None},
        {"above what the office data carries", kEditWarningRow, large,
         QStringLiteral("The file is too large."), QStringLiteral("Vellumcrest"), PromptIcon::Warning},
        {"not a plain file", kEditWarningRow, pipe,
         QStringLiteral("Unable to open file:\n\nInvalid argument"), QStringLiteral("Vellumcrest"),
         PromptIcon::Warning},
        {"a warning that cannot be customised",
         kUnsafePathRow,
         {},
         QStringLiteral("This warning cannot be customized."),
         QStringLiteral("Vellumcrest"),
         PromptIcon::Information},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PolicyEditorBench b;
        // A custom text is already in place, so a refused import that cleared or replaced it would
        // show up in the checks below.
        b.policy.SetEditWarningText("{\\rtf1 kept}");
        b.prompter.Answer(PromptAnswer::Ok);
        RunMiscPage(
            b,
            [&](COfficeOptionsDlg& sheet) {
                SelectRow(sheet, c.row);
                Click(&sheet.MiscPage(), kIdImportText);
                EXPECT_FALSE(OkEnabled(sheet));
            },
            [&](ModalScript& script) {
                // The row that cannot be customised is refused before a file dialog opens.
                // Scripting one for it would leave the script unfinished, and RunMiscPage would
                // fail.
                if (!c.path.empty())
                    AnswerFileDialog(script, QStringLiteral("Choose a file to import"), c.path,
                                     QStringLiteral("Open"));
            });
        ASSERT_EQ(b.prompter.asked().size(), 1u);
        EXPECT_EQ(b.prompter.asked()[0].text, c.text);
        EXPECT_EQ(b.prompter.asked()[0].caption, c.caption);
        EXPECT_EQ(b.prompter.asked()[0].icon, c.icon);
        // Index 0 is the text set above through SetEditWarningText. The next check looks at the
        // row that cannot be customised, which must not have gained a text either.
        EXPECT_EQ(b.policy.GetCustomWarningText(0), "{\\rtf1 kept}");
        EXPECT_TRUE(b.policy.GetCustomWarningText(kUnsafePathRow).empty());
        EXPECT_FALSE(b.policy.IsModified());
    }
}

TEST(OfficeOptionsMiscPage, AnImportedTextIsCustomUntilResetAndExportsWithAClosingZeroByte)
{
    TempDir files;
    const std::string source = (files.path() / "edit.rtf").string();
    std::ofstream(source, std::ios::binary) << "{\\rtf1 mine}";
    const std::string exported = (files.path() / "out.rtf").string();

    {
        PolicyEditorBench b;
        // The order follows the action: Ok closes the notice after the export, Yes confirms the
        // reset. Import succeeds without any message.
        b.prompter.Answer(PromptAnswer::Ok).Answer(PromptAnswer::Yes);
        std::vector<QString> cells;
        std::vector<bool> reset_enabled;
        // The row's custom cell and the Reset button are recorded three times, before the import,
        // after it and after the reset. They have to change together: no and disabled, yes and
        // enabled, then no and disabled again.
        const auto note = [&](const COfficeOptionsDlg& sheet) {
            cells.push_back(CustomCell(sheet, kEditWarningRow));
            reset_enabled.push_back(FindControl(&sheet.MiscPage(), kIdResetText)->isEnabled());
        };
        std::string custom_before_reset;
        const int result = RunMiscPage(
            b,
            [&](COfficeOptionsDlg& sheet) {
                SelectRow(sheet, kEditWarningRow);
                note(sheet);
                Click(&sheet.MiscPage(), kIdImportText);
                note(sheet);
                EXPECT_TRUE(OkEnabled(sheet));
                Click(&sheet.MiscPage(), kIdExportText);
                // The policy is read while the sheet is still open, before OK: an import goes into
                // the policy at once.
                custom_before_reset = b.policy.GetCustomWarningText(0);
                Click(&sheet.MiscPage(), kIdResetText);
                note(sheet);
                Click(&sheet, kIdOk);
            },
            [&](ModalScript& script) {
                AnswerFileDialog(script, QStringLiteral("Choose a file to import"), source,
                                 QStringLiteral("Open"));
                AnswerFileDialog(script, QStringLiteral("Choose save file"), exported,
                                 QStringLiteral("Save"));
            });
        EXPECT_EQ(result, kIdOk);
        EXPECT_EQ(cells, (std::vector<QString>{"no", "yes", "no"}));
        EXPECT_EQ(reset_enabled, (std::vector<bool>{false, true, false}));
        EXPECT_EQ(custom_before_reset, "{\\rtf1 mine}");
        // The export adds one zero byte after the text, so the file is a byte longer than the one
        // imported.
        EXPECT_EQ(ReadBytes(exported), std::string("{\\rtf1 mine}") + '\0');
        EXPECT_TRUE(b.policy.GetCustomWarningText(0).empty());
        ASSERT_EQ(b.prompter.asked().size(), 2u);
        EXPECT_EQ(b.prompter.asked()[0].text, QStringLiteral("Export complete."));
        EXPECT_EQ(b.prompter.asked()[1].text,
                  QStringLiteral(
                      "Are you sure you want to reset the text for the selected item to its default value?"));
    }

    // The exported file imports back as the same text.
    PolicyEditorBench again;
    // A second bench imports that file into another row. The closing zero byte has to be dropped
    // on the way in, or the text would differ from the one first imported.
    RunMiscPage(
        again,
        [&](COfficeOptionsDlg& sheet) {
            SelectRow(sheet, kLoginWarningRow);
            Click(&sheet.MiscPage(), kIdImportText);
        },
        [&](ModalScript& script) {
            AnswerFileDialog(script, QStringLiteral("Choose a file to import"), exported,
                             QStringLiteral("Open"));
        });
    // The action never presses OK here and RunMiscPage closes the sheet with kLeftOpen, so the
    // text is in the policy without a confirmation.
    EXPECT_EQ(again.policy.GetLoginWarningText(), "{\\rtf1 mine}");
}

TEST(OfficeOptionsMiscPage, AWarningThatCannotBeCustomisedExportsItsBuiltInTextAfterTheQuestion)
{
    TempDir files;
    const std::string exported = (files.path() / "unsafe.rtf").string();
    PolicyEditorBench b;
    // Yes agrees to export a text that cannot be customised, and the file dialog follows only
    // after that. Ok then closes the message that comes after saving.
    b.prompter.Answer(PromptAnswer::Yes).Answer(PromptAnswer::Ok);
    RunMiscPage(
        b,
        [&](COfficeOptionsDlg& sheet) {
            SelectRow(sheet, kUnsafePathRow);
            Click(&sheet.MiscPage(), kIdExportText);
            // Exporting only reads the text, so it does not count as a change.
            EXPECT_FALSE(OkEnabled(sheet));
        },
        [&](ModalScript& script) {
            AnswerFileDialog(script, QStringLiteral("Choose save file"), exported, QStringLiteral("Save"));
        });
    ASSERT_EQ(b.prompter.asked().size(), 2u);
    EXPECT_EQ(
        b.prompter.asked()[0].text,
        QStringLiteral("This warning cannot be customized.\n\nDo you wish to export the warning anyway?"));
    EXPECT_EQ(b.prompter.asked()[0].icon, PromptIcon::Question);
    EXPECT_EQ(ReadBytes(exported), b.policy.GetUnsafePathWarningText() + '\0');
    // Without this check an empty built-in text would export as a lone zero byte and still match
    // the comparison above.
    EXPECT_FALSE(b.policy.GetUnsafePathWarningText().empty());
}

TEST(OfficeOptionsMiscPage, TheButtonsFollowTheSelectedRow)
{
    PolicyEditorBench b;
    // This gives the row after the welcome document a custom text, which is what enables Reset
    // there.
    b.policy.SetWelcomeMessageText("hello");
    RunMiscPage(b, [&](COfficeOptionsDlg& sheet) {
        const QWidget& page = sheet.MiscPage();
        // The states are listed in the order import, export, view, reset; the expected lists below
        // are read the same way.
        const auto states = [&] {
            std::vector<bool> enabled;
            for (const int id : {kIdImportText, kIdExportText, kIdViewText, kIdResetText})
                enabled.push_back(FindControl(&page, id)->isEnabled());
            return enabled;
        };
        EXPECT_EQ(RowTexts(&page, kIdTextsList).size(), 20);
        // With no row selected there is nothing to act on, so all four buttons are off.
        EXPECT_EQ(states(), (std::vector<bool>{false, false, false, false}));
        SelectRow(sheet, kWelcomeDocumentRow);
        // The welcome document can be imported and exported but not viewed, and it has no custom
        // text to reset.
        EXPECT_EQ(states(), (std::vector<bool>{true, true, false, false}));
        SelectRow(sheet, kWelcomeDocumentRow + 1);
        EXPECT_EQ(CustomCell(sheet, kWelcomeDocumentRow + 1), QStringLiteral("yes"));
        EXPECT_EQ(states(), (std::vector<bool>{true, true, false, true}));
        SelectRow(sheet, kLoginWarningRow);
        // The login warning can be viewed, unlike the two welcome rows. It has no custom text in
        // this policy, so Reset is off.
        EXPECT_EQ(states(), (std::vector<bool>{true, true, true, false}));
    });
}

TEST(OfficeOptionsMiscPage, ValuesOpenCorrectedAndAreStoredAtOk)
{
    // Values outside their range are corrected when the page opens and stored corrected at OK: 99
    // repetitions become 50, 0 becomes 1, a timeout of 500 becomes 120 and procedure 7 becomes 1.
    // A negative timeout counts as none, with an empty field and 0 stored.
    const struct
    {
        const char* name;
        std::int32_t iterations;
        std::int32_t timeout;
        std::int32_t procedure;
        // The two rows with an action click the timeout box. Ticking it with no minutes fills in
        // 60. Unticking it leaves the 30 visible in the field but stores 0, so the field alone
        // does not tell what is saved.
        std::function<void(QWidget&)> action;
        QString shown_iterations;
        QString shown_minutes;
        std::int32_t stored_iterations;
        std::int32_t stored_timeout;
        std::int32_t stored_procedure;
    } cases[] = {
        {"no repetitions", 0, 60, 0, {}, "1", "60", 1, 60, 0},
        {"repetitions above the range", 99, 60, 1, {}, "50", "60", 50, 60, 1},
        {"an unknown procedure", 1, 60, 7, {}, "1", "60", 1, 60, 1},
        {"a timeout above the range", 1, 500, 1, {}, "1", "120", 1, 120, 1},
        {"a negative timeout", 1, -5, 1, {}, "1", "", 1, 0, 1},
        {"ticking with no minutes", 1, 0, 1, [](QWidget& page) { Click(&page, kIdForceInactivityTimeout); },
         "1", "60", 1, 60, 1},
        {"unticking", 1, 30, 1, [](QWidget& page) { Click(&page, kIdForceInactivityTimeout); }, "1", "30", 1,
         0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PolicyEditorBench b;
        b.policy.SecureDeleteIterations = c.iterations;
        b.policy.InactivityTimeoutMaximum = c.timeout;
        b.policy.SecureDeleteProcedure = c.procedure;
        const int result = RunMiscPage(b, [&](COfficeOptionsDlg& sheet) {
            QWidget& page = sheet.MiscPage();
            // Most rows have no action, and calling an empty std::function would throw.
            if (c.action)
                c.action(page);
            EXPECT_EQ(Control<QLineEdit>(&page, kIdSecureDeleteIterations).text(), c.shown_iterations);
            EXPECT_EQ(Control<QLineEdit>(&page, kIdInactivityMinutes).text(), c.shown_minutes);
            // OK is disabled in a tabbed sheet until something has changed. The rows without an
            // action still end with kIdOk, so a correction made on opening is enough to enable it.
            Click(&sheet, kIdOk);
        });
        EXPECT_EQ(result, kIdOk);
        EXPECT_EQ(b.policy.SecureDeleteIterations, c.stored_iterations);
        EXPECT_EQ(b.policy.InactivityTimeoutMaximum, c.stored_timeout);
        EXPECT_EQ(b.policy.SecureDeleteProcedure, c.stored_procedure);
    }
}

} // namespace
} // namespace vc::test::policy_editor
