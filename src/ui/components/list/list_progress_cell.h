#pragma once
// A progress cell: a sunken box with one or two bars and a centred
// percentage label. First value f, second value s:
//   f == -1.0 exactly   no box: the cell in the row's colour (a selected
//                       cell in the highlight with focus, else the light 3-D
//                       colour)
//   f < 0               a light bar to |f|
//   0 <= s < f          a light bar to f and a highlighted one to s
//   otherwise           a highlighted bar to f
// The label reads "%0.1f%%" of |f x 100| ("99.9%" rather than a rounded
// "100.0%" while f < 1), in the window colour over the bar and in the text
// colour beside it.
#include <QRect>
#include <QString>

class QPainter;
class QPalette;

// Coordinates as edges: right and bottom lie just past the last pixel.
struct ProgressCellLayout
{
    int left = 0; // the outline's edges, all drawn
    int top = 0;
    int right = 0;
    int bottom = 0;
    int bar_left = 0; // the bar area: bar_left to right, bar_top to bottom
    int bar_top = 0;
    int bar_width = 0;
};

ProgressCellLayout LayOutProgressCell(QRect cell);
// |trunc(width x value x 100) / 100| pixels, at most width.
int ProgressBarLength(int width, double value);
QString ProgressLabel(float first);

struct ProgressCellState
{
    float first = 0;
    float second = 0;
    bool odd_row = false;
    bool selected = false;
    bool list_has_focus = false;
};

void PaintProgressCell(QPainter* painter, QRect cell, const QPalette& palette,
                       const ProgressCellState& state);
