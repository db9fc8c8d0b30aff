#pragma once
// What a message or chat window shows in place of its panes while the
// session is locked: black, with the lockout picture centred. In an area
// smaller than the picture the picture starts at the top-left corner, so its
// top-left part always shows.
#include <QPixmap>
#include <QWidget>

class CMsgLockoutView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kPictureWidth = 225;
    static constexpr int kPictureHeight = 100;

    explicit CMsgLockoutView(QWidget* parent = nullptr);

    const QPixmap& Picture() const { return picture_; }
    // Where the picture goes in the current client area.
    QRect PictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap picture_;
};

// The lockout picture, drawn by the program itself (the same one every time).
QPixmap DrawLockoutPicture();
