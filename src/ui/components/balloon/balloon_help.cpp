/*
 * Runs a balloon window from creation to its end on timers. Create stores the texts, has
 * Reposition size, place and mask the window, and shows it almost transparent; timerEvent then
 * raises the opacity and starts the timeout once the fade-in is done. Clicks, keys, pointer
 * movement and the timeout end the balloon through Close, which only starts the fade-out; the last
 * fade step calls Finish, which hides the window and releases what it holds. Painting and hit
 * testing both read placement_, so a change of size has to go through Reposition.
 */
#include "ui/components/balloon/balloon_help.h"

#include "ui/components/hyperlink/open_link.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTimerEvent>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

constexpr int kShowNormal = 1;

// Balloons that close on any key press share one application-wide filter;
// the list is guarded because it is the one piece of balloon state that is
// not tied to a single window.
class KeyCloseList : public QObject
{
public:
    static KeyCloseList& Instance()
    {
        static KeyCloseList list;
        return list;
    }

    void Add(CBalloonHelp* balloon)
    {
        // The filter is installed with the first balloon and removed with the last, so the
        // application's events pass through here only while a balloon waits for a key.
        const std::lock_guard lock(mutex_);
        if (balloons_.empty())
            qApp->installEventFilter(this);
        balloons_.push_back(balloon);
    }

    void Remove(CBalloonHelp* balloon)
    {
        const std::lock_guard lock(mutex_);
        // Also drops entries whose balloon is already gone. Finish and the destructor may both
        // call this for one balloon; the second call finds nothing to erase.
        std::erase_if(balloons_, [balloon](const QPointer<CBalloonHelp>& b) { return b == balloon || !b; });
        // A balloon may be destroyed after the application object, and then there is no filter
        // left to remove.
        if (balloons_.empty() && qApp != nullptr)
            qApp->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            std::vector<QPointer<CBalloonHelp>> closing;
            {
                const std::lock_guard lock(mutex_);
                // Taking the whole list empties it under the lock, so one key press closes each
                // balloon once, and a balloon added later finds the list empty and installs the
                // filter again.
                closing.swap(balloons_);
                qApp->removeEventFilter(this);
            }
            for (const QPointer<CBalloonHelp>& balloon : closing) {
                // Posted rather than sent, so the closing runs from the event loop, after the key
                // press and outside the lock. Qt drops the event if the balloon is deleted first.
                if (balloon)
                    QCoreApplication::postEvent(balloon, new QCloseEvent);
            }
        }
        // The key is not consumed; it still reaches the widget it was meant for.
        return QObject::eventFilter(watched, event);
    }

private:
    std::mutex mutex_;
    std::vector<QPointer<CBalloonHelp>> balloons_;
};

} // namespace

CBalloonHelp::CBalloonHelp()
    : QWidget(nullptr), background_(QApplication::palette().color(QPalette::ToolTipBase)),
      foreground_(QApplication::palette().color(QPalette::ToolTipText))
{}

CBalloonHelp::~CBalloonHelp()
{
    // Covers a balloon deleted without Finish, for instance together with its parent.
    if (options_ & BalloonOption::kCloseOnKeyPress)
        KeyCloseList::Instance().Remove(this);
}

