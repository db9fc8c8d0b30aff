#pragma once
// A scroll bar that draws each of its pictures once per process. Greying a
// window repaints its bars whole, and every message window's body bar looks
// the same as the one before it in the same state: the style's filled groove,
// handle and arrows are drawn into a picture kept in a small process-wide
// store, and a bar in a state seen before copies it. The store's key is all
// that decides the picture: the style object (and the styles it wraps), the
// palette's colours and current group, the font, the size and pixel ratio,
// the orientation and direction, the places the range and value give the
// handle, groove and arrows and whether the value is at an end, the step and
// inversion, and the style state flags. A bar whose handle only moved is a
// copy of its picture without the handle with the handle's picture laid over
// it where that gives the style's own pixels (see the handle composition).
// Whatever the key cannot hold draws as a plain scroll bar does: a bar under
// the mouse (its hovered part is the scroll bar's own) or while a button is
// held, a style whose bars fade, a style sheet, a style that leaves part of
// the bar unpainted (a kept picture would not show what lies behind it), and
// a painter that does not map the picture pixel for pixel (an enlarged
// rendering, a fractional pixel ratio's part-pixel place).
#include <QScrollBar>

class CKeptPictureScrollBar : public QScrollBar
{
    Q_OBJECT

public:
    explicit CKeptPictureScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool MayKeepPicture() const;
};
