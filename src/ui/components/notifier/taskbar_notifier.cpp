/*
 * Shows a frameless popup that slides out beside the panel, draws a text over a skin picture, and
 * posts a message to its owner on a left click. The window also serves as the animation's timers:
 * the animation calls Start and Stop here, timerEvent hands the ticks back, and the resulting box
 * becomes the window's geometry. SetSkin has to come before Show, because the skin's size sets how
 * far the window slides, and without an owner from Create a click posts nothing.
 */
#include "ui/components/notifier/taskbar_notifier.h"

#include "engine/foundation/threading/vellumcrest_message_posting.h"
#include "ui/components/notifier/notifier_text_fit.h"
#include "ui/components/text/shown_outside_text.h"

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimerEvent>

namespace {

QFont StyledFont(QFont font, int style)
{
    font.setBold((style & CTaskbarNotifier::kStyleBold) != 0);
    font.setItalic((style & CTaskbarNotifier::kStyleItalic) != 0);
    font.setUnderline((style & CTaskbarNotifier::kStyleUnderline) != 0);
    return font;
}

} // namespace

// Collects, row by row, the runs of pixels that differ from the key colour, each as a rectangle
// one pixel high. Alpha is masked off on both sides, so only the colour counts. A row of two key
// pixels, three others and one key pixel adds a run at x 2 of width 3.
QRegion RegionWithoutColour(const QImage& image, QRgb transparent)
{
    const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    const QRgb key = transparent & 0x00FFFFFFu;
    QRegion region;
    for (int y = pixels.height() - 1; y >= 0; --y) {
        int x = 0;
        while (x < pixels.width()) {
            while (x < pixels.width() && (pixels.pixel(x, y) & 0x00FFFFFFu) == key)
                ++x;
            const int run_start = x;
            while (x < pixels.width() && (pixels.pixel(x, y) & 0x00FFFFFFu) != key)
                ++x;
            // A row that ends in key pixels leaves an empty run, which adds nothing.
            if (x > run_start)
                region += QRect(run_start, y, x - run_start, 1);
        }
    }
    return region;
}