bool CBalloonHelp::Create(const QString& title, const QString& content, const QPoint& anchor,
                          unsigned options, QWidget* parent, const QString& link,
                          unsigned timeout_milliseconds, const QPixmap& icon)
{
    QWidget* owner = parent != nullptr ? parent : QApplication::activeWindow();
    // created_ is never reset, so an object can be shown only once, even after it has closed.
    if (owner == nullptr || created_)
        return false;
    title_ = title;
    content_ = content;
    anchor_ = anchor;
    options_ = options;
    link_ = link;
    timeout_ = timeout_milliseconds;
    // A null icon leaves one set earlier through SetIcon in place.
    if (!icon.isNull())
        icon_ = icon;

    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;
    if (options_ & BalloonOption::kShowTopmost)
        flags |= Qt::WindowStaysOnTopHint;
    // With window flags the balloon stays a top-level window although it has a parent, and the
    // parent deletes it when it goes.
    setParent(owner, flags);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setWindowTitle(title);
    title_font_ = font();
    title_font_.setBold(true);
    created_ = true;

    // Comes after title_font_ is set, because the header is measured with it, and before
    // mouse_start_ is taken, because that is relative to the window's position.
    Reposition();
    alpha_ = 5;
    setWindowOpacity(alpha_ / 255.0);
    fade_in_.start(kFadeMilliseconds, this);
    if (options_ & BalloonOption::kCloseOnMouseMove) {
        mouse_start_ = mapFromGlobal(QCursor::pos());
        pointer_check_.start(kPointerCheckMilliseconds, this);
    }
    if (options_ & (BalloonOption::kCloseOnLeftButtonUp | BalloonOption::kCloseOnRightButtonUp))
        grabMouse();
    if (options_ & BalloonOption::kCloseOnKeyPress)
        KeyCloseList::Instance().Add(this);
    show();
    return true;
}

CBalloonHelp* CBalloonHelp::LaunchBalloon(const QString& title, const QString& content, const QPoint& anchor,
                                          unsigned options, QWidget* parent, const QString& link,
                                          unsigned timeout_milliseconds, const QPixmap& icon)
{
    auto* balloon = new CBalloonHelp;
    // The delete option is added here, so the caller does not own the result and must expect it to
    // vanish once the balloon closes.
    if (!balloon->Create(title, content, anchor, options | BalloonOption::kDeleteThisOnClose, parent, link,
                         timeout_milliseconds, icon)) {
        delete balloon;
        return nullptr;
    }
    return balloon;
}

void CBalloonHelp::SetIcon(const QPixmap& icon)
{
    icon_ = icon;
    if (created_)
        Reposition();
}

void CBalloonHelp::SetTimeout(unsigned milliseconds)
{
    // Before Create the value is only stored. timerEvent applies it when the fade-in ends, so the
    // fade does not use up the display time.
    timeout_ = milliseconds;
    if (!created_)
        return;
    if (milliseconds == 0)
        auto_close_.stop();
    else
        auto_close_.start(static_cast<int>(milliseconds), this);
}

void CBalloonHelp::Close()
{
    if (closed_)
        return;
    // Starts just below full opacity, whatever the fade-in had reached. Steps of 25 go from 250 to
    // 0 in ten ticks and the eleventh falls below zero and calls Finish, about 275 ms in all.
    // closed_ turns true only there.
    alpha_ = 250;
    fade_out_.start(kFadeMilliseconds, this);
}

QSize CBalloonHelp::HeaderSize() const
{
    const QSize title = title_.isEmpty()
                            ? QSize()
                            : QFontMetrics(title_font_).size(Qt::TextSingleLine | Qt::TextExpandTabs, title_);
    return BalloonHeaderSize(icon_.isNull() ? QSize() : icon_.size(),
                             options_ & BalloonOption::kShowCloseButton, title);
}

QSize CBalloonHelp::ContentSize() const
{
    if (content_.isEmpty())
        return {};
    const QScreen* screen = QGuiApplication::screenAt(anchor_) ? QGuiApplication::screenAt(anchor_)
                                                               : QGuiApplication::primaryScreen();
    // Text wraps at half the screen's width, 960 pixels on a 1920-pixel screen. The height of
    // 100000 merely leaves room, as the bounding rectangle shrinks to the lines used.
    const int half = std::max(1, screen->geometry().width() / 2);
    return fontMetrics()
        .boundingRect(QRect(0, 0, half, 100000), Qt::TextWordWrap | Qt::TextExpandTabs, content_)
        .size();
}

