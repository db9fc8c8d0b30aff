// Copy...: online only; a folder with sub-folders asks first; content still
// to come is downloaded with a copy step to follow; written versions are
// imported from their temporary folder under the copy title.
#include "../../shell/filter_tree/filter_tree_fixture.h"
#include "../controller/work_with_fixture.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/documents/create_wizard/create_wiz_info.h"
#include "ui/shell/options/user_options.h"

#include <QDirIterator>
#include <QTest>
#include <gtest/gtest.h>

namespace vc::test::copy_documents_test {
namespace {

// Projects holds 1 and 2, with Drafts below it holding 3.
class CopyDocumentsFixture : public work_with_fixture::WorkWithFixture
{
public:
    // Wires the tree and the stub callbacks before a session begins. The create wizard is answered
    // with kIdCancel, so a copy that gets as far as the wizard ends there and CopyDocumentsCommand
    // returns false; the recorded title, folder and file list are what show how far it came.
    CopyDocumentsFixture()
    {
        tree.view.AddPath(1, false, {"Projects"});
        tree.view.AddPath(2, false, {"Projects"});
        tree.view.AddPath(3, false, {"Projects", "Drafts"});
        filter_tree = &tree.view;
        harness.engine.script.local_users_info = [] { return std::make_unique<vellumcrest_user_info>(); };
        harness.engine.script.local_share_groups = [] {
            return std::make_unique<vellumcrest_share_groups>();
        };
        dialogs.create_wizard = [this](CreateWizInfo& info) {
            wizard_title = info.title;
            wizard_directory = info.directory;
            QDirIterator it(info.directory, QDir::Files, QDirIterator::Subdirectories);
            // The paths are cut down to what follows the wizard's folder, keeping the slash, so a
            // file A.odt directly in it is recorded as /A.odt. QDirIterator promises no order,
            // hence the sort afterwards.
            while (it.hasNext())
                wizard_files.append(it.next().mid(info.directory.size()));
            wizard_files.sort();
            return kIdCancel;
        };
    }
    // tree is a member of this class and is destroyed before the base class part, so the pointer
    // to its view has to be cleared first.
    ~CopyDocumentsFixture() { filter_tree = nullptr; }
    // The wizard callback holds this and filter_tree points into the object, so a copy would share
    // pointers to the original.
    CopyDocumentsFixture(const CopyDocumentsFixture&) = delete;
    CopyDocumentsFixture& operator=(const CopyDocumentsFixture&) = delete;

    bool BeginCopy()
    {
        if (!Begin())
            return false;
        central->GetUserOptions().SetShowWarning(WarningShowFlag::Import, false);
        return true;
    }
    bool SelectCopyFolder(const QStringList& path)
    {
        QTreeWidgetItem* item = tree.Folder(path);
        if (item == nullptr)
            return false;
        tree.view.setCurrentItem(item);
        tree.view.show();
        tree.view.activateWindow();
        tree.view.setFocus();
        // Keyboard focus takes effect when the window is active, so the wait comes before the
        // focus check. A false result means that the folder selection can't be relied on, and the
        // test stops.
        return QTest::qWaitForWindowActive(&tree.view) && tree.view.HasFocus();
    }

    FilterTreeFixture tree;
    QString wizard_title;
    QString wizard_directory;
    QStringList wizard_files;
};

TEST(CopyDocuments, OfflineCopiesNothing)
{
    CopyDocumentsFixture f;
    ASSERT_TRUE(f.harness.StartOffline() && f.central->Start({}) && f.doc.Start({}));
    f.Know(1);
    f.pane.selected = {1};

    EXPECT_FALSE(f.doc.CopyDocumentsCommand());

    EXPECT_EQ(f.Queue().Count(), 0U);
    EXPECT_TRUE(f.PromptTexts().empty());
    EXPECT_TRUE(f.wizard_title.isEmpty());
}

TEST(CopyDocuments, CancelToTheSubFolderQuestionCopiesNothing)
{
    CopyDocumentsFixture f;
    ASSERT_TRUE(f.BeginCopy());
    f.Know(1);
    f.Know(3, {.name = "C.odt", .folders = {"Projects", "Drafts"}});
    ASSERT_TRUE(f.SelectCopyFolder({"Projects"}));
    // The answer is queued ahead of the call because the question comes up inside
    // CopyDocumentsCommand.
    f.harness.prompter.Answer(PromptAnswer::Cancel);

    EXPECT_FALSE(f.doc.CopyDocumentsCommand());

    EXPECT_EQ(f.PromptTexts(), std::vector<QString>{"Do you wish to copy all sub-folders as well?"});
    EXPECT_EQ(f.Queue().Count(), 0U);
    EXPECT_TRUE(f.wizard_title.isEmpty());
}

TEST(CopyDocuments, ContentStillToComeIsDownloadedWithACopyStepToFollow)
{
    CopyDocumentsFixture f;
    ASSERT_TRUE(f.BeginCopy());
    f.Know(1, {.synced = 1, .missing = 500});
    f.pane.selected = {1};
    f.dialogs.download_answers = {kPromptOk};

    EXPECT_TRUE(f.doc.CopyDocumentsCommand());

    ASSERT_EQ(f.Queue().Count(), 1U);
    const Action& download = f.Queue().At(0);
    ASSERT_EQ(download.follow_ups.size(), 1U);
    EXPECT_EQ(download.follow_ups[0]->type, 48);
    EXPECT_EQ(download.follow_ups[0]->object_ids, std::vector<std::int64_t>{1});
    // Just the start of the path is compared, as the rest of the target folder is not fixed by
    // this test.
    EXPECT_TRUE(download.follow_ups[0]->target_folder.startsWith(f.folders.GetTempFolder(false)));
    EXPECT_TRUE(f.wizard_title.isEmpty());
}

TEST(CopyDocuments, WrittenVersionsAreImportedFromTheirTemporaryFolderUnderTheCopyTitle)
{
    CopyDocumentsFixture f;
    ASSERT_TRUE(f.BeginCopy());
    f.Know(1, {.name = "A.odt"});
    f.Know(2, {.name = "B.odt"});
    f.pane.selected = {1, 2};

    // False here comes from the stub's cancel, not from a failed copy: both files were already
    // written when the wizard opened, as the checks below show.
    EXPECT_FALSE(f.doc.CopyDocumentsCommand());

    EXPECT_EQ(f.wizard_title, "Vellumcrest - Copy Documents");
    EXPECT_TRUE(f.wizard_directory.startsWith(f.folders.GetTempFolder(false)));
    EXPECT_EQ(f.wizard_files, (QStringList{"/A.odt", "/B.odt"}));
}

} // namespace
} // namespace vc::test::copy_documents_test
