#pragma once
// The banner pictures the program draws for its wizards' pages: a band
// fading from one colour at the left to another at the right, with the
// page's emblem in a square at the right end.
#include <QColor>
#include <QPixmap>
#include <QRect>

#include <functional>

class QPainter;

struct EmblemBannerLook
{
    int width;
    int height;
    QColor left;
    QColor right;
};

// draw_emblem paints into the emblem's square (antialiased).
QPixmap PaintEmblemBanner(const EmblemBannerLook& look,
                          const std::function<void(QPainter&, const QRect& emblem)>& draw_emblem);

// A key, for the pages that take secrets. Wants a wider square than the
// other emblems: the caller widens it to the left.
void DrawKeyEmblem(QPainter& painter, const QRect& area);
