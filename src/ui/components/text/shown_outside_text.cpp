#include "ui/components/text/shown_outside_text.h"

#include <QTextBoundaryFinder>

namespace {

constexpr char16_t kEllipsis = u'\u2026';

} // namespace

QString ShownOutsideText(const QString& text, qsizetype most)
{
    if (text.size() <= most)
        return text;
    if (most < 1)
        return QString();
    // Only the start is searched for the boundary, so that the cost does not
    // grow with the text: whether a position is a boundary depends on the
    // characters before it and the one at it, all within the start taken.
    const QString start = text.left(most);
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, start);
    characters.setPosition(most - 1);
    qsizetype kept = most - 1;
    if (!characters.isAtBoundary()) {
        const qsizetype previous = characters.toPreviousBoundary();
        kept = previous > 0 ? previous : 0;
    }
    return start.left(kept) + QChar(kEllipsis);
}
