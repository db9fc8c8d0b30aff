// The frame gives the focus back to the control that had it when another
// window became active, unless that control is gone.
#include "ui/components/frame/vellumcrest_frame_wnd.h"

#include "support/ui/wait_until.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

struct FrameWithTwoControls
{
    VellumcrestFrameWnd frame;
    QLineEdit* edit;
    QListWidget* list;

    FrameWithTwoControls()
    {
        auto* centre = new QWidget;
        auto* layout = new QVBoxLayout(centre);
        edit = new QLineEdit;
        list = new QListWidget;
        layout->addWidget(edit);
        layout->addWidget(list);
        frame.setCentralWidget(centre);
        frame.show();
    }
};

void Activate(QWidget* window)
{
    window->activateWindow();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(vc::test::WaitUntil([window] { return window->isActiveWindow(); }));
}

TEST(VellumcrestFrameWnd, FocusBackToTheListAfterAnotherWindowWasActive)
{
    FrameWithTwoControls window;
    Activate(&window.frame);
    window.list->setFocus();
    ASSERT_TRUE(vc::test::WaitUntil([&] { return window.list->hasFocus(); }));

    QWidget other;
    other.show();
    Activate(&other);
    EXPECT_EQ(window.frame.RememberedFocus(), window.list);
    // Meanwhile the frame's own focus child moves (as when a pane is rebuilt).
    window.edit->setFocus();

    Activate(&window.frame);
    EXPECT_TRUE(vc::test::WaitUntil([&] { return QApplication::focusWidget() == window.list; }));
}

TEST(VellumcrestFrameWnd, ForgetsAControlThatIsGone)
{
    FrameWithTwoControls window;
    Activate(&window.frame);
    window.list->setFocus();
    ASSERT_TRUE(vc::test::WaitUntil([&] { return window.list->hasFocus(); }));

    QWidget other;
    other.show();
    Activate(&other);
    delete window.list;
    EXPECT_EQ(window.frame.RememberedFocus(), nullptr);
    Activate(&window.frame); // nothing to give the focus to, and no crash
}

} // namespace
