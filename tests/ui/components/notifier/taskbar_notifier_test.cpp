// The notifier window: clicks on the close box and on the text post their
// messages with the stored parameters, the skin's transparent colour cuts the
// window, and the whole slide runs on real timers.
#include "support/ui/message_recorder.h"
#include "support/ui/wait_until.h"
#include "ui/components/notifier/taskbar_notifier.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <gtest/gtest.h>

namespace taskbar_notifier_test {
namespace {

using vc::test::MessageRecorder;
using vc::test::WaitUntil;

constexpr std::uint32_t kClickMessage = 0x8101;
constexpr std::uint32_t kCloseMessage = 0x8102;

QPixmap Skin()
{
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(QColor(Qt::white));
    // A magenta corner the transparent colour cuts away.
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, 20, 10), QColor(255, 0, 255));
    return QPixmap::fromImage(image);
}

void ClickAt(QWidget* widget, QPoint where)
{
    const QPointF at(where);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

struct Fixture
{
    MessageRecorder owner;
    CTaskbarNotifier notifier;

    Fixture()
    {
        notifier.Create(owner.target());
        EXPECT_TRUE(notifier.SetSkin(Skin(), 255, 0, 255));
    }
    void ShowLong() { notifier.Show("New message", kClickMessage, kCloseMessage, 17, -4, 10, 60000, 10); }
};

TEST(TaskbarNotifier, SkinSetsTextRectangleAndCutsTransparentColour)
{
    Fixture f;
    EXPECT_EQ(f.notifier.text_rect, QRect(0, 0, 200, 100));
    EXPECT_FALSE(f.notifier.skin_region().contains(QPoint(5, 5)));
    EXPECT_TRUE(f.notifier.skin_region().contains(QPoint(25, 5)));
    EXPECT_TRUE(f.notifier.skin_region().contains(QPoint(5, 50)));
    EXPECT_FALSE(f.notifier.SetSkin(QPixmap()));
    EXPECT_TRUE(f.notifier.skin_region().isEmpty());
}

TEST(TaskbarNotifier, LongTextStaysInsideTheSkin)
{
    Fixture f;
    f.notifier.SetTextFont("Sans", 90, CTaskbarNotifier::kStyleBold, CTaskbarNotifier::kStyleUnderline);
    f.notifier.text_rect = QRect(10, 20, 180, 30);
    f.notifier.Show(QString("word ").repeated(200), kClickMessage, kCloseMessage, 0, 0, 10, 60000, 10);
    ASSERT_TRUE(WaitUntil([&] { return f.notifier.state() == NotifierAnimation::State::Waiting; }));
    const QImage image = f.notifier.grab().toImage();
    int text_pixels_outside = 0;
    for (int y = 55; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            text_pixels_outside += QColor(image.pixel(x, y)) != QColor(Qt::white) ? 1 : 0;
    }
    EXPECT_EQ(text_pixels_outside, 0);
}

TEST(TaskbarNotifier, ClicksPostTheirMessagesWithStoredParameters)
{
    struct ClickCase
    {
        const char* name;
        QPoint where;
        std::uint32_t message;
        bool stays_shown;
    };
    const ClickCase cases[] = {
        {"text", QPoint(100, 60), kClickMessage, true},
        {"close box", QPoint(150, 10), kCloseMessage, false},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.ShowLong();
        ASSERT_TRUE(WaitUntil([&] { return f.notifier.state() == NotifierAnimation::State::Waiting; }));
        ClickAt(&f.notifier, c.where);
        ASSERT_TRUE(f.owner.WaitForCount(1));
        EXPECT_EQ(f.owner.messages()[0].number, c.message);
        EXPECT_EQ(f.owner.messages()[0].first, 17u);
        EXPECT_EQ(f.owner.messages()[0].second, -4);
        EXPECT_EQ(f.notifier.isVisible(), c.stays_shown);
        EXPECT_EQ(f.notifier.state() != NotifierAnimation::State::Hidden, c.stays_shown);
    }
}

TEST(TaskbarNotifier, SlidesOutAndBackOnItsTimers)
{
    Fixture f;
    f.notifier.Show("Short", kClickMessage, kCloseMessage, 0, 0, 50, 50, 50);
    EXPECT_TRUE(f.notifier.isVisible());
    ASSERT_TRUE(WaitUntil([&] { return f.notifier.state() == NotifierAnimation::State::Waiting; }));
    EXPECT_EQ(f.notifier.height(), 100);
    ASSERT_TRUE(WaitUntil([&] { return f.notifier.state() == NotifierAnimation::State::Hidden; }));
    EXPECT_FALSE(f.notifier.isVisible());
    EXPECT_TRUE(f.owner.messages().empty());
}

} // namespace

} // namespace taskbar_notifier_test
