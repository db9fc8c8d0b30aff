// The names page: what each mode shows, the checks made when it is left, and
// the secure deletion of sources in our own temporary folder.
#include "create_wiz_bench.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/store_path/path_tree_ctrl.h"
#include "ui/components/text/shown_outside_text.h"
#include "ui/components/warnings/warning_kinds.h"
#include "ui/documents/create_wizard/create_wiz_dlg.h"
#include "ui/documents/create_wizard/create_wiz_page_names.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <optional>

#include <gtest/gtest.h>

namespace vc::test::create_wiz_names_test {
namespace {

using create_wiz_bench::CreateWizBench;
using create_wiz_bench::MakeFolder;

const char* const kAutomatic = "Document names(s) will be set automatically";

// The result is null for a control of another class. The tests use it without a check, so the id
// must belong to a check box.
QCheckBox* Box(QWidget* window, int id)
{
    return qobject_cast<QCheckBox*>(FindControl(window, id));
}

QLineEdit* Line(QWidget* window, int id)
{
    return qobject_cast<QLineEdit*>(FindControl(window, id));
}

// The page belongs to the wizard, so the reference may be used only inside a script action, while
// the wizard is alive.
CCreateWizPageNames& NamesPage(QWidget* modal)
{
    return *static_cast<CCreateWizDlg*>(modal)->NamesPage();
}

// Runs the wizard over the bench; the action sees it open, then it is
// cancelled.
void RunOpen(CreateWizBench& bench, const std::function<void(QWidget*)>& action)
{
    // This Yes answers the discard question at Cancel. It is queued behind the answers the caller
    // has already given, so those go to questions raised by the action.
    bench.office.prompter.Answer(PromptAnswer::Yes);
    bench.office.modal.Expect().Run(action).Press(QStringLiteral("Cancel"));
    CCreateWizDlg wizard(bench.info);
    wizard.DoModal();
    EXPECT_TRUE(bench.office.modal.finished());
}

TEST(CreateWizPageNames, EachModeShowsItsFields)
{
    // Groups a box's three states so that one EXPECT_EQ compares them together with the defaulted
    // operator==. Hidden boxes are compared as well, since their enabled and checked states still
    // count.
    struct Shown
    {
        bool visible;
        bool enabled;
        bool checked;
        bool operator==(const Shown&) const = default;
    };
    // The bench is the same for all rows, so each difference comes from the mode or the file
    // count. One imported file keeps "memo.txt" editable; two replace it with a fixed text and
    // disable the field. A directory hides the name but shows the recursive box. The inter-office
    // copy ticks secure deletion and does not let the user change it.
    const struct
    {
        const char* what;
        std::int32_t mode;
        int files;
        const char* name_text;
        bool name_visible;
        bool name_enabled;
        const char* group_title;
        Shown recursive;
        Shown secure_delete;
        bool keep_locked;
        bool tree_enabled;
        const char* status_text;
    } cases[] = {
        // clang-format off
        {"new document", kCreateWizNewDocument, 0, "memo.txt", true, true, "Document Folder:",
         {false, true, false}, {false, true, true}, true, true, "Draft"},
        {"one import", kCreateWizImportFiles, 1, "memo.txt", true, true, "Document Folder:",
         {false, true, false}, {true, true, true}, false, true, "Draft"},
        {"several imports", kCreateWizImportFiles, 2, "Multiple documents selected", true, false,
         "Document Folder:", {false, true, false}, {true, true, true}, false, true, "Draft"},
        {"a directory", kCreateWizImportDirectory, 0, "", false, true, "Root Document Folder:",
         {true, true, true}, {true, true, true}, false, true, "Draft"},
        {"detected files", kCreateWizImportDetected, 2, kAutomatic, true, false,
         "Folder will be set automatically", {false, true, false}, {true, true, false}, false, false, "Draft"},
        {"inter-office copy", kCreateWizInterOfficeCopy, 0, kAutomatic, true, false, "Root Document Folder:",
         {false, true, true}, {true, false, true}, false, true, "Set automatically"},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CreateWizBench bench(c.mode);
        // With the default on, the unticked box of the detected files must come from the mode
        // itself and not from the setting.
        bench.services.secure_delete_default = true;
        for (int index = 0; index < c.files; ++index)
            bench.files.append(bench.Root() + QStringLiteral("/file%1.txt").arg(index));
        // The folder lies outside the bench's temporary folder. Inside it, the directory row would
        // have its boxes hidden and deletion forced, as a later test shows.
        bench.info.directory = MakeFolder(bench.Root() + QStringLiteral("/import"));
        bench.settings.name = "memo.txt";
        bench.settings.status = "Draft";
        RunOpen(bench, [&](QWidget* modal) {
            QLineEdit* name = Line(modal, kIdNamesName);
            EXPECT_EQ(name->text(), QString::fromLatin1(c.name_text));
            // isVisibleTo asks whether the field would show if the window did, so the result
            // depends on the page's choice and not on the window's own state.
            EXPECT_EQ(name->isVisibleTo(modal), c.name_visible);
            EXPECT_EQ(name->isEnabled(), c.name_enabled);
            EXPECT_EQ(qobject_cast<QGroupBox*>(FindControl(modal, kIdNamesFolderGroup))->title(),
                      QString::fromLatin1(c.group_title));
            const auto shown = [modal](int id) {
                QCheckBox* box = Box(modal, id);
                return Shown{box->isVisibleTo(modal), box->isEnabled(), box->isChecked()};
            };
            EXPECT_EQ(shown(kIdNamesRecursive), c.recursive);
            EXPECT_EQ(shown(kIdNamesSecureDelete), c.secure_delete);
            EXPECT_EQ(Box(modal, kIdNamesKeepLocked)->isChecked(), c.keep_locked);
            EXPECT_EQ(FindControl(modal, kIdNamesFolderTree)->isEnabled(), c.tree_enabled);
            // The button that adds folders follows the tree: where the folder is set
            // automatically, neither can be used.
            EXPECT_EQ(FindControl(modal, kIdNamesNewFolder)->isEnabled(), c.tree_enabled);
            auto* status = qobject_cast<QComboBox*>(FindControl(modal, kIdNamesStatus));
            EXPECT_EQ(status->currentText(), QString::fromLatin1(c.status_text));
            // The list keeps its two entries in the inter-office row as well, where "Set
            // automatically" is shown instead of the status from the settings.
            EXPECT_EQ(status->count(), 2);
        });
    }
}

TEST(CreateWizPageNames, LeavingChecksTheNameAndTheFolder)
{
    const QString name_title = QStringLiteral("Invalid Document Name");
    const QString folder_title = QStringLiteral("Invalid Folder");
    const QString no_file_name =
        QStringLiteral("A document name cannot be \".\" or \"..\" or contain control characters");
    const QString too_long =
        QStringLiteral("The document name is too long: a file name can have at most 255 bytes");
    // 252 letters and the four characters of ".txt" make 256 bytes, one more than the limit. The
    // string must outlive the table, since a row keeps a pointer to its characters.
    const std::string long_name = std::string(252, 'L') + ".txt";
    // A row with a field but no title is one where the page stays without a warning: answering No
    // to the rename question keeps "memo.doc" from being accepted, but nothing is reported at the
    // field. "Memo.TXT" raises no question, because the extension is compared with that of
    // "memo.txt" ignoring case.
    const struct
    {
        const char* what;
        const char* name;
        const char* folder_text; // null: the folder stays "Projects"
        // Holds the answers to questions raised by leaving the page; the Yes for the final Cancel
        // is not among them.
        std::vector<PromptAnswer> answers;
        int field; // 0: the page was left
        QString title;
        QString text;
    } cases[] = {
        {"empty",
         "",
         nullptr,
         {},
         kIdNamesName,
         name_title,
         QStringLiteral("The document name cannot be empty")},
        {"a slash",
         "a/b.txt",
         nullptr,
         {},
         kIdNamesName,
         name_title,
         QStringLiteral(
             "A document name cannot contain the following characters:\n\n    \\ / : * ? \" < > |")},
        {"a backslash",
         "a\\b.txt",
         nullptr,
         {},
         kIdNamesName,
         name_title,
         QStringLiteral(
             "A document name cannot contain the following characters:\n\n    \\ / : * ? \" < > |")},
        // Names every member's files would refuse: refused here, at the field.
        {"two dots", "..", nullptr, {}, kIdNamesName, name_title, no_file_name},
        {"a tab", "a\tb.txt", nullptr, {}, kIdNamesName, name_title, no_file_name},
        {"a C1 control",
         "a\xC2\x85"
         "b.txt",
         nullptr,
         {},
         kIdNamesName,
         name_title,
         no_file_name},
        {"past 255 bytes", long_name.c_str(), nullptr, {}, kIdNamesName, name_title, too_long},
        {"another extension, kept", "memo.doc", nullptr, {PromptAnswer::No}, kIdNamesName, {}, {}},
        {"another extension, changed", "memo.doc", nullptr, {PromptAnswer::Yes}, 0, {}, {}},
        {"the extension's case", "Memo.TXT", nullptr, {}, 0, {}, {}},
        {"the store's root",
         "memo.txt",
         "",
         {},
         kIdNamesFolderEdit,
         folder_title,
         QStringLiteral("You must assign a folder location for the new document")},
        {"a colon in the folder",
         "memo.txt",
         "x:y",
         {},
         kIdNamesFolderEdit,
         folder_title,
         QStringLiteral("A folder name cannot contain the following characters:\n\n    / : * ? \" < > |")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CreateWizBench bench(kCreateWizNewDocument);
        bench.settings.name = "memo.txt";
        // These go in before the Yes for Cancel below. In the other order the rename question
        // would take that Yes and the row answered with No would leave the page.
        for (const PromptAnswer answer : c.answers)
            bench.office.prompter.Answer(answer);
        int page = -1;
        CreateWizPage::FieldWarning warning;
        auto& step = bench.office.modal.Expect().Run([&](QWidget* modal) {
            // The name is decoded as UTF-8 because the bytes C2 85 stand for the single control
            // character U+0085; read as Latin-1 they would be two characters.
            Line(modal, kIdNamesName)->setText(QString::fromUtf8(c.name));
            if (c.folder_text != nullptr)
                Line(modal, kIdNamesFolderEdit)->setText(QString::fromLatin1(c.folder_text));
            // Next is pressed from within the action, so the page index and the warning are read
            // right after the attempt, before Cancel changes anything.
            static_cast<CCreateWizDlg*>(modal)->PressNext();
            page = static_cast<CCreateWizDlg*>(modal)->GetActiveIndex();
            warning = NamesPage(modal).LastWarning();
        });
        bench.office.prompter.Answer(PromptAnswer::Yes);
        step.Press(QStringLiteral("Cancel"));
        CCreateWizDlg wizard(bench.info);
        wizard.DoModal();
        EXPECT_EQ(page, c.field == 0 ? 1 : 0);
        // LastWarning keeps the id 0 when nothing was reported, so the row that is stopped by the
        // rename question alone expects 0 here although its field is the name.
        EXPECT_EQ(warning.control_id, c.title.isEmpty() ? 0 : c.field);
        EXPECT_EQ(warning.title, c.title);
        EXPECT_EQ(warning.text, c.text);
        const auto& asked = bench.office.prompter.asked();
        // The extra one is the discard question, which Cancel asks on the second page just as on
        // the first.
        ASSERT_EQ(asked.size(), c.answers.size() + 1);
        if (!c.answers.empty()) {
            EXPECT_EQ(asked[0].caption, QStringLiteral("Vellumcrest - Rename"));
        }
        // Leaving the page writes the name at once, and the later Cancel does not take it back:
        // "memo.doc" stays in the settings after a Yes. A refused page writes nothing, so
        // "memo.txt" is still there.
        if (c.field == 0) {
            EXPECT_EQ(bench.settings.name, c.name);
        } else {
            EXPECT_EQ(bench.settings.name, "memo.txt");
        }
    }
}

TEST(CreateWizPageNames, LeavingStoresWhatTheModeAsksFor)
{
    CreateWizBench bench(kCreateWizImportDirectory);
    bench.info.directory = MakeFolder(bench.Root() + QStringLiteral("/import"));
    // Starts as true so that the false expected at the end can only have been written by the
    // wizard.
    bench.settings.third_upload_option = true;
    bench.office.modal.Expect()
        .Run([&](QWidget* modal) {
            Line(modal, kIdNamesFolderEdit)->setText(QStringLiteral("Projects\\Alpha"));
            // The status is typed into the box as free text instead of being picked from its list,
            // and must be stored as typed.
            qobject_cast<QComboBox*>(FindControl(modal, kIdNamesStatus))
                ->setEditText(QStringLiteral("Review"));
            Line(modal, kIdNamesDescription)->setText(QStringLiteral("imported"));
            Line(modal, kIdNamesVersionDescription)->setText(QStringLiteral("first"));
            // The box starts ticked in this mode, so unticking it shows that the record receives
            // the user's choice and not the default.
            Box(modal, kIdNamesRecursive)->setChecked(false);
            Box(modal, kIdNamesReadReceipt)->setChecked(true);
        })
        .Press(QStringLiteral("Next >"))
        .Press(QStringLiteral("Finish"));
    CCreateWizDlg wizard(bench.info);
    EXPECT_EQ(wizard.DoModal(), kIdWizFinish);
    const std::vector<std::string> folders = {"Projects", "Alpha"};
    EXPECT_EQ(bench.settings.folders, folders);
    EXPECT_EQ(bench.settings.status, "Review");
    EXPECT_EQ(bench.settings.description, "imported");
    EXPECT_EQ(bench.settings.first_version_description, "first");
    EXPECT_TRUE(bench.settings.request_read_receipt);
    EXPECT_FALSE(bench.settings.third_upload_option);
    EXPECT_FALSE(bench.info.recursive);
}

// The status box lists the statuses of every document met, other users'
// words among them: an entry too long to show is listed cut, and choosing it
// stores the whole status.
TEST(CreateWizPageNames, AListedStatusTooLongToShowIsListedCutAndChosenWhole)
{
    // Far longer than the box may show, and of a single repeated letter, so the cut entry can be
    // recognised by its length and its ending.
    const QString status(40'000, QLatin1Char('s'));
    CreateWizBench bench(kCreateWizImportDirectory);
    bench.info.directory = MakeFolder(bench.Root() + QStringLiteral("/import"));
    bench.services.statuses = {QStringLiteral("Draft"), status};
    bench.office.modal.Expect()
        .Run([&](QWidget* modal) {
            Line(modal, kIdNamesFolderEdit)->setText(QStringLiteral("Projects"));
            auto* box = qobject_cast<QComboBox*>(FindControl(modal, kIdNamesStatus));
            // A failed ASSERT leaves only this lambda. The script still goes on to Next and
            // Finish, so the wizard closes and the test does not hang.
            ASSERT_EQ(box->count(), 2);
            EXPECT_EQ(box->itemText(0), QStringLiteral("Draft"));
            // The limit includes the ellipsis (U+2026) that marks the cut, so the entry has to end
            // with it and still fit.
            EXPECT_LE(box->itemText(1).size(), kMaximumShownOutsideTextLength);
            EXPECT_TRUE(box->itemText(1).endsWith(QChar(0x2026)));
            box->setCurrentIndex(1);
            EXPECT_LE(box->currentText().size(), kMaximumShownOutsideTextLength);
        })
        .Press(QStringLiteral("Next >"))
        .Press(QStringLiteral("Finish"));
    CCreateWizDlg wizard(bench.info);
    EXPECT_EQ(wizard.DoModal(), kIdWizFinish);
    // The size is compared first, which tells a status stored in its cut form from one with wrong
    // contents.
    EXPECT_EQ(bench.settings.status.size(), static_cast<std::size_t>(status.size()));
    // Compared with == inside EXPECT_TRUE, so a failure prints the short message and not two
    // strings of 40,000 characters.
    EXPECT_TRUE(bench.settings.status == status.toStdString()) << "the status stored is not the one chosen";
}

TEST(CreateWizPageNames, AnImportedFileUnnamedByTheCallerKeepsItsOwnNameWithoutAQuestion)
{
    CreateWizBench bench(kCreateWizImportFiles);
    bench.files.append(bench.Root() + QStringLiteral("/plan.odt"));
    // With no name given, the field is filled from the file's own "plan.odt". The extension then
    // matches, so leaving the page raises no rename question, and no answer is queued for one.
    bench.settings.name.clear();
    bench.office.modal.Expect().Press(QStringLiteral("Next >")).Press(QStringLiteral("Finish"));
    CCreateWizDlg wizard(bench.info);
    EXPECT_EQ(wizard.DoModal(), kIdWizFinish);
    EXPECT_TRUE(bench.office.prompter.asked().empty());
    EXPECT_EQ(bench.settings.name, "plan.odt");
}

TEST(CreateWizPageNames, ADirectoryInOurTemporaryFolderIsAlwaysDeletedAfterUpload)
{
    // "temp-old" begins with the same letters as "temp" but is a different folder, so a plain
    // comparison of the path's beginning would wrongly count it as inside. The link lies outside
    // and leads inside, so the path has to be resolved before it is compared.
    const struct
    {
        const char* what;
        const char* directory; // below the bench's root
        const char* link;      // made as a link to the directory, imported instead
        bool inside;
    } cases[] = {
        {"below it", "temp/export/x", nullptr, true},
        {"the folder itself", "temp", nullptr, true},
        {"a folder whose name starts alike", "temp-old/x", nullptr, false},
        {"through a link from outside", "temp/export", "outside-link", true},
        {"elsewhere", "import", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CreateWizBench bench(kCreateWizImportDirectory);
        QString directory = MakeFolder(bench.Root() + QLatin1Char('/') + QString::fromLatin1(c.directory));
        if (c.link != nullptr) {
            const QString link = bench.Root() + QLatin1Char('/') + QString::fromLatin1(c.link);
            // The first argument is the target and the second the link to be made. From here on
            // the wizard is given the link's path, never the real one.
            ASSERT_TRUE(QFile::link(directory, link));
            directory = link;
        }
        bench.info.directory = directory;
        RunOpen(bench, [&](QWidget* modal) {
            QCheckBox* secure = Box(modal, kIdNamesSecureDelete);
            // Inside the temporary folder both boxes are hidden, and the deletion is ticked and
            // disabled, so the user can neither see nor undo it. Outside, both are offered and the
            // deletion starts unticked.
            EXPECT_EQ(Box(modal, kIdNamesRecursive)->isVisibleTo(modal), !c.inside);
            EXPECT_EQ(secure->isVisibleTo(modal), !c.inside);
            EXPECT_EQ(secure->isEnabled(), !c.inside);
            EXPECT_EQ(secure->isChecked(), c.inside);
        });
    }
}

TEST(CreateWizPageNames, TickingSecureDeleteWarnsAndAsksWhileTheSessionIsReady)
{
    // Without a ready session the warning still comes but the question does not, so the box stays
    // ticked unasked. The wording of the question follows the number of files.
    const struct
    {
        const char* what;
        int files;
        bool ready;
        std::optional<PromptAnswer> answer;
        const char* question;
        bool stays_ticked;
    } cases[] = {
        {"one file, yes", 1, true, PromptAnswer::Yes,
         "Are you sure you want to securely delete this document when it is done uploading?", true},
        {"several files, no", 2, true, PromptAnswer::No,
         "Are you sure you want to securely delete these documents when they are done uploading?", false},
        {"no session", 1, false, std::nullopt, nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CreateWizBench bench(kCreateWizImportFiles);
        for (int index = 0; index < c.files; ++index)
            bench.files.append(bench.Root() + QStringLiteral("/file%1.txt").arg(index));
        bench.services.session_ready = c.ready;
        // Queued before RunOpen adds its own Yes, so this answer goes to the deletion question and
        // the other one to Cancel.
        if (c.answer)
            bench.office.prompter.Answer(*c.answer);
        bool ticked = false;
        RunOpen(bench, [&](QWidget* modal) {
            // click() behaves like the user's mouse: it toggles the box and emits clicked(), which
            // setChecked() would not. The box starts unticked, so one click ticks it, and a No has
            // to untick it again.
            Box(modal, kIdNamesSecureDelete)->click();
            ticked = Box(modal, kIdNamesSecureDelete)->isChecked();
        });
        EXPECT_EQ(bench.services.warnings, std::vector<int>{kWarningSecureDelete});
        EXPECT_EQ(ticked, c.stays_ticked);
        const auto& asked = bench.office.prompter.asked();
        // Two prompts are the deletion question and the one at Cancel; without a session the one
        // at Cancel is left.
        ASSERT_EQ(asked.size(), c.question != nullptr ? 2u : 1u);
        if (c.question != nullptr) {
            EXPECT_EQ(asked[0].text, QString::fromLatin1(c.question));
        }
    }
}

TEST(CreateWizPageNames, NewFolderAddsAFolderBelowTheSelectedOneAndEditsItsName)
{
    CreateWizBench bench(kCreateWizNewDocument);
    bench.settings.name = "memo.txt";
    QStringList selected;
    RunOpen(bench, [&](QWidget* modal) {
        // The test selects nothing itself: "Projects" is the folder selected at the start, so the
        // new one has to appear below it and become the selection.
        qobject_cast<QPushButton*>(FindControl(modal, kIdNamesNewFolder))->click();
        selected = NamesPage(modal).Tree().GetSelectedPath();
    });
    EXPECT_EQ(selected, (QStringList{QStringLiteral("Projects"), QStringLiteral("New Folder")}));
}

} // namespace
} // namespace vc::test::create_wiz_names_test