CTaskbarNotifier::CTaskbarNotifier()
    : QWidget(nullptr,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      normal_font_(QGuiApplication::font()),
      hover_font_(StyledFont(QGuiApplication::font(), kStyleUnderline)), animation_(*this)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Without tracking, move events come only while a button is held, and the hover look depends
    // on them.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

CTaskbarNotifier::~CTaskbarNotifier() = default;

void CTaskbarNotifier::Create(MessageTarget* owner)
{
    owner_ = owner;
}

bool CTaskbarNotifier::SetSkin(const QPixmap& skin, int red, int green, int blue)
{
    skin_ = skin;
    skin_region_ = QRegion();
    // The old mask would otherwise go on clipping a new skin that is set without a transparent
    // colour.
    clearMask();
    if (skin_.isNull())
        return false;
    // Resets the text box to the whole skin, so a narrower one has to be set after this call.
    text_rect = QRect(QPoint(0, 0), skin_.size());
    // A -1 in any of the three means that the skin has no transparent colour.
    if (red != -1 && green != -1 && blue != -1) {
        skin_region_ = RegionWithoutColour(skin_.toImage(), qRgb(red, green, blue));
        setMask(skin_region_);
    }
    update();
    return true;
}

void CTaskbarNotifier::SetTextFont(const QString& face, int tenths_of_point, int normal_style,
                                   int hover_style)
{
    QFont base(face);
    // A value of 95 gives 9.5 points.
    base.setPointSizeF(tenths_of_point / 10.0);
    normal_font_ = StyledFont(base, normal_style);
    hover_font_ = StyledFont(base, hover_style);
    ForgetFittedText();
    update();
}

void CTaskbarNotifier::Show(const QString& text, std::uint32_t click_message, std::uint32_t close_message,
                            std::uintptr_t first, std::intptr_t second, unsigned appear_milliseconds,
                            unsigned wait_milliseconds, unsigned hide_milliseconds)
{
    // An announcement carries other users' words (a document's name): kept
    // and laid out as a label's text.
    text_ = ShownOutsideText(text);
    // The fitted text is checked only against its box, so a new text has to drop it explicitly.
    ForgetFittedText();
    click_message_ = click_message;
    close_message_ = close_message;
    first_ = first;
    second_ = second;

    const QScreen* shown_on = screen() ? screen() : QGuiApplication::primaryScreen();
    // With no screen both rectangles are empty, which counts as a panel at the bottom.
    const QRect whole = shown_on ? shown_on->geometry() : QRect();
    const QRect available = shown_on ? shown_on->availableGeometry() : QRect();
    const TaskbarSide side = SideFromAvailableArea(whole, available);
    const EdgeRect taskbar = TaskbarStrip(whole, available, side);

    const auto effect =
        animation_.Show(side, taskbar, skin_.width(), skin_.height(), kTimerResolutionMilliseconds,
                        appear_milliseconds, wait_milliseconds, hide_milliseconds);
    // Applied before show(), so the window does not appear at its previous place first.
    ApplyBox();
    if (effect == NotifierAnimation::ShowEffect::ShowWindow)
        show();
    else
        raise();
    update();
}

// Also runs when a slide back has ended; the animation is hidden by then, and hiding it again does
// no harm.
void CTaskbarNotifier::Hide()
{
    animation_.Hide();
    hide();
    setGeometry(0, 0, 0, 0);
}

void CTaskbarNotifier::Start(int timer, unsigned milliseconds)
{
    // Timer numbers start at 1, the array at 0. Starting a running timer restarts it with the new
    // period.
    timers_[timer - 1].start(static_cast<int>(milliseconds), this);
}

void CTaskbarNotifier::Stop(int timer)
{
    timers_[timer - 1].stop();
}

void CTaskbarNotifier::ApplyBox()
{
    const WindowBox& box = animation_.box();
    setGeometry(box.x, box.y, box.width, box.height);
}

void CTaskbarNotifier::timerEvent(QTimerEvent* event)
{
    int timer = 0;
    for (int index = 0; index < 3; ++index) {
        if (timers_[index].timerId() == event->timerId())
            timer = index + 1;
    }
    if (timer == 0) {
        QWidget::timerEvent(event);
        return;
    }
    // The window has no parent, so its geometry is in screen coordinates, as the cursor position
    // is.
    const bool pointer_inside = geometry().contains(QCursor::pos());
    if (animation_.OnTimer(timer, pointer_inside))
        ApplyBox();
    else
        Hide();
}

void CTaskbarNotifier::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The skin stays fixed at the top-left; the sliding window shows a part.
    painter.drawPixmap(0, 0, skin_);
    painter.setFont(hover_ ? hover_font_ : normal_font_);
    painter.setPen(hover_ ? hover_colour : normal_colour);
    // Drawn at every step of the slide: fitted once per font and box.
    FittedText& fitted = fitted_[hover_ ? 1 : 0];
    // Each font has its own slot, so moving the pointer in and out does not fit the text again.
    // The box is compared because it can change without ForgetFittedText being called.
    if (!fitted.valid || fitted.box != text_rect)
        fitted = {FitNotifierText(painter.fontMetrics(), text_rect, text_), text_rect, true};
    painter.drawText(text_rect, kNotifierTextFlags, fitted.text);
}

void CTaskbarNotifier::ForgetFittedText()
{
    for (FittedText& fitted : fitted_)
        fitted.valid = false;
}

void CTaskbarNotifier::mouseMoveEvent(QMouseEvent* event)
{
    // Everything but the close box counts as the clickable text, so only there do the hover font
    // and the hand show.
    const bool outside_close = !close_box.contains(event->position().toPoint());
    SetHover(outside_close);
    setCursor(outside_close ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

void CTaskbarNotifier::leaveEvent(QEvent* event)
{
    SetHover(false);
    QWidget::leaveEvent(event);
}

void CTaskbarNotifier::SetHover(bool hover)
{
    // Moves arrive in quick succession; only a real change is worth a repaint.
    if (hover_ == hover)
        return;
    hover_ = hover;
    update();
}

void CTaskbarNotifier::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        if (close_box.contains(event->position().toPoint())) {
            // Hidden before the owner is told. Hide leaves the message and its two words in place,
            // so Post can still send them.
            Hide();
            Post(close_message_);
        } else {
            // A click elsewhere leaves the window up, and its slide or wait runs on.
            Post(click_message_);
        }
    }
    QWidget::mouseReleaseEvent(event);
}

// Click and close messages carry the same two words, those given to the latest Show.
void CTaskbarNotifier::Post(std::uint32_t message)
{
    if (owner_ != nullptr)
        ThrottledPostMessage(owner_, message, first_, second_);
}
