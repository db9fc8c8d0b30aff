// Every document prompt, one table: its caption, its first text, which of its
// buttons are enabled for one document and for several, and what each
// button answers.
#include "prompt_fixture.h"
#include "ui/documents/prompts/check_in_options_dialog.h"
#include "ui/documents/prompts/check_in_problem_dialog.h"
#include "ui/documents/prompts/delete_confirm_dialog.h"
#include "ui/documents/prompts/detect_new_files_dialog.h"
#include "ui/documents/prompts/document_flag_dialog.h"
#include "ui/documents/prompts/double_click_dialog.h"
#include "ui/documents/prompts/download_and_command_prompt_dialog.h"
#include "ui/documents/prompts/edit_doc_file_exists_dialog.h"
#include "ui/documents/prompts/edit_doc_view_file_changed_dialog.h"
#include "ui/documents/prompts/export_overwrite_confirm_dialog.h"
#include "ui/documents/prompts/mark_all_read_dialog.h"
#include "ui/documents/prompts/mark_hidden_doc_confirm_dialog.h"
#include "ui/documents/prompts/move_documents_dialog.h"
#include "ui/documents/prompts/option_auto_work_choice_dialog.h"
#include "ui/documents/prompts/override_lock_confirm_dialog.h"
#include "ui/documents/prompts/prompt_results.h"
#include "ui/documents/prompts/sharing_mode_prompt_dialog.h"
#include "ui/documents/prompts/undo_check_out_changed_file_dialog.h"
#include "ui/documents/prompts/undo_check_out_incomplete_version_dialog.h"
#include "ui/documents/prompts/undo_check_out_problem_dialog.h"
#include "ui/documents/prompts/untrusted_file_dialog.h"

#include <QFile>
#include <QPushButton>

#include <functional>
#include <memory>
#include <vector>

