#pragma once
// What the tests of the areas' search progress dialogs share: the shell
// harness with its pop-up registry installed and a delay timer the test
// advances by hand (the dialog shows after its first second), and a worker
// held in its fetch of one item until the dialog asks it to stop.
#include "support/shell/shell_harness.h"
#include "support/ui/manual_delay_timer.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/shell/dialogs/search_progress_dialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace vc::test {

inline bool WaitForFlag(const std::atomic<bool>& flag)
{
    return QTest::qWaitFor([&] { return flag.load(); }, 20000);
}

// The dialog under test, once made: the worker may look before then.
using RunningDialog = std::atomic<const CSearchProgressDialog*>;

// Holds the worker in its fetch of one item until the dialog asks it to stop.
inline void HoldUntilCancel(const RunningDialog& dialog, std::atomic<bool>& reached,
                            std::atomic<bool>& released)
{
    reached = true;
    while (dialog.load() == nullptr || !dialog.load()->cancel_requested())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    released = true;
}

// The shown dialog, its worker held at the third of ten items with two
// matched so far: the item line given, the match line and the bar say so,
// and Enter does not end the search.
inline void ExpectShownAtTheThirdOfTen(QWidget* window, const QString& item_line)
{
    auto* text = qobject_cast<QLabel*>(FindControl(window, kIdSearchItemText));
    auto* matches = qobject_cast<QLabel*>(FindControl(window, kIdSearchMatchText));
    auto* bar = qobject_cast<QProgressBar*>(FindControl(window, kIdSearchItemProgress));
    ASSERT_NE(text, nullptr);
    ASSERT_NE(matches, nullptr);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return text->text() == item_line; }, 10000))
        << text->text().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return matches->text() == "2 matches."; }, 10000))
        << matches->text().toStdString();
    EXPECT_EQ(bar->maximum(), 10);
    EXPECT_EQ(bar->value(), 2);
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_TRUE(window->isVisible());
}

class SearchProgressDialogTest : public ::testing::Test
{
protected:
    ShellHarness shell;
    ScopedPopupRegistry installed{shell.frame.popups};
    ManualDelayTimer delay{shell.clock};
};

} // namespace vc::test
