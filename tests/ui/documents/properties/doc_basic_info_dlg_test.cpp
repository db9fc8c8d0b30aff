// The basic information page: what it shows, who may change what, the names
// and folders OK refuses, what OK writes, and a header that cannot be read.
#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "support/log_capture.h"
#include "support/ui/fake_document_properties_services.h"
#include "support/ui/modal_script.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/images/system_image_list.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/components/store_path/path_edit_ctrl.h"
#include "ui/components/store_path/path_tree_ctrl.h"
#include "ui/components/text/shown_outside_text.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/properties/doc_basic_info_dlg.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace vc::test::doc_basic_info_dlg_test {
namespace {

// Scripts wait for the page by this title. The star variant below is what the page shows once
// something was changed, so comparing titles is how these tests read the modified state.
const QString kTitle = QString::fromLatin1(kBasicInfoTitle);
const QString kModifiedTitle = kTitle + QStringLiteral(" *");
constexpr std::int64_t kCreateTime = 1700000000;
// One day, 86400 seconds, after the creation, so the created and modified lines cannot be mixed up
// unnoticed.
constexpr std::int64_t kModifyTime = 1700086400;

// One document "report.doc" in "Projects\Alpha", status "Draft", of which
// alice is Manager, and the folders "Projects\Alpha" and "Other".
struct BasicInfoBench
{
    // The name is a parameter because the question about a changed extension depends on the old
    // name; some tests need one with no extension, such as "readme".
    explicit BasicInfoBench(const std::string& name = "report.doc")
    {
        auto header = std::make_unique<VellumcrestDocument>();
        header->SetDocumentName(name);
        header->SetPathFolders({"Projects", "Alpha"});
        header->SetStatus("Draft");
        header->SetDescription("The plan");
        // From here on the info owns the header; Header() reaches it through there.
        info.header_object = std::move(header);
        // The flags state which parts of the info are filled in, so they must agree with what is
        // set here. A test that removes the header clears its flag as well.
        info.presence_flags =
            vellumcrest_object_info::kCreation | vellumcrest_object_info::kLastModification |
            vellumcrest_object_info::kHeaderObject | vellumcrest_object_info::kCurrentUserPermissions;
        info.object_id = 42;
        info.creator_name = "carol";
        info.create_time = kCreateTime;
        info.modify_time = kModifyTime;
        folders.AddPath({QStringLiteral("Projects"), QStringLiteral("Alpha")});
        folders.AddPath({QStringLiteral("Other")});
        // Given in the opposite order to the one the box shows: the opening test finds Draft
        // first.
        services.status_texts = {QStringLiteral("Final"), QStringLiteral("Draft")};
        // The context holds the addresses of this bench's own members, so the bench has to outlive
        // the page built from it, and a copied bench would still point into the first one.
        context.controller = &services;
        context.object_info = &info;
        context.access_level = kDocAccessManager;
        context.folder_tree = &folders;
    }

    // The cast is unchecked and needs a header to be present; it is not for use after
    // header_object was reset.
    VellumcrestDocument& Header() const
    {
        return *static_cast<VellumcrestDocument*>(info.header_object.get());
    }