namespace vc::test {
namespace {

// One button's expectations in a row. Cancel and Help are left out of the rows, because the test
// checks those two on each prompt itself.
struct ButtonCase
{
    const char* text;
    bool enabled_for_one;
    bool enabled_for_several;
    // What running the prompt returns after this button is pressed. A negative number means the
    // button does not end the prompt and is only looked at, as with New Folder; 0 is a real
    // answer.
    int result;
};

// One row of the table. The last two members have defaults, so a row names them only when it
// differs from the rest; a row that needs first_text_several must also spell out run, as nullptr
// if DoModal will do.
struct PromptCase
{
    // Not unique: two rows are called Undo Check-out Confirm and two Edit Document, so a failure's
    // trace may need the first text or a button to tell which row it means.
    const char* caption;
    const char* first_text; // null: the prompt has no question text
    // When false the row runs only once, for one document, and enabled_for_several is never read.
    bool has_several;       // the prompt is told whether several documents are concerned
    // Builds a new prompt on each call, since the test needs one for the look and another for each
    // button it presses.
    std::function<std::unique_ptr<Dialog>(bool several)> make;
    std::vector<ButtonCase> buttons;
    // The caller's way of running it; DoModal when null.
    std::function<int(Dialog&)> run = nullptr;
    // When the first text differs for several documents.
    const char* first_text_several = nullptr;
};

// Holds the objects that the prompts refer to. The rows' functions capture this fixture, so they
// may be called only while it lives.
class PromptTableTest : public PromptTest
{
protected:
    // To add a prompt, add a row here and raise the count that the test asserts.
    std::vector<PromptCase> Cases()
    {
        return {
            {"Vellumcrest - Move Documents",
             "Select or type in a new folder for the selected documents:",
             false,
             [this](bool) {
                 // Reports must exist and be the selected path, or OK would be refused for want of
                 // a folder and the prompt would not end.
                 folders.AddPath({"Reports"});
                 // The dialog writes its result to move_path when OK is pressed, long after this
                 // function has returned, so the path has to be a member and not a local.
                 return std::make_unique<MoveDocumentsDialog>(nullptr, folders, move_path, false);
             },
             {{"OK", true, true, kPromptOk}, {"New Folder", true, true, -1}}},
            {"Vellumcrest - Auto-work",
             "Please select which level of auto-work to use.  The auto-work feature will automatically "
             "create "
             "working copies of files related to the file you are editing or viewing.  This allows you to "
             "easily "
             "work with files that link to or reference each other.",
             false,
             [this](bool) { return std::make_unique<OptionAutoWorkChoiceDialog>(central, nullptr); },
             {{"Do not automatically work with other files", true, true, 0},
              {"Automatically work with other files in current folder", true, true, 1},
              {"Automatically work with other files in current folder and subfolders", true, true, 3}}},
            {"Vellumcrest - Double-Click",
             "Choose your document double-click behavior:",
             false,
             [this](bool) { return std::make_unique<DoubleClickDialog>(central, commands, 77, nullptr); },
             {{"&Edit", true, true, 0}, {"&View", true, true, 1}}},
            {"Vellumcrest - Unsafe File Type",
             "You have attempted to open a file of the following type, which is not on your safe extensions "
             "list:",
             false,
             [](bool) { return std::make_unique<UntrustedFileDialog>(nullptr, "zzq", true); },
             {{"&Make Trusted", true, true, kIdMakeTrusted},
              {"Open &With...", true, true, kIdOpenWith},
              {"&Export...", true, true, kIdExport}}},
            {"Vellumcrest - Undo Check-out",
             "The following file cannot be unlocked because it is open its native application:",
             false,
             [](bool) {
                 return std::make_unique<UndoCheckOutProblemDialog>("/home/u/work/Plan.odt", nullptr);
             },
             {{"Retry File", true, true, kPromptOk}, {"Skip File", true, true, kIdSkipFile}}},
            {"Vellumcrest - Undo Check-out Confirm",
             "The following file has been changed:",
             true,
             [](bool several) {
                 // The prompt is told of several documents here, and that alone enables Yes to
                 // All.
                 return std::make_unique<UndoCheckOutChangedFileDialog>("/home/u/work/Plan.odt", several,
                                                                        nullptr);
             },
             {{"Yes", true, true, kPromptOk},
              {"Yes to All", false, true, kIdYesToAll},
              {"No", true, true, 1131}}},
            {"Vellumcrest - Undo Check-out Confirm",
             "The most recent version of the following document is not complete:",
             true,
             [](bool several) {
                 // No answers 1150 in this prompt but 1131 in the changed file prompt above,
                 // although both share a caption. Callers cannot treat the two codes as one.
                 return std::make_unique<UndoCheckOutIncompleteVersionDialog>("Plan.odt", several, nullptr);
             },
             {{"Yes", true, true, kPromptOk},
              {"Yes to All", false, true, kIdYesToAll},
              {"No", true, true, 1150},
              {"No to All", false, true, 1471}}},
            {"Vellumcrest - Override Lock Confirm",
             "This document is currently checked out by erin:",
             true,
             [](bool several) {
                 // The user name passed here is part of the first text expected above, so the two
                 // change together.
                 return std::make_unique<OverrideLockConfirmDialog>("erin", "Plan.odt", several, nullptr);
             },
             {{"Yes", true, true, kPromptOk},
              {"Yes to All", false, true, kIdYesToAll},
              {"No", true, true, 1131}}},
            {"Vellumcrest - Check In",
             "The following file cannot be checked in because it is open in its native application:",
             false,
             [](bool) { return std::make_unique<CheckInProblemDialog>("/home/u/work/Plan.odt", nullptr); },
             {{"Retry File", true, true, kPromptOk}, {"Skip File", true, true, 1131}}},
            {"Vellumcrest - Check-in Options",
             nullptr,
             true,
             [](bool several) { return std::make_unique<CheckInOptionsDialog>(several, false, nullptr); },
             {{"OK", true, true, kPromptOk}}},
            {"Vellumcrest - Export Overwrite Confirmation",
             "The following file exists and will be overwritten if you choose to continue with the export:",
             true,
             [](bool several) {
                 return std::make_unique<ExportOverwriteConfirmDialog>("/home/u/Export/Plan.odt", several,
                                                                       nullptr);
             },
             {{"Yes", true, true, 1148},
              {"Yes to All", false, true, kIdYesToAll},
              {"No", true, true, 1150},
              {"No to All", false, true, 1471}}},
            {"Vellumcrest - Document Delete",
             "Do you wish to permanently delete the following document?",
             true,
             [](bool several) {
                 return std::make_unique<DeleteConfirmDialog>("Plan.odt", several, false, nullptr);
             },
             {{"Yes", true, true, kPromptOk},
              {"Yes to All", false, true, kIdYesToAll},
              {"No", true, true, 1131}}},
            {"Vellumcrest - Mark All Read",
             "Do you wish to mark all documents in you entire database as read,\nor just the documents in "
             "the "
             "current folder?",
             false,
             [](bool) { return std::make_unique<MarkAllReadDialog>(nullptr); },
             {{"All", true, true, 1174}, {"Current Folder", true, true, 1175}}},
            {"Vellumcrest - Private Document Flag",
             nullptr,
             false,
             [](bool) { return std::make_unique<DocumentFlagDialog>(nullptr, 2, "ask legal", false, false); },
             {{"Set Flag", true, true, 1200}, {"Clear Flag", true, true, 1241}}},
            {"Vellumcrest - Confirm Mark for Deletion",
             "Are you sure you want to mark this document for deletion?",
             true,
             [this](bool several) {
                 // Takes the session as well, because this prompt can be suppressed and is
                 // therefore run through its own entry point below.
                 return std::make_unique<MarkHiddenDocConfirmDialog>("/home/u/work/Plan.odt", several,
                                                                     central, nullptr);
             },
             {{"Yes", true, true, kPromptOk},
              {"Yes to All", false, true, kIdYesToAll},
              {"No", true, true, 1131}},
             [](Dialog& prompt) {
                 // The cast is valid because this row's make builds exactly this type; a row that
                 // copies this function must do the same.
                 return static_cast<MarkHiddenDocConfirmDialog&>(prompt).DoModalUnlessSuppressed();
             }},
            {"Vellumcrest - Edit Document",
             "The following document was previously opened for viewing and appears to have changed on disk: ",
             true,
             [](bool several) {
                 // The second and third arguments are true so that Cancel is enabled, which the
                 // look needs in order to close the prompt. The fourth tells it of several
                 // documents and enables the two All buttons.
                 return std::make_unique<CEditDocViewFileChangedDialog>("Plan.odt", true, true, several, true,
                                                                        nullptr);
             },
             {{"Abort Changes", true, true, 1221},
              {"Abort Changes All", false, true, 1507},
              {"Keep Changes", true, true, 1220},
              {"Keep Changes All", false, true, 1508}}},
            {"Vellumcrest - Edit Document",
             "A file with the same name as this document currently exists on disk:",
             false,
             [](bool) { return std::make_unique<CEditDocFileExistsDialog>("Plan.odt", nullptr); },
             {{"Abort File", true, true, 1221}, {"Keep File", true, true, 1220}}},
            {"Vellumcrest - Detect New Work Files",
             "The following files were detected as possibly being new files that you may want to import as "
             "documents.",
             false,
             [this](bool) {
                 // The three lists run in parallel: entry 0 is the full path "/w/a.txt", the name
                 // "a.txt" and the folder "/w". They must stay equally long and in the same order.
                 auto prompt = std::make_unique<CDetectNewFilesDialog>(
                     QStringList{"/w/a.txt", "/w/b.pdf"}, QStringList{"a.txt", "b.pdf"},
                     QStringList{"/w", "/w"}, true, nullptr);
                 // Ignore asks for confirmation, and the question has to reach the scripted
                 // prompter, where the test has queued a Yes.
                 prompt->SetPrompter(prompter);
                 return prompt;
             },
             {{"Import", true, true, kPromptOk}, {"Ignore", true, true, 1181}}},
            {"Vellumcrest - Download Required",
             "You must download this document before it can be viewed.",
             true,
             [this](bool several) {
                 // The lifecycle test passes 10 in place of 1 << 20 (1048576) and notes that the
                 // prompt would then answer 1 at once. The larger number is what makes the window
                 // open here.
                 return std::make_unique<DownloadAndCommandPromptDialog>(several, "viewed", "View", true,
                                                                         central, 1 << 20, nullptr);
             },
             {{"Download && View", true, true, kPromptOk}, {"Download Only", true, true, 1302}},
             nullptr,
             "You must download these documents before they can be viewed."},
            {"Vellumcrest - Sharing",
             "You cannot change the share lists of 3 of the selected documents.",
             false,
             [](bool) { return std::make_unique<SharingModePromptDialog>(3, nullptr); },
             {{"View", true, true, 1127}, {"Edit", true, true, 1276}}},
        };
    }

