#pragma once
// What covers the main window's client area while no session is shown: black,
// with the program's picture in the bottom-right corner (its left and top
// edges never above or left of the area's).
#include <QPixmap>
#include <QWidget>

namespace vc::shell {

class CHostSplashView : public QWidget
{
    Q_OBJECT

public:
    explicit CHostSplashView(QWidget* parent = nullptr);

    const QPixmap& Picture() const { return picture_; }
    // Where the picture goes in the current client area.
    QRect PictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap picture_;
};

// The program's picture, drawn by the program itself.
QPixmap DrawSplashPicture();

} // namespace vc::shell