    PopupRegistry registry;
    // Members are built in the order they are declared and destroyed in reverse, so the registry
    // must stand before the object that installs it.
    ScopedPopupRegistry installed{registry};
    FakeDocumentPropertiesServices services;
    vellumcrest_object_info info;
    CFolderTree folders;
    DocPropertiesContext context;
    ModalScript script;
};

// Valid because the script hands over the open page itself, and each test here opens nothing but a
// CDocBasicInfoDlg.
CDocBasicInfoDlg& Page(QWidget* modal)
{
    return *static_cast<CDocBasicInfoDlg*>(modal);
}

// The caller must name the control type that belongs to the id; the cast does not check it, and a
// missing control is not caught here.
template <typename Control> Control* Find(QWidget* modal, int id)
{
    return static_cast<Control*>(FindControl(modal, id));
}

QLineEdit* NameOf(QWidget* modal)
{
    return Find<QLineEdit>(modal, kIdBasicInfoName);
}

// Qt ignores click() on a disabled button, so OK does nothing until the page is marked as
// modified. The tests rely on that order: change first, then click.
void ClickOk(QWidget* modal)
{
    Find<QPushButton>(modal, kIdOk)->click();
}

QString TextOf(QWidget* modal, int id)
{
    return Find<QLabel>(modal, id)->text();
}

// The plain title and the disabled OK show that filling the fields does not count as an edit. The
// typing near the end then makes one, so that Cancel has something to ask about.
TEST(DocBasicInfoDlg, OpeningShowsTheDocumentAndChangesNothing)
{
    BasicInfoBench bench;
    bench.script.Expect(kTitle)
        .Run([](QWidget* modal) {
            EXPECT_EQ(modal->windowTitle(), kTitle);
            EXPECT_FALSE(Find<QPushButton>(modal, kIdOk)->isEnabled());
            EXPECT_EQ(NameOf(modal)->text(), QStringLiteral("report.doc"));
            EXPECT_EQ(Page(modal).FolderTree().GetSelectedPath(),
                      QStringList({QStringLiteral("Projects"), QStringLiteral("Alpha")}));
            auto* status = Find<QComboBox>(modal, kIdBasicInfoStatus);
            EXPECT_EQ(status->currentText(), QStringLiteral("Draft"));
            // Draft was given second by the services but is listed first.
            EXPECT_EQ(status->itemText(0), QStringLiteral("Draft"));
            EXPECT_EQ(Find<QPlainTextEdit>(modal, kIdBasicInfoDescription)->toPlainText(),
                      QStringLiteral("The plan"));
            EXPECT_EQ(TextOf(modal, kIdBasicInfoCreator), QStringLiteral("carol"));
            EXPECT_EQ(TextOf(modal, kIdBasicInfoCreated),
                      QString::fromStdString(LongDateTimeFormat(kCreateTime)));
            EXPECT_EQ(TextOf(modal, kIdBasicInfoModified),
                      QString::fromStdString(LongDateTimeFormat(kModifyTime)));
            // The id is padded with zeros to nine digits, so 42 becomes 000000042.
            EXPECT_EQ(TextOf(modal, kIdBasicInfoDocumentId), QStringLiteral("000000042"));
            const CSystemImageList images;
            // The icon is looked up by the extension without its dot.
            EXPECT_EQ(Page(modal).IconIndex(), images.GetIconIndex(QStringLiteral("doc"), false, false));
            // The keys land at the end of the name, giving report.doc.txt. The last extension
            // decides, so the icon changes from doc to txt while typing, without waiting for OK.
            QTest::keyClicks(NameOf(modal), QStringLiteral(".txt"));
            EXPECT_EQ(Page(modal).IconIndex(), images.GetIconIndex(QStringLiteral("txt"), false, false));
            EXPECT_EQ(modal->windowTitle(), kModifiedTitle);
        })
        .Press(QStringLiteral("Cancel"));
    // Cancel on a changed page asks before it discards, so the answer has to be queued before
    // DoModal runs.
    bench.services.prompter.Answer(PromptAnswer::Yes);
    CDocBasicInfoDlg page(bench.context);
    EXPECT_EQ(page.DoModal(), kIdCancel);
    EXPECT_EQ(bench.Header().GetDocumentName(), "report.doc");
    // An ASSERT, because the next line reads the first entry and must not run on an empty list.
    ASSERT_EQ(bench.services.prompter.asked().size(), 1U);
    EXPECT_EQ(bench.services.prompter.asked()[0].text,
              QStringLiteral("Are you sure you want to discard your changes?"));
}

// The status is matched with regard to case: "draft" is not the listed "Draft", so no entry is
// selected and the text stands in the edit part of the box.
TEST(DocBasicInfoDlg, AStatusNotListedIsTypedAndIdZeroShowsNothing)
{
    BasicInfoBench bench;
    bench.Header().SetStatus("draft");
    bench.info.object_id = 0;
    bench.script.Expect(kTitle)
        .Run([](QWidget* modal) {
            auto* status = Find<QComboBox>(modal, kIdBasicInfoStatus);
            EXPECT_EQ(status->currentIndex(), -1);
            EXPECT_EQ(status->currentText(), QStringLiteral("draft"));
            EXPECT_EQ(TextOf(modal, kIdBasicInfoDocumentId), QString());
            // Placing an unlisted status in the box must not mark the page. Cancel therefore
            // closes without a question, and no answer is queued.
            EXPECT_EQ(modal->windowTitle(), kTitle);
        })
        .Press(QStringLiteral("Cancel"));
    CDocBasicInfoDlg page(bench.context);
    EXPECT_EQ(page.DoModal(), kIdCancel);
}

// One edit for each row, on a page of its own, so that a field which fails to mark the page cannot
// hide behind another that does.
TEST(DocBasicInfoDlg, EachKindOfEditMarksThePage)
{
    const struct
    {
        const char* what;
        // Runs on the open page. The status row emits activated itself, the signal Qt sends when a
        // user picks an entry; setting the index from code would not send it.
        std::function<void(QWidget*)> edit;
    } cases[] = {
        {"typing a name", [](QWidget* m) { QTest::keyClicks(NameOf(m), QStringLiteral("x")); }},
        {"choosing another folder",
         [](QWidget* m) { Page(m).FolderTree().SelectPath({QStringLiteral("Other")}); }},
        {"typing a folder", [](QWidget* m) { QTest::keyClicks(&Page(m).PathEdit(), QStringLiteral("x")); }},
        {"choosing a status", [](QWidget* m) { Find<QComboBox>(m, kIdBasicInfoStatus)->activated(1); }},
        {"typing a status",
         [](QWidget* m) { QTest::keyClicks(Find<QComboBox>(m, kIdBasicInfoStatus), QStringLiteral("y")); }},
        {"typing a description",
         [](QWidget* m) {
             QTest::keyClicks(Find<QPlainTextEdit>(m, kIdBasicInfoDescription), QStringLiteral("z"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BasicInfoBench bench;
        bench.script.Expect(kTitle)
            .Run([&c](QWidget* modal) {
                c.edit(modal);
                EXPECT_EQ(modal->windowTitle(), kModifiedTitle);
                EXPECT_TRUE(Find<QPushButton>(modal, kIdOk)->isEnabled());
            })
            .Press(QStringLiteral("Cancel"));
        // Each of these edits leaves the page modified, so Cancel asks in every row.
        bench.services.prompter.Answer(PromptAnswer::Yes);
        CDocBasicInfoDlg page(bench.context);
        EXPECT_EQ(page.DoModal(), kIdCancel);
    }
}

// Read-only wins over a Manager's access, and Reader and Author may change nothing. A work file
// takes name and folder from a Manager but leaves description and status. A proposed name is taken
// up only where the name may be edited: the Manager sees minutes.doc, the Author still sees
// report.doc.
TEST(DocBasicInfoDlg, EditRightsFollowAccessWorkFileAndProposedName)
{
    const struct
    {
        const char* what;
        bool read_only;
        int access;
        bool work_file;
        // Empty means that no name is proposed.
        const char* proposed;
        bool name_editable;
        bool folder_editable;
        bool details_editable;
        const char* shown_name;
        // A proposed name that is taken up already differs from the stored one, so the page opens
        // with the star and with OK enabled, before anything is typed.
        bool opens_modified;
    } cases[] = {
        {"read-only", true, kDocAccessManager, false, "", false, false, false, "report.doc", false},
        {"Reader", false, kDocAccessReader, false, "", false, false, false, "report.doc", false},
        {"Author", false, kDocAccessAuthor, false, "", false, false, false, "report.doc", false},
        {"Manager", false, kDocAccessManager, false, "", true, true, true, "report.doc", false},
        {"Manager with a work file", false, kDocAccessManager, true, "", false, false, true, "report.doc",
         false},
        {"proposed name", false, kDocAccessManager, false, "minutes.doc", true, true, true, "minutes.doc",
         true},
        {"proposed name, Author", false, kDocAccessAuthor, false, "minutes.doc", false, false, false,
         "report.doc", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BasicInfoBench bench;
        bench.context.read_only = c.read_only;
        bench.context.access_level = c.access;
        bench.context.proposed_name = QString::fromLatin1(c.proposed);
        // 42 is the object id the bench gives its document; the page finds the work file by it.
        if (c.work_file)
            bench.services.work_ids.insert(42);
        // No title is given, since it depends on the row; it is compared inside the script
        // instead.
        bench.script.Expect()
            .Run([&c](QWidget* modal) {
                // Text fields are made read-only while the tree, the button and the status box are
                // disabled, hence the two kinds of check.
                EXPECT_EQ(!NameOf(modal)->isReadOnly(), c.name_editable);
                EXPECT_EQ(!Page(modal).PathEdit().isReadOnly(), c.folder_editable);
                EXPECT_EQ(Page(modal).FolderTree().isEnabled(), c.folder_editable);
                EXPECT_EQ(Find<QPushButton>(modal, kIdBasicInfoNewFolder)->isEnabled(), c.folder_editable);
                EXPECT_EQ(!Find<QPlainTextEdit>(modal, kIdBasicInfoDescription)->isReadOnly(),
                          c.details_editable);
                EXPECT_EQ(Find<QComboBox>(modal, kIdBasicInfoStatus)->isEnabled(), c.details_editable);
                EXPECT_EQ(NameOf(modal)->text(), QString::fromLatin1(c.shown_name));
                EXPECT_EQ(Find<QPushButton>(modal, kIdOk)->isEnabled(), c.opens_modified);
                EXPECT_EQ(modal->windowTitle(), c.opens_modified ? kModifiedTitle : kTitle);
            })
            .Press(QStringLiteral("Cancel"));
        // Only the page that opened modified asks about discarding; the other rows close at once.
        if (c.opens_modified)
            bench.services.prompter.Answer(PromptAnswer::Yes);
        CDocBasicInfoDlg page(bench.context);
        EXPECT_EQ(page.DoModal(), kIdCancel);
    }
}

TEST(DocBasicInfoDlg, OkRefusesBadNamesAndFoldersAndAsksAboutTheExtension)
{
    const QString kBadName = QStringLiteral("Invalid Document Name");
    const QString kBadFolder = QStringLiteral("Invalid Folder");
    const QString kNameCharacters =
        QStringLiteral("A document name cannot contain the following characters:\n\n    \\ / : * ? \" < > |");
    // The same characters as for a name, but without the backslash.
    const QString kFolderCharacters =
        QStringLiteral("A folder name cannot contain the following characters:\n\n    / : * ? \" < > |");
    const struct
    {
        const char* what;
        const char* old_name;
        const char* typed_name;
        // Null leaves the folder as the page opened it.
        std::function<void(QWidget*)> folder;
        bool asks_extension;
        PromptAnswer extension_answer;
        // The control the warning belongs to, or 0 when no warning is expected; the title and text
        // are then not compared.
        int warned_control;
        QString warning_title;
        QString warning_text;
        const char* stored_name;
    } cases[] = {
        {"empty name", "report.doc", "", nullptr, false, PromptAnswer::No, kIdBasicInfoName, kBadName,
         QStringLiteral("The document name cannot be empty"), "report.doc"},
        {"backslash", "report.doc", "a\\b.doc", nullptr, false, PromptAnswer::No, kIdBasicInfoName, kBadName,
         kNameCharacters, "report.doc"},
        {"colon", "report.doc", "a:b.doc", nullptr, false, PromptAnswer::No, kIdBasicInfoName, kBadName,
         kNameCharacters, "report.doc"},
        {"new extension, No",
         "report.doc",
         "report.txt",
         nullptr,
         true,
         PromptAnswer::No,
         0,
         {},
         {},
         "report.doc"},
        {"new extension, Yes",
         "report.doc",
         "report.txt",
         nullptr,
         true,
         PromptAnswer::Yes,
         0,
         {},
         {},
         "report.txt"},
        {"extension in other case",
         "report.doc",
         "Report.DOC",
         nullptr,
         false,
         PromptAnswer::No,
         0,
         {},
         {},
         "Report.DOC"},
        {"no extension kept", "readme", "readme2", nullptr, false, PromptAnswer::No, 0, {}, {}, "readme2"},
        {"extension added",
         "readme",
         "readme.txt",
         nullptr,
         true,
         PromptAnswer::Yes,
         0,
         {},
         {},
         "readme.txt"},
        {"root folder", "report.doc", "report.doc", [](QWidget* m) { Page(m).FolderTree().SelectPath({}); },
         false, PromptAnswer::No, kIdBasicInfoPathEdit, kBadFolder,
         QStringLiteral("You must assign a folder location for the document"), "report.doc"},
        {"typed folder with a colon", "report.doc", "report.doc",
         [](QWidget* m) { Page(m).PathEdit().setText(QStringLiteral("x:y")); }, false, PromptAnswer::No,
         kIdBasicInfoPathEdit, kBadFolder, kFolderCharacters, "report.doc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BasicInfoBench bench(c.old_name);
        if (c.asks_extension)
            bench.services.prompter.Answer(c.extension_answer);
        // With a new extension answered No there is no warning, yet the page stays open just as it
        // does after one.
        const bool stays_open =
            c.warned_control != 0 || (c.asks_extension && c.extension_answer == PromptAnswer::No);
        // Queued second because it is used second: the extension question comes on OK, the discard
        // question on the Cancel that follows.
        if (stays_open)
            bench.services.prompter.Answer(PromptAnswer::Yes);
        bool was_open_after_ok = false;
        // The step is kept so that Cancel can be added below for the rows that stay open. The
        // lambda works on this round's locals by reference, which holds because DoModal finishes
        // before they go away.
        auto& step = bench.script.Expect(kTitle).Run([&](QWidget* modal) {
            NameOf(modal)->setText(QString::fromLatin1(c.typed_name));
            if (c.folder)
                c.folder(modal);
            // Rows such as the root folder type the name the document already has. Marking the
            // page by hand makes sure OK is enabled, whatever the row changes.
            Page(modal).MarkModified();
            ClickOk(modal);
            // Read straight after the click, before the scripted Cancel can close the page and
            // blur the difference.
            was_open_after_ok = modal->isVisible();
            if (c.warned_control != 0) {
                EXPECT_EQ(Page(modal).LastWarning().control_id, c.warned_control);
                EXPECT_EQ(Page(modal).LastWarning().title, c.warning_title);
                EXPECT_EQ(Page(modal).LastWarning().text, c.warning_text);
            }
        });
        if (stays_open)
            step.Press(QStringLiteral("Cancel"));
        CDocBasicInfoDlg page(bench.context);
        // An accepted OK has already closed the page, so nothing more is pressed and DoModal gives
        // kIdOk.
        EXPECT_EQ(page.DoModal(), stays_open ? kIdCancel : kIdOk);
        EXPECT_EQ(was_open_after_ok, stays_open);
        EXPECT_EQ(bench.Header().GetDocumentName(), c.stored_name);
        const auto& asked = bench.services.prompter.asked();
        // One question for the extension and one for discarding: the empty name gives 0 + 1,
        // report.txt with Yes gives 1 + 0, and with No 1 + 1.
        ASSERT_EQ(asked.size(), (c.asks_extension ? 1U : 0U) + (stays_open ? 1U : 0U));
        if (c.asks_extension) {
            EXPECT_EQ(asked[0].caption, QStringLiteral("Vellumcrest - Rename"));
            EXPECT_EQ(asked[0].text, QStringLiteral("If you change a filename extension, the file may become "
                                                    "unusable.\n\nAre you sure you want to change it?"));
            EXPECT_EQ(asked[0].buttons, PromptButtons::YesNo);
        }
    }
}

// A rename to a name no file can carry (".", "..", a control
// character, past the 255 bytes of one name) would be stored and reach every
// member, whose View, Check Out and work files then refuse it: refused at the field.
TEST(DocBasicInfoDlg, OkRefusesNamesNoFileCanCarry)
{
    // The literal with the control character is split because a hex escape takes in every hex
    // digit that follows: written together, \x01b would be one character, not two. The last name
    // takes 300 bytes, well past the limit.
    const std::vector<QString> names = {QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a\tb"),
                                        QStringLiteral("a\x01"
                                                       "b"),
                                        QString(300, QLatin1Char('L'))};
    for (const QString& typed : names) {
        // Cut short to keep the 300-letter name out of the failure output.
        SCOPED_TRACE(typed.left(10).toStdString());
        BasicInfoBench bench("readme");
        bool was_open_after_ok = false;
        bench.script.Expect(kTitle).Run([&](QWidget* modal) {
            NameOf(modal)->setText(typed);
            Page(modal).MarkModified();
            ClickOk(modal);
            was_open_after_ok = modal->isVisible();
            // Had OK taken the name, the page would be closed already and there would be nothing
            // left to cancel. Closing from inside the script, not with a scripted press, lets that
            // case reach the expectations below and fail there.
            if (was_open_after_ok) {
                EXPECT_EQ(Page(modal).LastWarning().control_id, kIdBasicInfoName);
                // Ends the page directly, past the question about discarding, for which no answer
                // is queued here.
                Page(modal).EndDialog(kIdCancel);
            }
        });
        CDocBasicInfoDlg page(bench.context);
        page.DoModal();
        EXPECT_TRUE(was_open_after_ok) << "stored as " << bench.Header().GetDocumentName().substr(0, 20);
        EXPECT_EQ(bench.Header().GetDocumentName(), "readme");
    }
}

// All four fields are changed in one go, with the extension kept at .doc so that no question comes
// between the click and the end of the page.
TEST(DocBasicInfoDlg, OkWritesNameFoldersDescriptionAndTypedStatus)
{
    BasicInfoBench bench;
    bench.script.Expect(kTitle).Run([](QWidget* modal) {
        NameOf(modal)->setText(QStringLiteral("summary.doc"));
        Page(modal).FolderTree().SelectPath({QStringLiteral("Other")});
        Find<QPlainTextEdit>(modal, kIdBasicInfoDescription)->setPlainText(QStringLiteral("Shorter"));
        // Not among the statuses the services list; OK must store the text as it was typed and not
        // fall back to a listed entry.
        Find<QComboBox>(modal, kIdBasicInfoStatus)->setEditText(QStringLiteral("Under review"));
        ClickOk(modal);
    });
    CDocBasicInfoDlg page(bench.context);
    EXPECT_EQ(page.DoModal(), kIdOk);
    EXPECT_EQ(bench.Header().GetDocumentName(), "summary.doc");
    // The chosen path replaces the old one as a whole: Projects and Alpha are both gone.
    EXPECT_EQ(bench.Header().GetPathFolders(), std::vector<std::string>({"Other"}));
    EXPECT_EQ(bench.Header().GetDescription(), "Shorter");
    EXPECT_EQ(bench.Header().GetStatus(), "Under review");
}

// A colleague's description or status too long to show whole is shown cut
// and cannot be edited in part: OK with a new name writes both back as they
// were stored, never the part shown.
TEST(DocBasicInfoDlg, ADescriptionOrStatusTooLongToShowIsWrittenBackWhole)
{
    BasicInfoBench bench;
    std::string description;
    // Twice as many lines as are shown, so the text is certain to be cut; the status below is made
    // too long in the same way.
    for (int line = 0; line < kMostShownLines * 2; ++line)
        description += "Step " + std::to_string(line) + "\n";
    const std::string status(kMaximumShownOutsideTextLength * 2, 's');
    bench.Header().SetDescription(description);
    bench.Header().SetStatus(status);
    bench.script.Expect(kTitle).Run([](QWidget* modal) {
        auto* shown = Find<QPlainTextEdit>(modal, kIdBasicInfoDescription);
        // The bench gives Manager access and no work file, so it is the length alone that locks
        // the description and the status.
        EXPECT_TRUE(shown->isReadOnly());
        EXPECT_LE(shown->document()->blockCount(), kMostShownLines + 1);
        EXPECT_FALSE(Find<QComboBox>(modal, kIdBasicInfoStatus)->isEnabled());
        // The name is the one field changed. Setting it is enough to enable OK, without
        // MarkModified.
        NameOf(modal)->setText(QStringLiteral("summary.doc"));
        ClickOk(modal);
    });
    CDocBasicInfoDlg page(bench.context);
    EXPECT_EQ(page.DoModal(), kIdOk);
    EXPECT_EQ(bench.Header().GetDocumentName(), "summary.doc");
    // Compared with the full text built above, not with what the field held, so writing back the
    // shown part would fail.
    EXPECT_EQ(bench.Header().GetDescription(), description);
    EXPECT_EQ(bench.Header().GetStatus(), status);
}

// The status box lists every status met, this document's own among them: a
// listed status too long to show is listed cut and shown like one not listed,
// and OK after a change of the description alone writes it back whole.
TEST(DocBasicInfoDlg, AListedStatusTooLongToShowIsShownCutAndWrittenBackWhole)
{
    BasicInfoBench bench;
    // Longer than a one-line field holds.
    const std::string status(40'000, 's');
    bench.Header().SetStatus(status);
    bench.services.status_texts = {QStringLiteral("Draft"), QString::fromStdString(status)};
    bench.script.Expect(kTitle).Run([](QWidget* modal) {
        auto* box = Find<QComboBox>(modal, kIdBasicInfoStatus);
        // Two entries and no third: the document's own status is not added again because its shown
        // form was cut.
        ASSERT_EQ(box->count(), 2);
        for (int entry = 0; entry < box->count(); ++entry)
            EXPECT_LE(box->itemText(entry).size(), kMaximumShownOutsideTextLength) << entry;
        EXPECT_LE(box->currentText().size(), kMaximumShownOutsideTextLength);
        // U+2026 is the ellipsis, which tells the reader that the status goes on.
        EXPECT_TRUE(box->currentText().endsWith(QChar(0x2026)));
        // Being in the list does not make it editable: the user could otherwise store the cut text
        // as a new status.
        EXPECT_FALSE(box->isEnabled());
        Find<QPlainTextEdit>(modal, kIdBasicInfoDescription)->setPlainText(QStringLiteral("The new plan"));
        ClickOk(modal);
    });
    CDocBasicInfoDlg page(bench.context);
    EXPECT_EQ(page.DoModal(), kIdOk);
    EXPECT_EQ(bench.Header().GetDescription(), "The new plan");
    EXPECT_EQ(bench.Header().GetStatus().size(), status.size());
    // Compared as a plain condition, because EXPECT_EQ would print both strings of 40,000
    // characters on a failure.
    EXPECT_TRUE(bench.Header().GetStatus() == status) << "the status written back is not the one stored";
}

// The new folder is created, selected and opened for renaming in one click, and that alone marks
// the page, even before a name is typed.
TEST(DocBasicInfoDlg, NewFolderStartsNamingANewFolderBelowTheSelectedOne)
{
    BasicInfoBench bench;
    bench.script.Expect(kTitle)
        .Run([](QWidget* modal) {
            Find<QPushButton>(modal, kIdBasicInfoNewFolder)->click();
            CVellumPathTreeCtrl& tree = Page(modal).FolderTree();
            EXPECT_EQ(tree.GetSelectedPath(),
                      QStringList({QStringLiteral("Projects"), QStringLiteral("Alpha"),
                                   QStringLiteral("New Folder")}));
            // Qt places the editor of an item as a child of the view's viewport, so finding a line
            // edit there means the folder's name is being edited in the tree.
            const auto* editor = tree.viewport()->findChild<QLineEdit*>();
            ASSERT_NE(editor, nullptr);
            EXPECT_EQ(editor->text(), QStringLiteral("New Folder"));
            EXPECT_EQ(modal->windowTitle(), kModifiedTitle);
        })
        .Press(QStringLiteral("Cancel"));
    bench.services.prompter.Answer(PromptAnswer::Yes);
    CDocBasicInfoDlg page(bench.context);
    EXPECT_EQ(page.DoModal(), kIdCancel);
    // The folder lived in the page's tree only.
    QTreeWidgetItem* item = nullptr;
    // The bench's own tree is asked, not the page's: it must not have gained the folder.
    EXPECT_FALSE(bench.folders.FindPath(
        {QStringLiteral("Projects"), QStringLiteral("Alpha"), QStringLiteral("New Folder")}, &item));
}

// The work file disables New Folder, so the click has no effect. Changing the status is still
// allowed and is what enables OK, which must then write the old folders back unchanged.
TEST(DocBasicInfoDlg, ADocumentWithAWorkFileStaysInItsFolderThroughNewFolderAndOk)
{
    BasicInfoBench bench;
    bench.services.work_ids.insert(42);
    bench.script.Expect(kTitle).Run([](QWidget* modal) {
        Find<QPushButton>(modal, kIdBasicInfoNewFolder)->click();
        Find<QComboBox>(modal, kIdBasicInfoStatus)->setEditText(QStringLiteral("Final"));
        ClickOk(modal);
    });
    CDocBasicInfoDlg page(bench.context);
    EXPECT_EQ(page.DoModal(), kIdOk);
    EXPECT_EQ(bench.Header().GetPathFolders(), std::vector<std::string>({"Projects", "Alpha"}));
    EXPECT_EQ(bench.Header().GetStatus(), "Final");
}

// No page is scripted: it has to end by itself while it is being set up, and the result must look
// like Cancel so that a caller stores nothing.
TEST(DocBasicInfoDlg, AHeaderThatCouldNotBeReadEndsWithCancelAndALogLine)
{
    BasicInfoBench bench;
    bench.info.header_object.reset();
    // Cleared along with the object, so that the info does not claim a header it no longer holds.
    bench.info.presence_flags &= ~vellumcrest_object_info::kHeaderObject;
    // Capturing starts before the page exists, so a line written at any point of its opening is
    // caught.
    LogCapture log;
    CDocBasicInfoDlg page(bench.context);
    EXPECT_EQ(page.DoModal(), kIdCancel);
    EXPECT_FALSE(page.isVisible());
    const auto messages = log.messages();
    // Exactly one line: the failure is reported once, and the next line may read the first entry.
    ASSERT_EQ(messages.size(), 1U);
    EXPECT_EQ(messages[0], "CDocBasicInfoDlg::OnInitDialog: the header of document 42 could not be read");
}

} // namespace
} // namespace vc::test::doc_basic_info_dlg_test
