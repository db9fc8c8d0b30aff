/*
 * Searches a window and its descendants for a piece of markup and reports the controls that would
 * not show it literally. PlacesRenderingMarkup walks the widgets and hands one Findings to the
 * label test, CheckTip and CheckItems, which add to its problems and its count of places. The
 * count decides at the end whether the markup was seen at all. Tool tips are judged by what
 * ShownToolTip renders from them.
 */
#include "support/ui/markup_shown_check.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QLabel>
#include <QTextDocument>
#include <QWidget>

#include <vector>

namespace vc::test {

namespace {

// The rows an item view's tool tips are read from, however deep its tree.
constexpr int kMostRowsRead = 1000;

QString Name(const QWidget& widget)
{
    const QString name = widget.objectName();
    return QStringLiteral("%1 \"%2\"")
        .arg(QString::fromLatin1(widget.metaObject()->className()),
             name.isEmpty() ? QStringLiteral("-") : name);
}

bool CarriesMarkup(const QString& text, const QString& markup)
{
    return text.contains(markup) || text.contains(markup.toHtmlEscaped());
}

// Counts the places that hold the markup, so that a window that shows it
// nowhere is not taken for one that shows it as written.
struct Findings
{
    QStringList problems;
    int places = 0;
};

void CheckTip(const QString& tip, const QString& where, const QString& markup, Findings& found)
{
    if (!CarriesMarkup(tip, markup))
        return;
    ++found.places;
    // Escaped markup in a rich tip turns back into the written characters and passes. Raw tags are
    // consumed by the rendering, and escaped markup in a tip that Qt takes for plain keeps its
    // entities, so both are problems.
    if (ShownToolTip(tip).contains(markup))
        return;
    QStringList& problems = found.problems;
    problems << QStringLiteral("%1: the tool tip \"%2\" shows \"%3\"").arg(where, tip, ShownToolTip(tip));
}

void CheckItems(const QAbstractItemView& view, const QString& markup, Findings& found)
{
    const QAbstractItemModel* model = view.model();
    if (model == nullptr)
        return;
    // Counts rows over the whole tree, not per parent: with 1500 top-level rows the first 1000 are
    // read and no child row is.
    int read = 0;
    std::vector<QModelIndex> parents{QModelIndex()};
    while (!parents.empty() && read < kMostRowsRead) {
        const QModelIndex parent = parents.back();
        parents.pop_back();
        for (int row = 0; row < model->rowCount(parent) && read < kMostRowsRead; ++row, ++read) {
            for (int column = 0; column < model->columnCount(parent); ++column) {
                const QModelIndex index = model->index(row, column, parent);
                // An item's own text only adds to the places; here a problem can come from its
                // tool tip alone.
                if (model->data(index, Qt::DisplayRole).toString().contains(markup))
                    ++found.places;
                CheckTip(model->data(index, Qt::ToolTipRole).toString(),
                         QStringLiteral("%1 row %2 column %3").arg(Name(view)).arg(row).arg(column), markup,
                         found);
            }
            // Children are looked up under column 0, the column whose children Qt's tree view
            // shows.
            const QModelIndex first = model->index(row, 0, parent);
            if (model->hasChildren(first))
                parents.push_back(first);
        }
    }
}

} // namespace

QString ShownToolTip(const QString& tip)
{
    // Qt applies the same guess to a tool tip, so plain text must come back unchanged here rather
    // than pass through the HTML parser.
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

QStringList PlacesRenderingMarkup(const QWidget& window, const QString& markup)
{
    Findings found;
    // findChildren returns descendants only, so the window itself is put in first.
    QList<const QWidget*> widgets{&window};
    for (const QWidget* child : window.findChildren<QWidget*>())
        widgets << child;
    for (const QWidget* widget : widgets) {
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            const QString text = label->text();
            const bool rich = label->textFormat() == Qt::RichText ||
                              label->textFormat() == Qt::MarkdownText ||
                              (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
            // Unlike a tool tip, a label is searched for the raw markup only; one that holds it
            // escaped is neither a place nor a problem.
            if (text.contains(markup))
                ++found.places;
            if (rich && text.contains(markup))
                found.problems
                    << QStringLiteral("%1: the label \"%2\" shows as rich text").arg(Name(*label), text);
        }
        CheckTip(widget->toolTip(), Name(*widget), markup, found);
        if (const auto* view = qobject_cast<const QAbstractItemView*>(widget))
            CheckItems(*view, markup, found);
    }
    if (found.places == 0)
        found.problems << QStringLiteral("\"%1\" shows the markup nowhere").arg(window.windowTitle());
    return found.problems;
}

} // namespace vc::test