void CBalloonHelp::Reposition()
{
    const QScreen* screen = QGuiApplication::screenAt(anchor_) ? QGuiApplication::screenAt(anchor_)
                                                               : QGuiApplication::primaryScreen();
    // Uses the screen under the anchor, or the primary screen when the anchor is on none. Geometry
    // and mask come from the same placement and must change together.
    placement_ = PlaceBalloon(BalloonClientSize(HeaderSize(), ContentSize()), anchor_, screen->geometry());
    setGeometry(placement_.window);
    setMask(BalloonOutline(placement_));
    update();
}

QRect CBalloonHelp::CloseButtonRect() const
{
    if (!(options_ & BalloonOption::kShowCloseButton))
        return {};
    // QRect::right() is the last column inside, hence the + 1: a client at x = 8 and 204 wide
    // gives a button from 196 to 211. Without the option the rectangle is empty and contains no
    // point, so hit tests need no check of their own.
    const QRect client = placement_.client;
    return QRect(client.right() + 1 - kBalloonCloseButton, client.top(), kBalloonCloseButton,
                 kBalloonCloseButton);
}

void CBalloonHelp::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRegion outline = BalloonOutline(placement_);
    painter.setClipRegion(outline);
    painter.fillRect(rect(), background_);
    painter.setClipping(false);
    painter.setPen(foreground_);
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPainterPath path;
    // A region is made of many rectangles; simplifying the path removes their inner edges so that
    // only the border is drawn.
    path.addRegion(outline);
    painter.drawPath(path.simplified());

    const QRect client = placement_.client;
    int left = client.left();
    const QSize header = HeaderSize();
    if (!icon_.isNull()) {
        painter.drawPixmap(client.topLeft(), icon_);
        left += icon_.width() + kBalloonGap;
    }
    int right = client.right() + 1;
    if (options_ & BalloonOption::kShowCloseButton) {
        const QRect button = CloseButtonRect();
        if (close_hot_ || close_pressed_)
            painter.fillRect(button, close_pressed_ ? foreground_.lighter(150) : background_.darker(110));
        // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so it is
        // reduced to stay within the button.
        painter.drawRect(button.adjusted(0, 0, -1, -1));
        painter.drawLine(button.topLeft() + QPoint(4, 4), button.bottomRight() - QPoint(4, 4));
        painter.drawLine(button.topRight() + QPoint(-4, 4), button.bottomLeft() + QPoint(4, -4));
        right = button.left() - kBalloonGap;
    }
    painter.setFont(title_font_);
    painter.drawText(QRect(left, client.top(), std::max(0, right - left), header.height()),
                     Qt::AlignCenter | Qt::TextSingleLine | Qt::TextExpandTabs, title_);
    if (!content_.isEmpty()) {
        painter.setFont(font());
        painter.drawText(QRect(client.left(), client.top() + header.height() + kBalloonGap, client.width(),
                               client.height()),
                         Qt::TextWordWrap | Qt::TextExpandTabs, content_);
    }
}

// Shared by mouse moves and the pointer timer. That timer is stopped on each tick and runs on only
// if it is started again here.
void CBalloonHelp::HandlePointer(const QPoint& local)
{
    const bool hot = CloseButtonRect().contains(local);
    if (hot != close_hot_) {
        close_hot_ = hot;
        update();
    }
    // No move event arrives once the pointer is outside the window, so a check half a second later
    // clears the highlight.
    if (hot)
        pointer_check_.start(kCloseButtonCheckMilliseconds, this);
    if (options_ & BalloonOption::kCloseOnMouseMove) {
        const QPoint moved = local - mouse_start_;
        // Movement counts from the position at creation, and 3 pixels on either axis are still
        // tolerated. Requiring full opacity ignores movement early in the fade-in and keeps it
        // from restarting a fade-out, which runs at 250 and below.
        if (alpha_ == 255 && (std::abs(moved.x()) > kMouseTolerance || std::abs(moved.y()) > kMouseTolerance))
            Close();
        else
            pointer_check_.start(kPointerCheckMilliseconds, this);
    }
}

void CBalloonHelp::mouseMoveEvent(QMouseEvent* event)
{
    HandlePointer(event->position().toPoint());
    QWidget::mouseMoveEvent(event);
}

