#pragma once
// A speech-balloon hint pointing at a spot on the screen: optional 16 x 16
// icon, bold title, optional close button and word-wrapped content. It is a
// frameless top-level window shown without taking the focus, shaped by a
// mask, fading through the window opacity. It closes after its timeout, on
// its close button (released over the button), and by option on clicks,
// pointer movement or any key; with kDeleteThisOnClose it deletes itself.
// Dialogs use ShowBalloonAtControl for the field in error.
#include "ui/components/balloon/balloon_geometry.h"

#include <QBasicTimer>
#include <QColor>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QWidget>

namespace BalloonOption {
constexpr unsigned kCloseOnLeftButtonUp = 0x0001;
constexpr unsigned kCloseOnRightButtonUp = 0x0002;
constexpr unsigned kCloseOnMouseMove = 0x0004;
constexpr unsigned kCloseOnKeyPress = 0x0008;
constexpr unsigned kDeleteThisOnClose = 0x0010;
constexpr unsigned kShowCloseButton = 0x0020;
constexpr unsigned kShow3DBorder = 0x0040;
constexpr unsigned kShowTopmost = 0x0080;
constexpr unsigned kNoFadeIn = 0x0100;
constexpr unsigned kNoFadeOut = 0x0200;
} // namespace BalloonOption

class CBalloonHelp : public QWidget
{
    Q_OBJECT

public:
    static constexpr unsigned kFadeMilliseconds = 25;
    static constexpr int kFadeStep = 25;
    static constexpr unsigned kPointerCheckMilliseconds = 100;
    static constexpr unsigned kCloseButtonCheckMilliseconds = 500;
    static constexpr int kMouseTolerance = 3;

    CBalloonHelp();
    ~CBalloonHelp() override;

    // Null parent: the active window; without one the balloon is not made.
    bool Create(const QString& title, const QString& content, const QPoint& anchor, unsigned options,
                QWidget* parent, const QString& link = {}, unsigned timeout_milliseconds = 0,
                const QPixmap& icon = {});
    // A balloon that deletes itself; null (and nothing left behind) when it
    // cannot be made.
    static CBalloonHelp* LaunchBalloon(const QString& title, const QString& content, const QPoint& anchor,
                                       unsigned options, QWidget* parent, const QString& link = {},
                                       unsigned timeout_milliseconds = 0, const QPixmap& icon = {});

    void SetIcon(const QPixmap& icon);
    void SetTimeout(unsigned milliseconds);
    // Starts the fade-out; the window goes when it ends.
    void Close();

    int alpha() const { return alpha_; }
    bool closed() const { return closed_; }
    const BalloonPlacement& placement() const { return placement_; }
    QRect CloseButtonRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Reposition();
    void HandlePointer(const QPoint& local);
    void Finish();
    QSize HeaderSize() const;
    QSize ContentSize() const;

    unsigned options_ = 0;
    unsigned timeout_ = 0;
    QString title_;
    QString content_;
    QString link_;
    QPoint anchor_;
    QPixmap icon_;
    QFont title_font_;
    QColor background_;
    QColor foreground_;
    BalloonPlacement placement_;
    int alpha_ = 255;
    QPoint mouse_start_;
    bool close_hot_ = false;
    bool close_pressed_ = false;
    bool created_ = false;
    bool closed_ = false;
    QBasicTimer fade_in_;
    QBasicTimer fade_out_;
    QBasicTimer auto_close_;
    QBasicTimer pointer_check_;
};

// The validation hint: at the centre of the control, warning icon, close
// button, no fading, gone after five seconds; it deletes itself.
CBalloonHelp* ShowBalloonAtControl(QWidget* control, const QString& title, const QString& content,
                                   QWidget* parent);
