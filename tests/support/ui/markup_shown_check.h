#pragma once
// Where a window would render outside text as markup: a label whose text
// holds the markup and that Qt shows as rich text, and a tool tip (of a
// widget, or of an item view's item) that holds the markup, escaped or not,
// and does not show it as written. One line per place, naming the control
// and its text; empty when every place shows the markup as written, and a
// line too when no label, tool tip or item holds the markup at all.
//
// The markup given must be harmless to render (no images): tool tips are
// rendered here to see what they show.
#include <QString>
#include <QStringList>

class QWidget;

namespace vc::test {

QStringList PlacesRenderingMarkup(const QWidget& window, const QString& markup);

// What Qt shows of a tool tip's text: the text itself, or the text of the
// rich text it reads as.
QString ShownToolTip(const QString& tip);

} // namespace vc::test
