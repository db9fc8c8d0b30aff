// The keys page: reset and recovery modes (an optional one kept unless its
// box changed), the question list and its in-place edits, Reset All, the
// number of agents and the default recovery agents.
#include "policy_editor_bench.h"

#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "ui/components/users_tree/users_tree_ctrl.h"
#include "ui/users/share_lists/share_list_dlg.h"

#include <QTest>

#include <optional>

namespace vc::test::policy_editor {
namespace {

using namespace vc::security;

// Mode 2 is neither off nor on, and the box has no third state for it. The question list and its
// Add button follow the box rather than the mode, so they are disabled as well.
TEST(OfficeOptionsKeyPage, ResetModeTwoShowsUnticked)
{
    PolicyEditorBench b;
    b.policy.PasswordResetMode = 2;
    b.Run(false, [&](COfficeOptionsDlg& sheet) {
        const QWidget* page = &sheet.KeyPage();
        EXPECT_FALSE(Control<QCheckBox>(page, kIdEnablePasswordReset).isChecked());
        EXPECT_FALSE(FindControl(page, kIdQuestionsList)->isEnabled());
        EXPECT_FALSE(FindControl(page, kIdAddQuestion)->isEnabled());
    });
}

// The boxes show only on or off: an optional mode (2) is stored again after
// OK unless the officer clicked its box; then the box decides.
TEST(OfficeOptionsKeyPage, AnOptionalModeStaysUnlessItsBoxWasChanged)
{
    // Take the row "reset ticked and unticked": mode 2 opens unticked, and two clicks leave the
    // box looking as it did, but it has been changed, so 0 is stored instead of 2. With no clicks
    // the same picture on screen stores 2 again.
    const struct
    {
        const char* what;
        std::int32_t reset_mode;
        int reset_clicks;
        std::int32_t recovery_mode;
        int recovery_clicks;
        std::int32_t stored_reset_mode;
        std::int32_t stored_recovery_mode;
        // Switching recovery off also clears what belongs to it. In the row "recovery ticked and
        // unticked" the total of 3 and the agents alice and bob become 2 and an empty list.
        std::int32_t stored_total;
        std::vector<std::string> stored_agents;
        bool modified;
    } cases[] = {
        {"both optional, another change", 2, 0, 2, 0, 2, 2, 3, {"alice", "bob"}, false},
        {"reset ticked", 2, 1, 2, 0, 1, 2, 3, {"alice", "bob"}, true},
        {"reset ticked and unticked", 2, 2, 2, 0, 0, 2, 3, {"alice", "bob"}, true},
        {"recovery ticked and unticked", 2, 0, 2, 2, 2, 0, 2, {}, true},
        {"reset on, unticked", 1, 1, 0, 0, 0, 0, 2, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PolicyEditorBench b;
        b.policy.PasswordResetMode = c.reset_mode;
        b.policy.AccountRecoveryMode = c.recovery_mode;
        // Mode 0 rows keep the bench's own recovery values, as there are no agents to preserve.
        if (c.recovery_mode != 0) {
            b.policy.RecoveryTotal = 3;
            b.policy.RecoveryThreshold = 2;
            b.policy.SetDefaultRecoveryAgents({"alice", "bob"});
        }
        const int result = b.Run(false, [&](COfficeOptionsDlg& sheet) {
            // A change that leaves the values as they were enables OK.
            Click(&sheet.KeyPage(), kIdKeyExpiry);
            Click(&sheet.KeyPage(), kIdKeyExpiry);
            for (int click = 0; click < c.reset_clicks; ++click)
                Click(&sheet.KeyPage(), kIdEnablePasswordReset);
            for (int click = 0; click < c.recovery_clicks; ++click)
                Click(&sheet.KeyPage(), kIdEnableAccountRecovery);
            Click(&sheet, kIdOk);
        });
        EXPECT_EQ(result, kIdOk);
        EXPECT_EQ(b.policy.PasswordResetMode, c.stored_reset_mode);
        EXPECT_EQ(b.policy.AccountRecoveryMode, c.stored_recovery_mode);
        EXPECT_EQ(b.policy.RecoveryTotal, c.stored_total);
        EXPECT_EQ(b.policy.RecoveryThreshold, 2);
        EXPECT_EQ(b.policy.GetDefaultRecoveryAgents(), c.stored_agents);
        // In the first row the optional modes, the total and the agents are all written back as
        // they were, so OK leaves the policy unmodified although the sheet counted a change.
        EXPECT_EQ(b.policy.IsModified(), c.modified);
    }
}

TEST(OfficeOptionsKeyPage, ResetAllStoresTheBuiltInQuestionsOnlyOverACustomList)
{
    for (const bool custom : {true, false}) {
        SCOPED_TRACE(custom);
        PolicyEditorBench b;
        b.policy.PasswordResetMode = 1;
        if (custom)
            b.policy.SetPasswordResetQuestions({"Custom one?", "Custom two?"});
        // One answer is needed in both rounds: the question comes even when the list is already
        // the built-in one.
        b.prompter.Answer(PromptAnswer::Yes);
        const int result = b.Run(false, [&](COfficeOptionsDlg& sheet) {
            // The built-in list has 16 questions. Without a custom list the page shows those,
            // otherwise just the two custom ones.
            EXPECT_EQ(RowTexts(&sheet.KeyPage(), kIdQuestionsList).size(), custom ? 2 : 16);
            Click(&sheet.KeyPage(), kIdResetQuestions);
            EXPECT_TRUE(sheet.KeyPage().UsesDefaultQuestions());
            EXPECT_EQ(RowTexts(&sheet.KeyPage(), kIdQuestionsList).size(), 16);
            Click(&sheet, kIdOk);
        });
        EXPECT_EQ(result, kIdOk);
        ASSERT_EQ(b.prompter.asked().size(), 1u);
        EXPECT_EQ(b.prompter.asked()[0].text,
                  QStringLiteral("Are you sure you want to reset to the default questions?"));
        // The defaults are stored as the absence of a custom list, with the flag off and the list
        // empty, not as a copy of the 16 texts.
        EXPECT_FALSE(b.policy.GetUseCustomQuestions());
        EXPECT_TRUE(b.policy.GetCustomQuestions().empty());
        // Resetting a list that was already the default changes nothing in the policy, so only the
        // custom round ends up modified.
        EXPECT_EQ(b.policy.IsModified(), custom);
    }
}

TEST(OfficeOptionsKeyPage, TheEndOfAQuestionEditRefusesEmptyAndDuplicateTexts)
{
    const QString kFirst = QStringLiteral("Alpha?");
    const QString kSecond = QStringLiteral("Beta?");
    // Texts are compared without their outer spaces but kept with them. " Beta? " collides with
    // the row "Beta?" and brings the notice, while " Gamma? " is new and goes into the row with
    // both spaces.
    const struct
    {
        const char* what;
        // No value means that the edit was cancelled, which differs from a blank text that was
        // entered. Both are refused silently.
        std::optional<QString> typed;
        bool taken;
        bool duplicate_notice;
        QString first_row;
    } cases[] = {
        {"cancelled", std::nullopt, false, false, kFirst},
        {"blank", QStringLiteral("   "), false, false, kFirst},
        {"its own text with spaces", QStringLiteral("  Alpha?  "), false, false, kFirst},
        {"another row's text with spaces", QStringLiteral(" Beta? "), false, true, kFirst},
        {"a new text keeps its spaces", QStringLiteral(" Gamma? "), true, false, QStringLiteral(" Gamma? ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PolicyEditorBench b;
        b.policy.PasswordResetMode = 1;
        b.policy.SetPasswordResetQuestions({kFirst.toStdString(), kSecond.toStdString()});
        if (c.duplicate_notice)
            b.prompter.Answer(PromptAnswer::Ok);
        b.Run(false, [&](COfficeOptionsDlg& sheet) {
            // The handler for the end of an edit is called directly for the first row, without
            // opening an editor. Its return value says whether the new text is taken, and a
            // refused text must leave the row, the page's changed state and OK untouched.
            EXPECT_EQ(sheet.KeyPage().OnEndLabelEditQuestionsList(0, 0, c.typed), c.taken);
            EXPECT_EQ(RowTexts(&sheet.KeyPage(), kIdQuestionsList).value(0), c.first_row);
            EXPECT_EQ(sheet.KeyPage().IsPageModified(), c.taken);
            EXPECT_EQ(OkEnabled(sheet), c.taken);
        });
        ASSERT_EQ(b.prompter.asked().size(), c.duplicate_notice ? 1u : 0u);
        if (c.duplicate_notice)
            EXPECT_EQ(b.prompter.asked()[0].text, QStringLiteral("This question already exists."));
    }
}

TEST(OfficeOptionsKeyPage, AnAddedQuestionIsEditedInPlaceAndStored)
{
    PolicyEditorBench b;
    b.policy.PasswordResetMode = 1;
    const int result = b.Run(false, [&](COfficeOptionsDlg& sheet) {
        auto& list = Control<QTreeWidget>(&sheet.KeyPage(), kIdQuestionsList);
        Click(&sheet.KeyPage(), kIdAddQuestion);
        // Index 16 is the seventeenth row, right behind the 16 built-in questions.
        EXPECT_EQ(list.topLevelItem(16)->text(0), QStringLiteral("New Question"));
        // The view creates the editor for an in-place edit as a child of its viewport, and it may
        // not be there yet when the click returns. The search is therefore repeated until it finds
        // one.
        QLineEdit* editor = nullptr;
        ASSERT_TRUE(
            WaitUntil([&] { return (editor = list.viewport()->findChild<QLineEdit*>()) != nullptr; }));
        editor->setText(QStringLiteral("Where did we meet?"));
        // Return commits the text. The row is polled afterwards because it may take the new text
        // only once events have been processed.
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_TRUE(WaitUntil(
            [&] { return list.topLevelItem(16)->text(0) == QStringLiteral("Where did we meet?"); }));
        Click(&sheet, kIdOk);
    });
    EXPECT_EQ(result, kIdOk);
    // One added question turns the whole list into a custom one: the 16 built-in texts are stored
    // together with the new one, which makes 17.
    EXPECT_TRUE(b.policy.GetUseCustomQuestions());
    EXPECT_EQ(b.policy.GetCustomQuestions().size(), 17u);
    // The question is searched for in the list, so the test does not depend on the position at
    // which it is stored.
    EXPECT_NE(std::find(b.policy.GetCustomQuestions().begin(), b.policy.GetCustomQuestions().end(),
                        "Where did we meet?"),
              b.policy.GetCustomQuestions().end());
}

TEST(OfficeOptionsKeyPage, TheThresholdFollowsTheTotal)
{
    PolicyEditorBench b;
    b.policy.AccountRecoveryMode = 1;
    b.policy.RecoveryTotal = 6;
    b.policy.RecoveryThreshold = 5;
    const int result = b.Run(false, [&](COfficeOptionsDlg& sheet) {
        auto& total = Control<QSpinBox>(&sheet.KeyPage(), kIdRecoveryTotal);
        auto& threshold = Control<QSpinBox>(&sheet.KeyPage(), kIdRecoveryThreshold);
        EXPECT_EQ(threshold.maximum(), 6);
        EXPECT_EQ(threshold.value(), 5);
        // Raising the total only widens the range of the threshold: the maximum goes from 6 to 8
        // and the value stays at 5.
        total.setValue(8);
        EXPECT_EQ(threshold.maximum(), 8);
        EXPECT_EQ(threshold.value(), 5);
        // Lowering the total below the threshold pulls the threshold down with it, from 5 to 3.
        // Otherwise the page would ask for more agents than there are.
        total.setValue(3);
        EXPECT_EQ(threshold.maximum(), 3);
        EXPECT_EQ(threshold.value(), 3);
        EXPECT_TRUE(sheet.KeyPage().Validate());
        Click(&sheet, kIdOk);
    });
    EXPECT_EQ(result, kIdOk);
    EXPECT_EQ(b.policy.RecoveryTotal, 3);
    EXPECT_EQ(b.policy.RecoveryThreshold, 3);
}

TEST(OfficeOptionsKeyPage, AgentsWhoCannotServeAreLeftOutWithOneNotice)
{
    // frank's key has expired, dave is disabled, zed is no user of the office.
    PolicyEditorBench b;
    b.policy.AccountRecoveryMode = 1;
    b.policy.SetDefaultRecoveryAgents({"alice", "dave", "frank", "zed"});
    // A single answer is queued for the three names that are dropped, because the notice covers
    // them all at once.
    b.prompter.Answer(PromptAnswer::Ok);
    const int result = b.Run(false, [&](COfficeOptionsDlg& sheet) {
        EXPECT_EQ(RowTexts(&sheet.KeyPage(), kIdDefaultAgentsList), QStringList{QStringLiteral("alice")});
        EXPECT_EQ(RowTexts(&sheet.KeyPage(), kIdDefaultAgentsList, 2), QStringList{QStringLiteral("Yes")});
        // Nothing has been clicked yet. Dropping the agents counts as a change in itself, so OK is
        // enabled and can store the shorter list.
        EXPECT_TRUE(OkEnabled(sheet));
        Click(&sheet, kIdOk);
    });
    EXPECT_EQ(result, kIdOk);
    ASSERT_EQ(b.prompter.asked().size(), 1u);
    EXPECT_EQ(
        b.prompter.asked()[0].text,
        QStringLiteral("One or more users in the default recovery agents list have been disabled or have "
                       "insufficient keys.\nThese users will be removed from the list."));
    EXPECT_EQ(b.policy.GetDefaultRecoveryAgents(), std::vector<std::string>{"alice"});
    EXPECT_TRUE(b.policy.IsModified());
}

TEST(OfficeOptionsKeyPage, TheShareListDialogReplacesTheAgentsInItsOrder)
{
    PolicyEditorBench b;
    b.policy.AccountRecoveryMode = 1;
    b.policy.SetDefaultRecoveryAgents({"alice", "bob"});
    const int result = b.Run(false, [&](COfficeOptionsDlg& sheet) {
        // The dialog's script has to be in place before the click, because the click returns only
        // once the dialog has closed.
        b.modal.Expect(QStringLiteral("Default Recovery Agents"))
            .Run([&](QWidget* modal) {
                // The cast is unchecked and relies on the title expected above to pick out the
                // right window.
                auto& dialog = *static_cast<vc::users::CShareListDlg*>(modal);
                vellumcrest_object_share_list chosen;
                // carol goes in before bob, yet the rows and the stored list read bob, carol: the
                // order comes from the dialog and not from the insertion. alice is not in the new
                // list and so disappears, since the choice replaces the agents rather than adding
                // to them.
                chosen.set_full_share("carol");
                chosen.set_full_share("bob");
                dialog.Tree().SetShareList(chosen, false);
            })
            .Press(QStringLiteral("OK"));
        EXPECT_TRUE(FindControl(&sheet.KeyPage(), kIdChooseAgents)->isEnabled());
        Click(&sheet.KeyPage(), kIdChooseAgents);
        EXPECT_TRUE(b.modal.finished());
        EXPECT_EQ(RowTexts(&sheet.KeyPage(), kIdDefaultAgentsList),
                  (QStringList{QStringLiteral("bob"), QStringLiteral("carol")}));
        EXPECT_EQ(RowTexts(&sheet.KeyPage(), kIdDefaultAgentsList, 1),
                  (QStringList{QStringLiteral("bob full"), QStringLiteral("carol full")}));
        EXPECT_TRUE(sheet.KeyPage().IsPageModified());
        EXPECT_TRUE(OkEnabled(sheet));
        // Pressing OK in the dialog must close the dialog alone; the sheet behind it stays open
        // until its own OK.
        EXPECT_TRUE(sheet.isVisible());
        Click(&sheet, kIdOk);
    });
    EXPECT_EQ(result, kIdOk);
    EXPECT_EQ(b.policy.GetDefaultRecoveryAgents(), (std::vector<std::string>{"bob", "carol"}));
}

} // namespace
} // namespace vc::test::policy_editor
