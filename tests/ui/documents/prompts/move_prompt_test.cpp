// The move prompt: a folder must be chosen, names may not hold the eight
// refused characters, OK hands the path back, New Folder starts a name, and
// the placement is kept.
#include "prompt_fixture.h"
#include "ui/components/profile/profile.h"
#include "ui/components/store_path/path_edit_ctrl.h"
#include "ui/components/store_path/path_tree_ctrl.h"
#include "ui/documents/prompts/move_documents_dialog.h"
#include "ui/documents/prompts/prompt_placements.h"
#include "ui/documents/prompts/prompt_results.h"

#include <QLineEdit>

namespace vc::test {
namespace {

// Used by the tests that pass false as the dialog's last argument; passing true changes the
// caption to the Move Folder one.
const QString kMoveCaption = QStringLiteral("Vellumcrest - Move Documents");

// Gives each test a fresh tree with Reports, 2006 below it, and Letters beside Reports. The tests
// name these folders in their paths, so renaming one here breaks them.
class MovePromptTest : public PromptTest
{
protected:
    MovePromptTest()
    {
        folders.AddPath({"Reports", "2006"});
        folders.AddPath({"Letters"});
    }

    CFolderTree folders;
};

// An empty starting path leaves no folder chosen. OK must then warn and keep the window open, and
// the visibility check between OK and Cancel is what shows that it stayed.
TEST_F(MovePromptTest, TheRootIsRefusedAndThePromptStays)
{
    QStringList path;
    MoveDocumentsDialog prompt(nullptr, folders, path, false);
    prompt.SetPrompter(prompter);
    prompter.Answer(PromptAnswer::Ok);
    modal.Expect(kMoveCaption)
        .Press("OK")
        .Run([](QWidget* window) { EXPECT_TRUE(window->isVisible()); })
        .Press("Cancel");
    EXPECT_EQ(prompt.DoModal(), kPromptCancel);
    ASSERT_EQ(prompter.asked().size(), 1u);
    EXPECT_EQ(prompter.asked()[0].text.toStdString(), "You must assign a folder for the documents.");
    EXPECT_EQ(prompter.asked()[0].icon, PromptIcon::Warning);
    // The refused OK must not have written anything into the caller's list.
    EXPECT_TRUE(path.isEmpty());
}

// Starts from a valid folder, so the refusal can come only from the typed name.
TEST_F(MovePromptTest, RefusedCharactersInATypedNameAreNamed)
{
    QStringList path{"Letters"};
    MoveDocumentsDialog prompt(nullptr, folders, path, false);
    prompt.SetPrompter(prompter);
    prompter.Answer(PromptAnswer::Ok);
    modal.Expect(kMoveCaption)
        .Run([&prompt](QWidget*) {
            // Set as a paste past the edit's own refusal would.
            prompt.PathEdit().setText("Letters\\a:b");
            // The backslash separates folder names, so the text splits into "Letters" and "a:b",
            // and the colon reaches the tree unfiltered. That is why the backslash is missing from
            // the refused characters listed in the message.
            EXPECT_EQ(prompt.Tree().GetSelectedPath(), (QStringList{"Letters", "a:b"}));
        })
        .Press("OK")
        .Press("Cancel");
    EXPECT_EQ(prompt.DoModal(), kPromptCancel);
    ASSERT_EQ(prompter.asked().size(), 1u);
    EXPECT_EQ(prompter.asked()[0].text.toStdString(),
              "The following characters cannot be used in a folder name:\n\n    / : * ? \" < > |");
    // OK was refused and Cancel followed, so the caller's path is still the one passed in.
    EXPECT_EQ(path, QStringList{"Letters"});
}

TEST_F(MovePromptTest, OkFillsTheCallersPath)
{
    QStringList path{"Letters"};
    MoveDocumentsDialog prompt(nullptr, folders, path, true);
    modal.Expect("Vellumcrest - Move Folder")
        .Run([&prompt](QWidget*) {
            EXPECT_EQ(prompt.PathEdit().text().toStdString(), "Letters");
            // The typed "reports" is matched to the existing folder without regard to case and
            // comes back as "Reports". Q3 does not exist yet and is returned as typed, giving
            // {"Reports", "2006", "Q3"}.
            prompt.PathEdit().setText("reports\\2006\\Q3");
        })
        .Press("OK");
    EXPECT_EQ(prompt.DoModal(), kPromptOk);
    EXPECT_EQ(path, (QStringList{"Reports", "2006", "Q3"}));
    // The caller's folders are the prompt's copy's, never changed.
    EXPECT_FALSE(folders.FindPath({"Reports", "2006", "Q3"}, nullptr));
}

// Reports is selected at the start, so the new folder must appear as its child and become the
// selection. The prompt is cancelled afterwards, so the caller's path must not follow the
// selection.
TEST_F(MovePromptTest, NewFolderAddsAFolderBelowTheSelectionAndEditsItsName)
{
    QStringList path{"Reports"};
    MoveDocumentsDialog prompt(nullptr, folders, path, false);
    modal.Expect(kMoveCaption)
        .Press("New Folder")
        .Run([&prompt](QWidget*) {
            CVellumPathTreeCtrl& tree = prompt.Tree();
            EXPECT_EQ(tree.GetSelectedPath(), (QStringList{"Reports", "New Folder"}));
            // The name's editor is open in the tree.
            const auto* editor = tree.viewport()->findChild<QLineEdit*>();
            // Qt's item views make an open editor a child of the viewport, which is why the search
            // starts there and not at the tree.
            ASSERT_NE(editor, nullptr);
            EXPECT_TRUE(editor->isVisible());
        })
        .Press("Cancel");
    EXPECT_EQ(prompt.DoModal(), kPromptCancel);
    EXPECT_EQ(path, QStringList{"Reports"});
}

TEST_F(MovePromptTest, PlacementIsStoredOnOkAndCancelAndRestored)
{
    for (const char* button : {"OK", "Cancel"}) {
        SCOPED_TRACE(button);
        // Empties the stored placement before each pass, so the one written after OK cannot stand
        // in for the one expected after Cancel.
        Profile().WriteProfileBinary(kPromptSettingsSection, kMoveDocumentsPlacement, {});
        QStringList path{"Letters"};
        MoveDocumentsDialog prompt(nullptr, folders, path, false);
        modal.Expect(kMoveCaption).Press(button);
        prompt.DoModal();
        const std::optional<QByteArray> stored =
            Profile().GetProfileBinary(kPromptSettingsSection, kMoveDocumentsPlacement);
        ASSERT_TRUE(stored.has_value());
        // The size tells a placement written by this pass from the empty value put there above.
        EXPECT_EQ(stored->size(), 44);
    }
    QStringList path{"Letters"};
    MoveDocumentsDialog first(nullptr, folders, path, false);
    QSize stored_size;
    modal.Expect(kMoveCaption)
        .Run([&stored_size](QWidget* window) {
            // The size must differ from the one a prompt opens with, or the second prompt would
            // match without restoring anything.
            window->resize(window->size() + QSize(60, 40));
            stored_size = window->size();
        })
        .Press("Cancel");
    first.DoModal();
    // Made only after the first prompt has ended, since the placement is stored when a prompt
    // closes.
    MoveDocumentsDialog second(nullptr, folders, path, false);
    modal.Expect(kMoveCaption)
        .Run([&stored_size](QWidget* window) { EXPECT_EQ(window->size(), stored_size); })
        .Press("Cancel");
    second.DoModal();
}

} // namespace
} // namespace vc::test
