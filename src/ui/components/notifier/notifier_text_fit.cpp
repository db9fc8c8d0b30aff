#include "ui/components/notifier/notifier_text_fit.h"

#include <QFontMetrics>
#include <QRect>
#include <QTextBoundaryFinder>

#include <vector>

namespace {

// The first length of text tried; each next try doubles it.
constexpr qsizetype kFirstReach = 64;

bool Fits(const QFontMetrics& metrics, const QRect& box, const QString& text)
{
    return metrics.boundingRect(box, kNotifierTextFlags, text).height() <= box.height();
}

} // namespace

QString FitNotifierText(const QFontMetrics& metrics, const QRect& box, const QString& text)
{
    // Wrapped lines only grow with the text: a start that does not fit
    // bounds the cut. Doubling finds one at most twice as long as the part
    // shown, so the text beyond it is never laid out.
    qsizetype reach = kFirstReach;
    while (reach < text.size() && Fits(metrics, box, text.left(reach)))
        reach *= 2;
    if (reach >= text.size()) {
        if (Fits(metrics, box, text))
            return text;
        reach = text.size();
    }
    // The places the text may be cut below the reach: between two
    // characters, the start included.
    const QString start = text.left(reach);
    std::vector<qsizetype> cuts{0};
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, start);
    for (qsizetype at = characters.toNextBoundary(); at > 0 && at < reach; at = characters.toNextBoundary())
        cuts.push_back(at);
    const auto candidate = [&](std::size_t cut) { return text.left(cuts[cut]) + QChar(0x2026); };
    // Known: the cut at `fitting` fits (or, at -1, none is known to), the one
    // at `too_long` does not (past the last cut: the reach, which does not
    // fit even without the "…").
    std::ptrdiff_t fitting = -1;
    auto too_long = static_cast<std::ptrdiff_t>(cuts.size());
    while (too_long - fitting > 1) {
        const std::ptrdiff_t middle = fitting + (too_long - fitting) / 2;
        if (Fits(metrics, box, candidate(static_cast<std::size_t>(middle))))
            fitting = middle;
        else
            too_long = middle;
    }
    return fitting < 0 ? QString() : candidate(static_cast<std::size_t>(fitting));
}
