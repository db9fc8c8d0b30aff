/*
 * Moves a dialog's content into a scroll area when it needs more than the given room. ContentNeeds
 * measures it, TakeContent gathers it under a new widget, and ScrollContentBeyond puts that widget
 * into an area that fills the dialog. The new widget's object name marks a dialog already treated,
 * so further calls change nothing.
 */
#include "ui/components/dialogs/scrolled_content.h"

#include "ui/components/dialogs/scalable_design.h"

#include <QLayout>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>

#include <vector>

namespace {

const char* const kScrolledContentName = "scrolledContent";

QSize ContentNeeds(const QWidget& dialog)
{
    const QLayout* layout = dialog.layout();
    if (layout == nullptr)
        return dialog.size();
    QSize needed = layout->totalMinimumSize();
    if (layout->hasHeightForWidth())
        needed.setHeight(std::max(needed.height(), layout->totalHeightForWidth(needed.width())));
    return needed;
}

QWidget* TakeContent(QWidget& dialog)
{
    auto* content = new QWidget;
    content->setObjectName(QString::fromLatin1(kScrolledContentName));
    if (QLayout* layout = dialog.layout()) {
        // Moves the layout with the widgets it holds.
        content->setLayout(layout);
        return content;
    }
    // Without a layout nothing else would hold the size the placed controls need, and the area
    // would shrink the content instead of scrolling it.
    content->setMinimumSize(dialog.size());
    // Collected first, because setParent changes the list of children being walked.
    std::vector<QWidget*> children;
    for (QObject* child : dialog.children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget != nullptr && !widget->isWindow())
            children.push_back(widget);
    }
    for (QWidget* child : children) {
        // setParent hides the child and moves it to the origin, so its visibility and place are
        // read before and restored after.
        const bool hidden = child->isHidden();
        const QRect place = child->geometry();
        child->setParent(content);
        child->setGeometry(place);
        child->setVisible(!hidden);
    }
    if (auto* design = dynamic_cast<ScalableDesign*>(&dialog))
        design->FollowSizeOf(content);
    return content;
}

} // namespace

bool ScrollContentBeyond(QWidget& dialog, const QSize& room)
{
    if (dialog.findChild<QWidget*>(QString::fromLatin1(kScrolledContentName)) != nullptr)
        return true;
    const QSize needed = ContentNeeds(dialog);
    if (needed.width() <= room.width() && needed.height() <= room.height())
        return false;
    // Has to run before the area and the outer layout exist: it takes over all child widgets, and
    // a widget can hold only one layout.
    QWidget* content = TakeContent(dialog);
    auto* area = new QScrollArea(&dialog);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(content);
    auto* outer = new QVBoxLayout(&dialog);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(area);
    // A fixed or minimum size from the design could otherwise keep the dialog larger than the
    // room.
    dialog.setMinimumSize(0, 0);
    dialog.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const int bar = dialog.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &dialog);
    // Space for the bars is added first, so one bar does not force the other. Needing 800 by 600
    // in a room of 1000 by 500 with bars of 16 gives 816 by 500.
    dialog.resize((needed + QSize(bar, bar)).boundedTo(room));
    area->show();
    return true;
}
