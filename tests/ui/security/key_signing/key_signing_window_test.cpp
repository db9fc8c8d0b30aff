// What a person sees of both key signing dialogs: widening keeps the button
// column at the right edge with the tree in the width between, the
// explanation above the tree is whole, and no question is asked under the
// wait cursor.
#include "key_signing_bench.h"

#include "support/ui/wait_until.h"
#include "ui/security/key_signing/key_signing_dialog.h"
#include "ui/security/key_signing/key_signing_on_demand_dialog.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace vc::test {
namespace key_signing_window_test {

using vc::security::CKeySigningDialog;
using vc::security::CKeySigningOnDemandDialog;

// What the checks need of either dialog while it is open.
struct Opened
{
    // References into a dialog that is a local of the run function, so an action must not keep
    // them after it returns.
    QWidget& dialog;
    CUsersTreeCtrl& tree;
    const QLabel& prompt;
};
using Act = std::function<void(const Opened&)>;

// One dialog as table data, so a single test body can drive both. The title only labels failures.
// The dialog is created and destroyed inside run, so whatever a test wants to compare afterwards
// has to be copied out by its action.
struct Window
{
    const char* title;
    // Each id must name a control of the dialog, since the widening test dereferences what
    // FindControl returns.
    std::vector<int> buttons;
    // Runs the dialog, acting in it, answering the windows the action opens
    // with nested, and ends it with Cancel.
    std::function<void(KeySigningBench&, const Act&, const std::function<void()>&)> run;
};

// DoModal blocks until the script presses Cancel, so the script has to be complete before that
// call. The dialog's own step is queued first and the steps from nested behind it, which is the
// order in which the windows open.
void RunKeySigning(KeySigningBench& b, const Act& act, const std::function<void()>& nested)
{
    vc::shell::KeySignatures signatures;
    CKeySigningDialog dialog(b.users, b.session, QStringLiteral("alice"), QStringLiteral("office"),
                             signatures, nullptr);
    b.modal.Expect(QStringLiteral("Vellumcrest - Key Signing"))
        .Run([&](QWidget*) {
            act({dialog, dialog.Tree(), dialog.Prompt()});
        })
        .Press(QStringLiteral("Cancel"));
    // Tests that open no further window pass an empty function, and calling one would throw
    // std::bad_function_call.
    if (nested)
        nested();
    dialog.DoModal();
}

void RunOnDemand(KeySigningBench& b, const Act& act, const std::function<void()>& nested)
{
    vellumcrest_object_share_list list;
    // The on-demand rows of the cursor test select carol and erin, two of the names shared here.
    for (const char* name : {"bob", "carol", "erin"})
        list.set_full_share(name);
    vc::shell::KeySignatures signatures;
    CKeySigningOnDemandDialog dialog(b.session, b.users, true, list, signatures, nullptr);
    b.modal.Expect(QStringLiteral("Vellumcrest - Untrusted Users"))
        .Run([&](QWidget*) {
            act({dialog, dialog.Tree(), dialog.Prompt()});
        })
        .Press(QStringLiteral("Cancel"));
    if (nested)
        nested();
    dialog.DoModal();
}

const Window kKeySigning{"Key Signing",
                         {kIdOk, kIdCancel, kIdHelp, vc::security::kIdKeySigningDetails,
                          vc::security::kIdKeySigningFingerprint, vc::security::kIdSignKey},
                         RunKeySigning};
const Window kOnDemand{"Untrusted Users",
                       {kIdOk, kIdCancel, vc::security::kIdIgnoreUntrusted, kIdHelp,
                        vc::security::kIdRemoveUntrusted, vc::security::kIdRemoveAllUntrusted,
                        vc::security::kIdKeySigningDetails, vc::security::kIdKeySigningFingerprint,
                        vc::security::kIdSignKey},
                       RunOnDemand};

// The space between the control's right edge and the dialog's.
int RightGap(const QWidget& dialog, const QWidget& control)
{
    // QRect::right() is one less than left plus width, so the edge is computed from the width
    // instead. A control at left 310 with width 80 in a dialog 400 wide gives 10. The geometry is
    // relative to the control's parent, so the control has to be a direct child of the dialog.
    return dialog.width() - (control.geometry().left() + control.geometry().width());
}

// Has the signature of Act, so it serves both as a whole action and as the last step of the
// widening test.
void ExpectWhole(const Opened& opened)
{
    const QRect prompt = opened.prompt.geometry();
    EXPECT_TRUE(opened.dialog.rect().contains(prompt));
    // The height the wrapped text needs depends on the label's present width, so it is asked anew
    // here and stays right after a resize.
    EXPECT_GE(prompt.height(), opened.prompt.heightForWidth(prompt.width()))
        << "every line of the text shows";
    EXPECT_LE(prompt.bottom(), opened.tree.geometry().top()) << "the tree does not cover the text";
    // Geometry is relative to the parent, so only direct children can be compared with the
    // dialog's own rectangle. A child that is a window of its own has screen coordinates and is
    // skipped.
    for (const QWidget* child : opened.dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow())
            EXPECT_TRUE(opened.dialog.rect().contains(child->geometry())) << child->metaObject()->className();
}

// Distances are taken at the opening size, the dialog is enlarged, and the same distances are
// taken again. The taller rows show that extra height changes neither the right gaps nor the width
// the tree gains.
TEST(KeySigningWindows, WideningKeepsTheButtonsAtTheRightEdgeAndTheTreeBesideThem)
{
    const struct
    {
        const Window& window;
        int wider, taller;
    } cases[] = {
        {kKeySigning, 200, 0},
        {kKeySigning, 150, 120},
        {kOnDemand, 200, 0},
        {kOnDemand, 150, 120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.title << " +" << c.wider << "x" << c.taller);
        KeySigningBench b;
        c.window.run(b,
                     [&](const Opened& opened) {
                         // Filled in the order of the window's button list and read back by the
                         // same index after the resize.
                         std::vector<int> gaps;
                         for (int id : c.window.buttons)
                             gaps.push_back(RightGap(opened.dialog, *FindControl(&opened.dialog, id)));
                         const int tree_width = opened.tree.width();
                         const QSize target = opened.dialog.size() + QSize(c.wider, c.taller);
                         opened.dialog.resize(target);
                         // The new size may arrive only after events are processed. A failed
                         // ASSERT returns from this lambda alone, so the script still goes on to
                         // Cancel and the dialog closes.
                         ASSERT_TRUE(WaitUntil([&] { return opened.dialog.size() == target; }));
                         // Starts at the dialog's width, an upper bound, and ends as the left edge
                         // of the leftmost button: lefts of 410, 410 and 300 give 300.
                         int buttons_left = opened.dialog.width();
                         for (std::size_t i = 0; i < c.window.buttons.size(); ++i) {
                             const QWidget& button = *FindControl(&opened.dialog, c.window.buttons[i]);
                             EXPECT_EQ(RightGap(opened.dialog, button), gaps[i])
                                 << "button " << c.window.buttons[i];
                             buttons_left = std::min(buttons_left, button.geometry().left());
                         }
                         EXPECT_EQ(opened.tree.width(), tree_width + c.wider) << "the tree takes the width";
                         // right() is the last pixel column inside the tree, so a strict
                         // comparison means no overlap: a tree at left 10 with width 290 ends at
                         // 299 and passes with buttons from 300.
                         EXPECT_LT(opened.tree.geometry().right(), buttons_left)
                             << "the tree stays left of the buttons";
                         EXPECT_LT(opened.prompt.geometry().right(), buttons_left);
                         ExpectWhole(opened);
                     },
                     {});
    }
}

TEST(KeySigningWindows, TheExplanationShowsWholeAboveTheTree)
{
    for (const Window* window : {&kKeySigning, &kOnDemand}) {
        SCOPED_TRACE(window->title);
        KeySigningBench b;
        window->run(b, ExpectWhole, {});
    }
}

TEST(KeySigningWindows, NoQuestionIsAskedUnderTheWaitCursor)
{
    // A signature's confirmation, and the refusals the flow and the dialog
    // tell before it; the Key Signing dialog's Cancel after a signature asks
    // before discarding.
    const struct
    {
        const Window& window;
        const char* user;
        // Whether the click gets as far as the confirmation window, and so to a signature.
        bool confirmed;
        // One answer for each prompter question, in the order asked. The confirmation window is
        // not among them, as the modal script answers it.
        std::vector<PromptAnswer> answers;
    } cases[] = {
        {kKeySigning, "carol", true, {PromptAnswer::Yes}}, {kKeySigning, "alice", false, {PromptAnswer::Ok}},
        {kKeySigning, "erin", false, {PromptAnswer::Ok}},  {kOnDemand, "carol", true, {}},
        {kOnDemand, "erin", false, {PromptAnswer::Ok}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.title << ", " << c.user);
        KeySigningBench b;
        for (PromptAnswer answer : c.answers)
            b.prompter.Answer(answer);
        std::vector<std::string> under_cursor;
        // Questions reach the person in two ways, through the prompter and through the
        // confirmation window. Both record into the same list, so one comparison covers them.
        b.prompter.on_prompt = [&](const QString& text) {
            if (QApplication::overrideCursor() != nullptr)
                under_cursor.push_back(text.toStdString());
        };
        // Starts at -1 so that the check for 0 fails if the action did not run.
        int waits_after = -1;
        int waits_begun = 0;
        c.window.run(
            b,
            [&](const Opened& opened) {
                SelectUser(opened.tree, c.user);
                // Waits begun before the click, for instance while the dialog opened, must not
                // count as the signing's.
                const int before = b.waits.begun;
                // click() returns after its handler has finished, with the confirmation window
                // already answered, so the counters read next cover the whole signing.
                ButtonOf(&opened.dialog, vc::security::kIdSignKey)->click();
                waits_begun = b.waits.begun - before;
                waits_after = b.waits.depth;
            },
            [&] {
                // A step queued for a refused user would wait for a window that does not open.
                if (c.confirmed)
                    b.modal.Expect(kSignKeyTitle)
                        .Run([&](QWidget*) {
                            if (QApplication::overrideCursor() != nullptr)
                                under_cursor.push_back(kSignKeyTitle.toStdString());
                        })
                        .Press(QStringLiteral("Yes"));
            });
        EXPECT_EQ(under_cursor, std::vector<std::string>{}) << "asked under the wait cursor";
        EXPECT_EQ(b.prompter.asked().size(), c.answers.size());
        EXPECT_EQ(waits_after, 0);
        // Checked both ways: a signature must begin a wait, and a refusal must not begin one.
        EXPECT_EQ(waits_begun > 0, c.confirmed) << "the signing itself shows the wait cursor";
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

} // namespace key_signing_window_test
} // namespace vc::test
