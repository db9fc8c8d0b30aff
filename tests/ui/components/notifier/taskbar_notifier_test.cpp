// The notifier window: clicks on the close box and on the text post their
// messages with the stored parameters, the skin's transparent colour cuts the
// window, the whole slide runs on real timers, and what it keeps and draws of
// a long text.
#include "support/ui/message_recorder.h"
#include "support/ui/wait_until.h"
#include "ui/components/notifier/notifier_text_fit.h"
#include "ui/components/notifier/taskbar_notifier.h"
#include "ui/components/text/shown_outside_text.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <gtest/gtest.h>

namespace taskbar_notifier_test {
namespace {

using vc::test::MessageRecorder;
using vc::test::WaitUntil;

// The two numbers differ, so the message that arrives tells which part of the window took the
// click.
constexpr std::uint32_t kClickMessage = 0x8101;
constexpr std::uint32_t kCloseMessage = 0x8102;

// RGB32 keeps no alpha, so a hole in the window can only come from the transparent colour given to
// SetSkin. Other tests rely on the size: 200 by 100 is the expected text rectangle, and 100 the
// height once the notifier has slid out.
QPixmap Skin()
{
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(QColor(Qt::white));
    // A magenta corner the transparent colour cuts away.
    QPainter painter(&image);
    // Covers x 0 to 19 and y 0 to 9: (5, 5) lies inside it, (25, 5) just to its right and (5, 50)
    // below it.
    painter.fillRect(QRect(0, 0, 20, 10), QColor(255, 0, 255));
    return QPixmap::fromImage(image);
}

// The position is in the widget's own coordinates. sendEvent delivers both events before it
// returns, so the handlers have run by the time this does.
void ClickAt(QWidget* widget, QPoint where)
{
    const QPointF at(where);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    // The left button is already up at the release, so the set of buttons still held is empty, as
    // Qt reports it.
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

struct Fixture
{
    // Declared before the notifier and so destroyed after it: the target of its messages outlives
    // the notifier.
    MessageRecorder owner;
    CTaskbarNotifier notifier;

    Fixture()
    {
        notifier.Create(owner.target());
        // The same magenta as the corner Skin() paints; another colour here would leave the window
        // uncut.
        EXPECT_TRUE(notifier.SetSkin(Skin(), 255, 0, 255));
    }
    // 17 and -4 are the parameters the click messages must bring back. The 60000 keeps the
    // notifier in Waiting long enough for a test to click it before it slides back.
    void ShowLong() { notifier.Show("New message", kClickMessage, kCloseMessage, 17, -4, 10, 60000, 10); }
};

TEST(TaskbarNotifier, SkinSetsTextRectangleAndCutsTransparentColour)
{
    Fixture f;
    EXPECT_EQ(f.notifier.text_rect, QRect(0, 0, 200, 100));
    EXPECT_FALSE(f.notifier.skin_region().contains(QPoint(5, 5)));
    EXPECT_TRUE(f.notifier.skin_region().contains(QPoint(25, 5)));
    EXPECT_TRUE(f.notifier.skin_region().contains(QPoint(5, 50)));
    // A null pixmap is refused, and the region of the skin set before it goes too.
    EXPECT_FALSE(f.notifier.SetSkin(QPixmap()));
    EXPECT_TRUE(f.notifier.skin_region().isEmpty());
}

TEST(TaskbarNotifier, LongTextStaysInsideTheSkin)
{
    Fixture f;
    f.notifier.SetTextFont("Sans", 90, CTaskbarNotifier::kStyleBold, CTaskbarNotifier::kStyleUnderline);
    // The text may use rows 20 to 49 only, while the 1000 characters shown below need far more
    // room than that.
    f.notifier.text_rect = QRect(10, 20, 180, 30);
    f.notifier.Show(QString("word ").repeated(200), kClickMessage, kCloseMessage, 0, 0, 10, 60000, 10);
    // Grabbed any earlier, the window could still be partly out and the rows checked below
    // missing.
    ASSERT_TRUE(WaitUntil([&] { return f.notifier.state() == NotifierAnimation::State::Waiting; }));
    const QImage image = f.notifier.grab().toImage();
    int text_pixels_outside = 0;
    // The rows from 55 down lie below the text rectangle, with rows 50 to 54 left unchecked. The
    // magenta corner ends at row 9, so the skin is plain white here and any other colour must be
    // text.
    for (int y = 55; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            text_pixels_outside += QColor(image.pixel(x, y)) != QColor(Qt::white) ? 1 : 0;
    }
    EXPECT_EQ(text_pixels_outside, 0);
}

// An announcement carries other users' words ("Document created by bob:
// <the document's name>"): the notifier keeps and lays out no more of it
// than a label would, whatever the name holds.
TEST(TaskbarNotifier, AnAnnouncementOfAColleaguesLongNameIsKeptWithinALabelsBound)
{
    // Three ways to be long: 8,388,608 characters without a break, a million line breaks, and
    // 100,000 words to wrap.
    const struct
    {
        const char* what;
        QString name;
    } cases[] = {
        {"one line of 8 MiB", QString(8 << 20, u'n')},
        {"a million short lines", QStringLiteral("n\n").repeated(1'000'000)},
        {"many words", QStringLiteral("ab ").repeated(100'000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        const QString text = QStringLiteral("Document created by bob: ") + c.name;
        f.notifier.Show(text, kClickMessage, kCloseMessage, 0, 0, 10, 60000, 10);
        EXPECT_LE(f.notifier.text().size(), kMaximumShownOutsideTextLength);
        // The last kept character may stand for what was cut off, so it is left out; the rest must
        // be the text's own start.
        EXPECT_TRUE(text.startsWith(f.notifier.text().chopped(1)));
        f.notifier.Hide();
    }
}

// A text taller than the box is drawn as its longest start that fits with
// "…" after it, cut between two characters; a text that fits is drawn whole.
TEST(TaskbarNotifier, ATextTallerThanTheBoxEndsAtTheLongestStartThatFits)
{
    const QFontMetrics metrics(QGuiApplication::font());
    // Three lines high by the font's own spacing, so the test does not depend on the size of the
    // application's font.
    const QRect box(10, 20, 180, 3 * metrics.lineSpacing());
    // One character in two UTF-16 units, so a cut at an odd index would split it. The marked
    // letter in the last case takes three units: the e and its two marks.
    const QString woman = QString::fromUtf8("\xF0\x9F\x91\xA9");
    const struct
    {
        const char* what;
        QString text;
    } cases[] = {
        {"words", QStringLiteral("word ").repeated(400)},
        {"short lines", QStringLiteral("x\n").repeated(400)},
        {"characters beyond the basic plane", woman.repeated(1'000)},
        {"letters with marks", QString::fromUtf8("e\xCC\x81\xCC\x81 ").repeated(1'000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString fitted = FitNotifierText(metrics, box, c.text);
        ASSERT_TRUE(fitted.endsWith(QChar(0x2026)));
        // The ellipsis is a single QChar, so taking off one leaves exactly the part of the text
        // that was kept.
        const QString start = fitted.chopped(1);
        EXPECT_TRUE(c.text.startsWith(start));
        EXPECT_LE(metrics.boundingRect(box, kNotifierTextFlags, fitted).height(), box.height());
        // Boundaries are looked up in the whole text, not in the kept start, whose end would count
        // as a boundary wherever it was cut.
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, c.text);
        characters.setPosition(start.size());
        EXPECT_TRUE(characters.isAtBoundary()) << "cut inside a character";
        const qsizetype next = characters.toNextBoundary();
        // toNextBoundary answers -1 when there is none, and left(-1) would give the whole text, so
        // the test stops here first.
        ASSERT_GT(next, start.size());
        // Proves the start is the longest: one more whole character with the ellipsis must be too
        // tall. With the two-unit character, a start of 40 units is tried again at 42.
        EXPECT_GT(metrics.boundingRect(box, kNotifierTextFlags, c.text.left(next) + QChar(0x2026)).height(),
                  box.height())
            << "a longer start fits";
    }
    const QString fits = QStringLiteral("New message from bob");
    EXPECT_EQ(FitNotifierText(metrics, box, fits), fits);
    // A box one pixel high gives an empty text, not an ellipsis that would stick out of it.
    EXPECT_EQ(FitNotifierText(metrics, QRect(0, 0, 100, 1), fits), QString()) << "not even the ellipsis fits";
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
    // Both points are clear of the cut corner. A click on the text leaves the notifier up; one on
    // the close box takes it away.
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
        // The message is posted, so it may come after the click has returned. The test stops here
        // if none does, because the lines below index the first one.
        ASSERT_TRUE(f.owner.WaitForCount(1));
        EXPECT_EQ(f.owner.messages()[0].number, c.message);
        EXPECT_EQ(f.owner.messages()[0].first, 17u);
        // A negative value shows that the sign survives the posting.
        EXPECT_EQ(f.owner.messages()[0].second, -4);
        EXPECT_EQ(f.notifier.isVisible(), c.stays_shown);
        // Window and animation must agree: after a click on the close box both are hidden at once,
        // with no wait for a slide back.
        EXPECT_EQ(f.notifier.state() != NotifierAnimation::State::Hidden, c.stays_shown);
    }
}

TEST(TaskbarNotifier, SlidesOutAndBackOnItsTimers)
{
    Fixture f;
    // Short times for all three phases, so the notifier runs through to Hidden by itself.
    f.notifier.Show("Short", kClickMessage, kCloseMessage, 0, 0, 50, 50, 50);
    EXPECT_TRUE(f.notifier.isVisible());
    ASSERT_TRUE(WaitUntil([&] { return f.notifier.state() == NotifierAnimation::State::Waiting; }));
    EXPECT_EQ(f.notifier.height(), 100);
    ASSERT_TRUE(WaitUntil([&] { return f.notifier.state() == NotifierAnimation::State::Hidden; }));
    EXPECT_FALSE(f.notifier.isVisible());
    // Nobody clicked, so running out of time must post neither message.
    EXPECT_TRUE(f.owner.messages().empty());
}

} // namespace

} // namespace taskbar_notifier_test
