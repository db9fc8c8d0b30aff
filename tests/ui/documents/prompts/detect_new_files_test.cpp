// The new-work-files prompt: every row ticked with its name, folder and the
// desktop's icon, Import hands back the ticked rows' indexes in row order,
// Ignore asks first, and the placement and column widths are kept.
#include "prompt_fixture.h"
#include "support/fatal_cases.h"
#include "ui/components/images/system_image_list.h"
#include "ui/components/listview/sz_list_ctrl.h"
#include "ui/components/profile/profile.h"
#include "ui/documents/prompts/detect_new_files_dialog.h"
#include "ui/documents/prompts/prompt_placements.h"
#include "ui/documents/prompts/prompt_results.h"

#include <QHeaderView>
#include <QPushButton>

namespace vc::test {
namespace {

// Shows the prompt for new work files with three sample files and checks what it hands back and
// what it remembers. Paths, names and folders go in as parallel lists, and the answer is a list of
// row indexes, so the caller maps a ticked row back to its file by position. Import returns OK,
// while Ignore has its own result and passes through a warning first. Placement and column widths
// live in the profile and carry over from one prompt object to the next.
const QString kDetectCaption = QStringLiteral("Vellumcrest - Detect New Work Files");

class DetectNewFilesTest : public PromptTest
{
protected:
    // Entry n of the three lists describes one file, so they must stay equally long. README has no
    // extension and shares its folder with Plan.odt, so neither can be taken as present or unique.
    std::unique_ptr<CDetectNewFilesDialog> MakePrompt(bool allow_ignore = true)
    {
        auto prompt = std::make_unique<CDetectNewFilesDialog>(
            QStringList{"/w/Plan.odt", "/w/sub/Notes.txt", "/w/README"},
            QStringList{"Plan.odt", "Notes.txt", "README"}, QStringList{"/w", "/w/sub", "/w"}, allow_ignore,
            nullptr);
        prompt->SetPrompter(prompter);
        return prompt;
    }
};

TEST_F(DetectNewFilesTest, RowsStartTickedAndImportHandsBackTheTickedIndexes)
{
    auto prompt = MakePrompt();
    modal.Expect(kDetectCaption)
        .Run([&prompt](QWidget*) {
            CszListCtrl& list = prompt->List();
            ASSERT_EQ(list.topLevelItemCount(), 3);
            EXPECT_EQ(list.headerItem()->text(0).toStdString(), "Document Name");
            EXPECT_EQ(list.headerItem()->text(1).toStdString(), "Work Folder");
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(list.topLevelItem(i)->checkState(0), Qt::Checked);
            // The desktop's icon of each extension (whatever the icon theme has).
            const CSystemImageList icons;
            // Icons are compared by cache key, which copies of one icon share. That checks the
            // identity of the icon without depending on how the theme draws it.
            const auto icon_of = [&icons](const char* extension) {
                return icons.Icon(icons.GetIconIndex(extension, true, false), true).cacheKey();
            };
            EXPECT_EQ(list.topLevelItem(0)->icon(0).cacheKey(), icon_of("odt"));
            EXPECT_EQ(list.topLevelItem(1)->icon(0).cacheKey(), icon_of("txt"));
            EXPECT_EQ(list.topLevelItem(1)->text(0).toStdString(), "Notes.txt");
            EXPECT_EQ(list.topLevelItem(1)->text(1).toStdString(), "/w/sub");
            EXPECT_LT(list.header()->sectionSize(0), list.header()->sectionSize(1));
            // Unticking the middle row leaves a gap, so the expected {0, 2} shows that original
            // row numbers come back and not a renumbered 0 and 1.
            list.topLevelItem(1)->setCheckState(0, Qt::Unchecked);
        })
        .Press("Import");
    EXPECT_EQ(prompt->DoModal(), kPromptOk);
    EXPECT_EQ(prompt->ChosenIndexes(), (std::vector<int>{0, 2}));
}

// Import with nothing ticked is still an OK, so a caller must be ready for an empty index list.
TEST_F(DetectNewFilesTest, SelectNoneAndSelectAll)
{
    auto prompt = MakePrompt();
    modal.Expect(kDetectCaption).Press("Select None").Press("Import");
    EXPECT_EQ(prompt->DoModal(), kPromptOk);
    EXPECT_TRUE(prompt->ChosenIndexes().empty());

    // Select None goes first because the rows start ticked; without it Select All would have
    // nothing to change.
    prompt = MakePrompt();
    modal.Expect(kDetectCaption).Press("Select None").Press("Select All").Press("Import");
    EXPECT_EQ(prompt->DoModal(), kPromptOk);
    EXPECT_EQ(prompt->ChosenIndexes(), (std::vector<int>{0, 1, 2}));
}

TEST_F(DetectNewFilesTest, IgnoreAsksFirstAndIsOnlyOfferedWhenAllowed)
{
    // The answers are used in order: No keeps the prompt open after the first Ignore, Yes lets the
    // second one close it.
    prompter.Answer(PromptAnswer::No).Answer(PromptAnswer::Yes);
    auto prompt = MakePrompt();
    modal.Expect(kDetectCaption)
        .Press("Ignore")
        .Run([](QWidget* window) { EXPECT_TRUE(window->isVisible()); })
        .Press("Ignore");
    EXPECT_EQ(prompt->DoModal(), kIdIgnore);
    ASSERT_EQ(prompter.asked().size(), 2u);
    EXPECT_EQ(prompter.asked()[0].text.toStdString(),
              "This will result in the new files being deleted.\nDo you wish to continue?");
    EXPECT_EQ(prompter.asked()[0].icon, PromptIcon::Warning);
    EXPECT_EQ(prompter.asked()[0].buttons, PromptButtons::YesNo);

    // This prompt is never run: the button's state is already settled by the constructor.
    prompt = MakePrompt(false);
    EXPECT_FALSE(prompt->Button(kIdIgnore)->isEnabled());
}

TEST_F(DetectNewFilesTest, PlacementAndColumnWidthsAreKept)
{
    for (const char* button : {"Import", "Cancel"}) {
        SCOPED_TRACE(button);
        // Both entries are emptied in each round, so the sizes found below were written by the
        // button under test and not by the round before.
        Profile().WriteProfileBinary(kPromptSettingsSection, kDetectNewFilesPlacement, {});
        Profile().WriteProfileBinary(kPromptSettingsSection, kDetectNewFilesListLayout, {});
        auto prompt = MakePrompt();
        modal.Expect(kDetectCaption).Press(button);
        prompt->DoModal();
        EXPECT_EQ(
            Profile().GetProfileBinary(kPromptSettingsSection, kDetectNewFilesPlacement).value_or("").size(),
            44);
        EXPECT_EQ(
            Profile().GetProfileBinary(kPromptSettingsSection, kDetectNewFilesListLayout).value_or("").size(),
            8);
    }
    // The first prompt is left with Cancel, so the second can show 77 only if the widths are
    // stored without Import and read back from the profile.
    auto first = MakePrompt();
    modal.Expect(kDetectCaption)
        .Run([&first](QWidget*) { first->List().header()->resizeSection(0, 77); })
        .Press("Cancel");
    first->DoModal();
    auto second = MakePrompt();
    modal.Expect(kDetectCaption)
        .Run([&second](QWidget*) { EXPECT_EQ(second->List().header()->sectionSize(0), 77); })
        .Press("Cancel");
    second->DoModal();
}

// Two paths and two folders but one name. It runs as a plain function outside the PromptTest
// fixture and so installs a popup registry of its own, which must be there before the dialog is
// built.
void MismatchedLists()
{
    PopupRegistry registry;
    ScopedPopupRegistry installed(registry);
    CDetectNewFilesDialog prompt({"/w/a", "/w/b"}, {"a"}, {"/w", "/w"}, true, nullptr);
}

// Indexes are handed back by position, so lists of unequal length would leave rows without a
// matching entry; the constructor stops the program instead.
TEST(DetectNewFilesDeathTest, ListsOfDifferentLengthsAreFatal)
{
    const FatalCase cases[] = {
        {"two paths, one name", MismatchedLists, "CDetectNewFilesDialog::CDetectNewFilesDialog"},
    };
    expect_fatal_cases(cases);
}

} // namespace
} // namespace vc::test