    // Both the look and the button presses go through here, so a row's own way of running is used
    // for Cancel too.
    int Run(const PromptCase& c, Dialog& prompt) { return c.run ? c.run(prompt) : prompt.DoModal(); }

    // Shared by each prompt that the Move Documents row makes; that row adds the Reports folder on
    // each call.
    CFolderTree folders;
    // Names a folder that exists only once the Move Documents row has added it to the tree above.
    QStringList move_path{"Reports"};
    // Built with the default set, in which both the edit and the view command are enabled, as the
    // Double-Click row expects of its two buttons.
    FakeDocumentCommands commands;
};

// Runs each row for one document and, where the row allows it, again for several. In each pass one
// prompt is inspected and cancelled, then a new prompt is opened for each enabled button to see
// what it answers.
TEST_F(PromptTableTest, CaptionFirstTextButtonsAndTheirResults)
{
    const std::vector<PromptCase> cases = Cases();
    // Keeps a row from being dropped unnoticed; the number has to follow the table.
    ASSERT_EQ(cases.size(), 20u);
    for (const PromptCase& c : cases) {
        for (const bool several : {false, true}) {
            if (several && !c.has_several)
                continue;
            SCOPED_TRACE(std::string(c.caption) + (several ? ", several" : ", one"));
            // The look, then Cancel.
            std::unique_ptr<Dialog> prompt = c.make(several);
            modal.Expect(c.caption)
                .Run([&c, several](QWidget* window) {
                    // Falls back to the common text unless the row has one for several. Only the
                    // Download Required row does: "this document" for one, "these documents" for
                    // several.
                    const char* first_text =
                        several && c.first_text_several != nullptr ? c.first_text_several : c.first_text;
                    if (first_text != nullptr) {
                        EXPECT_EQ(PromptText(window, 0), first_text);
                    }
                    for (const ButtonCase& b : c.buttons) {
                        QAbstractButton* button = ButtonWithText(window, b.text);
                        // Stops the lambda before the null button is used below; the test body
                        // itself goes on.
                        ASSERT_NE(button, nullptr) << b.text;
                        EXPECT_EQ(button->isEnabled(), several ? b.enabled_for_several : b.enabled_for_one)
                            << b.text;
                    }
                    // Help is demanded of each prompt. It is enabled because the fixture installs
                    // a guide with its pages folder.
                    ASSERT_NE(ButtonWithText(window, "Help"), nullptr);
                    EXPECT_TRUE(ButtonWithText(window, "Help")->isEnabled());
                })
                .Press("Cancel");
            // Also checks that Cancel gives the same answer in each prompt, whatever codes its
            // other buttons use.
            EXPECT_EQ(Run(c, *prompt), kPromptCancel);

            // Each enabled button's answer.
            for (const ButtonCase& b : c.buttons) {
                // Skips buttons that do not end the prompt and those disabled in this pass. Yes to
                // All, for example, is skipped for one document and pressed for several; pressing
                // a disabled button would leave the prompt open.
                if (b.result < 0 || !(several ? b.enabled_for_several : b.enabled_for_one))
                    continue;
                SCOPED_TRACE(b.text);
                // Only Ignore asks a further question. Its answer must be queued before the prompt
                // runs, and only for this button, or it would be left over for a later question.
                if (QString(b.text) == "Ignore")
                    prompter.Answer(PromptAnswer::Yes);
                // The new prompt is built before the assignment destroys the previous one, so for
                // a moment both exist.
                prompt = c.make(several);
                modal.Expect(c.caption).Press(b.text);
                EXPECT_EQ(Run(c, *prompt), b.result);
            }
        }
    }
    // A script step still waiting here would mean that some prompt returned without its window
    // having been handled.
    EXPECT_TRUE(modal.finished());
}

// Help is pressed first and All second within one DoModal, so the answer 1174 can come only if
// Help left the prompt open.
TEST_F(PromptTableTest, HelpOpensItsPageAndLeavesThePromptOpen)
{
    MarkAllReadDialog prompt(nullptr);
    modal.Expect("Vellumcrest - Mark All Read").Press("Help").Press("All");
    EXPECT_EQ(prompt.DoModal(), 1174);
    ASSERT_EQ(links.opened().size(), 1u);
    // The guide has both a web address and a pages folder; the page on disk is the one expected to
    // open.
    EXPECT_EQ(links.opened()[0], QUrl::fromLocalFile(help.PagePath(HelpTopic::Documents)));
}

TEST_F(PromptTableTest, HelpOpensTheDocumentsOrTheLocksPage)
{
    const struct
    {
        const char* name;
        // Returns DocumentPrompt and not Dialog as in the table above, because the test calls
        // Button on the result.
        std::function<std::unique_ptr<DocumentPrompt>()> make;
        HelpTopic topic;
    } cases[] = {
        {"delete", [] { return std::make_unique<DeleteConfirmDialog>("Plan.odt", false, true, nullptr); },
         HelpTopic::Documents},
        {"override lock",
         [] { return std::make_unique<OverrideLockConfirmDialog>("bob", "Plan.odt", false, nullptr); },
         HelpTopic::LocksAndVersions},
        {"undo check-out changed file",
         [] { return std::make_unique<UndoCheckOutChangedFileDialog>("/tmp/Plan.odt", false, nullptr); },
         HelpTopic::LocksAndVersions},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<DocumentPrompt> prompt = c.make();
        // The button is clicked without opening the prompt, so it must already be connected when
        // the constructor returns.
        QPushButton* button = prompt->Button(kIdPromptHelp);
        ASSERT_NE(button, nullptr);
        button->click();
        // Calling back() on an empty list is undefined, so the test stops here if nothing was
        // opened.
        ASSERT_FALSE(links.opened().empty());
        // The recorder belongs to the fixture and keeps the links of earlier cases, so the newest
        // one is compared.
        EXPECT_EQ(links.opened().back(), QUrl::fromLocalFile(help.PagePath(c.topic)));
    }
}

TEST_F(PromptTableTest, HelpIsEnabledOnlyWithThePagesAndAClickOpensIt)
{
    for (const bool pages_there : {false, true}) {
        SCOPED_TRACE(pages_there);
        // A folder of its own for each pass, so that removing the index page does not touch the
        // pages of the fixture's guide.
        HelpPagesFolder other_help;
        // Removing the index page alone is enough for the pages to count as missing.
        if (!pages_there)
            ASSERT_TRUE(QFile::remove(other_help.PagePath(HelpTopic::Index)));
        LinkRecorder other_links;
        // The web address is left empty, so the pages folder is the only thing that can enable
        // Help.
        const UsersGuide other(QString(), other_help.path(), &other_links);
        // Takes the place of the fixture's guide until the end of the pass. It is declared after
        // the guide it points to, so it is undone before that guide is destroyed.
        const ScopedUsersGuide scope(other);
        DeleteConfirmDialog prompt("Plan.odt", false, true, nullptr);
        QPushButton* button = prompt.Button(kIdPromptHelp);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->isEnabled(), pages_there);
        // Qt ignores click() on a disabled button, so the pass without pages expects 0 opened
        // links and the pass with them expects 1.
        button->click();
        EXPECT_EQ(other_links.opened().size(), pages_there ? 1u : 0u);
    }
    // The fixture's own recorder stayed empty, so the clicks really went to the guide installed
    // within the loop.
    EXPECT_TRUE(links.opened().empty());
}

TEST_F(PromptTableTest, AGuideThatDoesNotOpenIsToldThroughThePromptsPrompter)
{
    // Constructed with false, this recorder reports that links could not be opened.
    LinkRecorder refusing_links(false);
    // Uses the fixture's pages, so Help is enabled and the click gets as far as trying to open
    // one.
    const UsersGuide refused(QStringLiteral("https://example.org/guide.pdf"), help.path(), &refusing_links);
    const ScopedUsersGuide scope(refused);
    DeleteConfirmDialog prompt("Plan.odt", false, true, nullptr);
    prompt.SetPrompter(prompter);
    // The click asks its question directly, with no DoModal in between, so both the prompter and
    // its answer must be in place before it.
    prompter.Answer(PromptAnswer::Ok);
    prompt.Button(kIdPromptHelp)->click();
    ASSERT_EQ(prompter.asked().size(), 1u);
    // Only the opening words are compared, so the rest of the message is left free.
    EXPECT_TRUE(prompter.asked()[0].text.startsWith("Unable to open hyperlink:"));
}

} // namespace
} // namespace vc::test