void CBalloonHelp::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && CloseButtonRect().contains(event->position().toPoint())) {
        close_pressed_ = true;
        update();
    }
    QWidget::mousePressEvent(event);
}

void CBalloonHelp::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        // A press that began on the close button is settled first: releasing elsewhere cancels it
        // and neither closes the balloon nor opens the link.
        if (close_pressed_) {
            close_pressed_ = false;
            update();
            if (CloseButtonRect().contains(at))
                Close();
        } else if (options_ & BalloonOption::kCloseOnLeftButtonUp) {
            // Gives up the mouse at once instead of holding it until the fade-out ends in Finish.
            releaseMouse();
            Close();
        } else if (!link_.isEmpty()) {
            // Close only starts a timer, so parentWidget() can still be read for the call that
            // follows.
            Close();
            OpenLinkAfterAsking(parentWidget(), link_, kShowNormal);
        }
    } else if (event->button() == Qt::RightButton && (options_ & BalloonOption::kCloseOnRightButtonUp)) {
        releaseMouse();
        Close();
    }
    QWidget::mouseReleaseEvent(event);
}

// The events posted by KeyCloseList arrive here too, so a key press fades the balloon out like the
// other ways of closing.
void CBalloonHelp::closeEvent(QCloseEvent* event)
{
    // Closing fades out first; Finish hides the window.
    event->ignore();
    Close();
}

void CBalloonHelp::timerEvent(QTimerEvent* event)
{
    const int id = event->timerId();
    if (id == fade_in_.timerId()) {
        alpha_ += kFadeStep;
        // From 5, ten steps reach 255, which does not yet pass the test; the eleventh gives 280,
        // is cut to 255 and ends the fade. With kNoFadeIn the first tick does this.
        if (alpha_ >= 256 || (options_ & BalloonOption::kNoFadeIn)) {
            alpha_ = 255;
            fade_in_.stop();
            SetTimeout(timeout_);
        }
        setWindowOpacity(alpha_ / 255.0);
    } else if (id == fade_out_.timerId()) {
        // Close may come during the fade-in; both timers would otherwise keep changing alpha_
        // against each other.
        fade_in_.stop();
        alpha_ -= kFadeStep;
        if (alpha_ < 0 || (options_ & BalloonOption::kNoFadeOut)) {
            alpha_ = 0;
            fade_out_.stop();
            Finish();
            return;
        }
        setWindowOpacity(alpha_ / 255.0);
    } else if (id == auto_close_.timerId()) {
        auto_close_.stop();
        Close();
    } else if (id == pointer_check_.timerId()) {
        pointer_check_.stop();
        HandlePointer(mapFromGlobal(QCursor::pos()));
    } else {
        QWidget::timerEvent(event);
    }
}

void CBalloonHelp::Finish()
{
    closed_ = true;
    fade_in_.stop();
    auto_close_.stop();
    pointer_check_.stop();
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    if (options_ & BalloonOption::kCloseOnKeyPress)
        KeyCloseList::Instance().Remove(this);
    hide();
    // Finish runs inside this object's own timerEvent, so deletion is left to the event loop.
    // Without the option the hidden object stays until its owner or parent deletes it.
    if (options_ & BalloonOption::kDeleteThisOnClose)
        deleteLater();
}

CBalloonHelp* ShowBalloonAtControl(QWidget* control, const QString& title, const QString& content,
                                   QWidget* parent)
{
    const QPoint anchor = control->mapToGlobal(control->rect().center());
    const QPixmap warning = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16);
    // Without fades, one timer tick brings the balloon to full opacity and starts the five
    // seconds. The result is null when parent is null and no window is active.
    return CBalloonHelp::LaunchBalloon(title, content, anchor,
                                       BalloonOption::kShowCloseButton | BalloonOption::kNoFadeIn |
                                           BalloonOption::kNoFadeOut,
                                       parent, {}, 5000, warning);
}
