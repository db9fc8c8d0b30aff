#pragma once
// A small skinned window that slides out of the desktop panel to announce an
// event, stays while the user looks at it and slides back. It is a topmost
// frameless tool window shown without taking the focus; its text (kept as a
// label keeps outside text, shown_outside_text.h) is centred and word-wrapped
// with an ellipsis at the end (notifier_text_fit.h), in the hover font and colour
// while the pointer is over it outside the close box. A click on the close
// box hides it and posts the close message to the owner; a click elsewhere
// posts the click message and leaves it shown. Both carry the two parameters
// given to Show.
#include "ui/components/notifier/notifier_animation.h"

#include <QBasicTimer>
#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QWidget>

#include <cstdint>

class MessageTarget;

class CTaskbarNotifier : public QWidget, private NotifierTimers
{
    Q_OBJECT

public:
    static constexpr unsigned kTimerResolutionMilliseconds = 10;
    static constexpr int kStyleBold = 0x1;
    static constexpr int kStyleItalic = 0x2;
    static constexpr int kStyleUnderline = 0x4;

    CTaskbarNotifier();
    ~CTaskbarNotifier() override;

    // The owner receives the posted messages; null drops them.
    void Create(MessageTarget* owner);

    // The background; when none of red, green, blue is -1 the window is cut
    // to the pixels that differ from that colour. The text then fills the
    // whole skin. Answers false for a null pixmap (the old skin is dropped).
    bool SetSkin(const QPixmap& skin, int red = -1, int green = -1, int blue = -1);
    // Face, size in tenths of a point, style bits for the normal and the
    // hover font.
    void SetTextFont(const QString& face, int tenths_of_point, int normal_style, int hover_style);

    void Show(const QString& text, std::uint32_t click_message, std::uint32_t close_message,
              std::uintptr_t first, std::intptr_t second, unsigned appear_milliseconds,
              unsigned wait_milliseconds, unsigned hide_milliseconds);
    void Hide();

    QColor normal_colour{133, 146, 181};
    QColor hover_colour{10, 36, 106};
    QRect text_rect;
    QRect close_box{QPoint(146, 6), QPoint(157, 17)};

    NotifierAnimation::State state() const { return animation_.state(); }
    const NotifierAnimation& animation() const { return animation_; }
    const QString& text() const { return text_; }
    bool hovering() const { return hover_; }
    const QRegion& skin_region() const { return skin_region_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void Start(int timer, unsigned milliseconds) override;
    void Stop(int timer) override;
    void ApplyBox();
    void SetHover(bool hover);
    void Post(std::uint32_t message);
    void ForgetFittedText();

    // What the box shows of the text in one of the two fonts.
    struct FittedText
    {
        QString text;
        QRect box;
        bool valid = false;
    };

    MessageTarget* owner_ = nullptr;
    QPixmap skin_;
    QRegion skin_region_;
    QFont normal_font_;
    QFont hover_font_;
    QString text_;
    FittedText fitted_[2];
    bool hover_ = false;
    std::uint32_t click_message_ = 0;
    std::uint32_t close_message_ = 0;
    std::uintptr_t first_ = 0;
    std::intptr_t second_ = 0;
    QBasicTimer timers_[3];
    NotifierAnimation animation_;
};

// The pixels of the skin that differ from the transparent colour, as
// one-pixel-high runs joined into a region.
QRegion RegionWithoutColour(const QImage& image, QRgb transparent);
