// The secure-delete pane follows the queue's messages; the flush dialog
// hears of progress and of the empty queue only while it exists.
#include "indicators_fixture.h"

namespace vc::test {
namespace {

using vc::shell::CClientStatusBar;
using vc::shell::StatusIcon;

constexpr int kPane = CClientStatusBar::kSecureDeletePane;

struct PaneState
{
    StatusIcon icon;
    const char* text;
    const char* tip;
    bool animating;
};

TEST(SecureDeleteStatus, EachMessageSetsPictureTextTipAndAnimation)
{
    struct Step
    {
        std::uint32_t message;
        PaneState after;
    };
    // The order matters, because one fixture lives through all the steps. Idle has to stop the
    // animation that the first 4026 started, the second 4026 has to start it again from the first
    // picture, and the error then arrives while the timer is running and must stop it.
    const Step steps[] = {
        {4026, {StatusIcon::SecureDeleteWorkingFirst, "Deleting", "Secure Delete Working", true}},
        {4025, {StatusIcon::SecureDeleteIdle, "", "Secure Delete Idle", false}},
        {4026, {StatusIcon::SecureDeleteWorkingFirst, "Deleting", "Secure Delete Working", true}},
        {4027, {StatusIcon::SecureDeleteError, "Error", "Secure Delete Error", false}},
    };
    IndicatorsFixture f;
    // A bar that began at 0 would pass the last check without any reset, so it starts at 700.
    f.bar.ProgressBar(2).setValue(700);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.message);
        ASSERT_TRUE(f.indicators.OnWindowMessage(step.message, 0, 0));
        EXPECT_EQ(f.bar.PaneIcon(kPane), step.after.icon);
        EXPECT_EQ(f.bar.PaneText(kPane), QString::fromUtf8(step.after.text));
        EXPECT_EQ(f.bar.PaneTip(kPane), QString::fromUtf8(step.after.tip));
        EXPECT_EQ(f.bar.IsTimerRunning(CClientStatusBar::kSecureDeleteTimer), step.after.animating);
    }
    EXPECT_EQ(f.Bar(2), 0) << "the error resets the bottom bar";
}

TEST(SecureDeleteStatus, WorkingAgainKeepsTheRunningAnimationsPicture)
{
    IndicatorsFixture f;
    f.indicators.OnSecureDeleteWorking();
    // The tick is given by hand to move the animation off its start; otherwise a restart by the
    // second call would look the same as leaving it alone.
    f.bar.OnTimer(CClientStatusBar::kSecureDeleteTimer);
    const auto picture = f.bar.PaneIcon(kPane);
    const int phase = f.bar.SecureDeleteAnimationPhase();
    f.indicators.OnSecureDeleteWorking();
    EXPECT_EQ(f.bar.PaneIcon(kPane), picture);
    EXPECT_EQ(f.bar.SecureDeleteAnimationPhase(), phase);
}

TEST(SecureDeleteStatus, MissingPrivilegesShowAStatusMessage)
{
    IndicatorsFixture f;
    f.indicators.OnWindowMessage(4028, 0, 0);
    // Stops the test here when nothing was shown, as back() on an empty list is undefined.
    ASSERT_FALSE(f.harness.frame.status_messages.empty());
    EXPECT_EQ(f.harness.frame.status_messages.back(),
              QStringLiteral(
                  "Insufficient privileges to securely delete EFS-encrypted or NTFS-compressed file(s)."));
}

// A flush dialog that answers whether to move the bar and can be open or not.
class ScriptedFlushDialog : public vc::shell::SecureDeleteFlushDialog, public CallLog
{
public:
    // Logs both numbers as received, and its result tells the caller whether the bottom bar may
    // follow.
    bool UpdateProgress(int files_remaining, int per_mille) override
    {
        Record("UpdateProgress " + std::to_string(files_remaining) + " " + std::to_string(per_mille));
        return move_bar;
    }
    // Sets the flag without logging, so calls() holds only UpdateProgress and End entries.
    void SetFinished() override { finished = true; }
    bool IsFinished() const override { return finished; }
    bool IsOpen() const override { return open; }
    int Run() override { return 0; }
    void End(int result) override { Record("End " + std::to_string(result)); }
    bool move_bar = true;
    bool finished = false;
    bool open = true;
};

TEST(SecureDeleteStatus, ProgressAndFlushWithoutADialogAreIgnored)
{
    IndicatorsFixture f;
    // The fixture's dialog pointer starts null, so the 400 has no dialog to go to and the bar must
    // stay at 0.
    f.indicators.OnWindowMessage(4029, 400, 0);
    f.indicators.OnWindowMessage(4030, 0, 0);
    EXPECT_EQ(f.Bar(2), 0);
}

TEST(SecureDeleteStatus, ProgressGoesToTheDialogWithTheQueueCountPlusOne)
{
    struct Case
    {
        bool move_bar;
        std::uint32_t per_mille;
        int bar_after;
    };
    // With 1500 the bar stops at 1000 while the dialog is still told 1500. When the dialog answers
    // false, the bar keeps its 0 even though 400 came in.
    for (const Case c : {Case{true, 400, 400}, Case{true, 1500, 1000}, Case{false, 400, 0}}) {
        IndicatorsFixture f;
        auto dialog = std::make_unique<ScriptedFlushDialog>();
        dialog->move_bar = c.move_bar;
        // Taken before the move, this reference stays good: the move hands over the pointer, the
        // object stays where it is, and the fixture owns it until the end of the pass.
        auto& seen = *dialog;
        f.flush_dialog = std::move(dialog);
        // Two queued files make the dialog hear 3.
        f.harness.secure_deleter.queued = {QStringLiteral("a"), QStringLiteral("b")};
        f.indicators.OnWindowMessage(4029, c.per_mille, 0);
        EXPECT_EQ(seen.calls(),
                  (std::vector<std::string>{"UpdateProgress 3 " + std::to_string(c.per_mille)}));
        EXPECT_EQ(f.Bar(2), c.bar_after);
    }
}

TEST(SecureDeleteStatus, FlushFinishesTheDialogAndEndsAnOpenOneWithTwo)
{
    // A dialog that is not open is still marked finished but gets no End call, so its log stays
    // empty.
    for (const bool open : {true, false}) {
        IndicatorsFixture f;
        auto dialog = std::make_unique<ScriptedFlushDialog>();
        dialog->open = open;
        auto& seen = *dialog;
        f.flush_dialog = std::move(dialog);
        f.indicators.OnWindowMessage(4030, 0, 0);
        EXPECT_TRUE(seen.finished);
        EXPECT_EQ(seen.calls(), open ? std::vector<std::string>{"End 2"} : std::vector<std::string>{});
    }
}

} // namespace
} // namespace vc::test
