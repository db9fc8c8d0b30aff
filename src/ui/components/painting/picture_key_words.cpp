#include "ui/components/painting/picture_key_words.h"

#include <QBrush>
#include <QPalette>
#include <QProxyStyle>
#include <QStyle>

#include <unordered_map>

namespace {

// A number no other style object in the process has had, looked up by the
// style's address. The entry goes with its style, so a style made where a
// deleted one lived is not taken for it.
quint64 KeptPictureStyleSerial(QStyle& style)
{
    static quint64 last = 0;
    // Never destroyed, as the picture stores that use it.
    static auto* serials = new std::unordered_map<const QStyle*, quint64>();
    if (const auto found = serials->find(&style); found != serials->end())
        return found->second;
    serials->emplace(&style, ++last);
    const QStyle* gone = &style;
    QObject::connect(&style, &QObject::destroyed, [gone] { serials->erase(gone); });
    return last;
}

} // namespace

void AddStyleWords(std::vector<quint64>& words, QStyle* style)
{
    while (style != nullptr) {
        words.push_back(KeptPictureStyleSerial(*style));
        const auto* proxy = qobject_cast<const QProxyStyle*>(style);
        style = proxy != nullptr ? proxy->baseStyle() : nullptr;
    }
}

bool AddPaletteWords(std::vector<quint64>& words, const QPalette& palette)
{
    words.push_back(palette.currentColorGroup());
    bool plain_colours = true;
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const QBrush& brush = palette.brush(static_cast<QPalette::ColorGroup>(group),
                                                static_cast<QPalette::ColorRole>(role));
            // A role may hold no brush (NoRole does): nothing to place either.
            plain_colours =
                plain_colours && (brush.style() == Qt::SolidPattern || brush.style() == Qt::NoBrush);
            words.push_back(static_cast<quint64>(brush.style()));
            words.push_back(brush.color().rgba64());
        }
    }
    return plain_colours;
}

bool AddBrushWords(std::vector<quint64>& words, const QBrush& brush)
{
    words.push_back(static_cast<quint64>(brush.style()));
    words.push_back(brush.color().rgba64());
    return brush.style() == Qt::NoBrush || brush.style() == Qt::SolidPattern;
}
