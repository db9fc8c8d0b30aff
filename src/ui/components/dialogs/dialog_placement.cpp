#include "ui/components/dialogs/dialog_placement.h"

#include "ui/components/dialogs/column_headings.h"
#include "ui/components/dialogs/placed_controls.h"
#include "ui/components/dialogs/room_on_screen.h"
#include "ui/components/dialogs/scrolled_content.h"
#include "ui/components/resize/window_placement.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <QWizard>

#include <algorithm>

namespace {

QRect AvailableArea(const QWidget& window)
{
    const QScreen* screen = window.screen();
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

} // namespace

QWidget* OwnerWindowOf(const QWidget& dialog)
{
    for (QWidget* parent = dialog.parentWidget(); parent != nullptr; parent = parent->parentWidget()) {
        QWidget* window = parent->window();
        if (window->isVisible())
            return window;
        parent = window;
    }
    QWidget* active = QApplication::activeWindow();
    return active != nullptr && active != &dialog && active->isVisible() ? active : nullptr;
}

void GrowToLayout(QWidget& dialog)
{
    if (dialog.layout() == nullptr)
        return;
    const QSize limit = dialog.maximumSize().boundedTo(RoomInside(dialog));
    QSize size =
        dialog.size().expandedTo(dialog.minimumSizeHint()).expandedTo(dialog.sizeHint()).boundedTo(limit);
    // A top-level window's height does not follow its wrapped text by
    // itself: a long line folds into more lines than the size hint counted.
    if (dialog.hasHeightForWidth())
        size.setHeight(
            std::min(std::max(size.height(), dialog.heightForWidth(size.width())), limit.height()));
    if (size != dialog.size())
        dialog.resize(size);
}

void GrowToPages(QWizard& wizard)
{
    // The pages share one area, which the current page fills once it is
    // laid out; the area is laid out already when a page becomes current.
    const QWidget* page_area = wizard.currentPage();
    if (page_area == nullptr)
        return;
    if (page_area->parentWidget() != nullptr && page_area->parentWidget() != &wizard)
        page_area = page_area->parentWidget();
    const QSize area = page_area->contentsRect().size();
    // A wizard of fixed size was designed for the default font: it may grow
    // as far as the screen lets it.
    const bool fixed = wizard.minimumSize() == wizard.maximumSize();
    const QSize most = fixed ? QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX) : wizard.maximumSize();
    const QSize limit = most.expandedTo(wizard.size()).boundedTo(RoomInside(wizard));
    const QList<int> ids = wizard.pageIds();
    int width = wizard.width();
    for (const int id : ids)
        width = std::max(width, wizard.width() + wizard.page(id)->minimumSizeHint().width() - area.width());
    width = std::max(wizard.width(), std::min(width, limit.width()));
    // The wizard's height that its tallest page needs at a wizard's width.
    const auto height_at = [&](int wizard_width) {
        const int page_width = area.width() + wizard_width - wizard.width();
        int height = wizard.height();
        for (const int id : ids) {
            const QWizardPage* page = wizard.page(id);
            int needs = page->minimumSizeHint().height();
            if (page->hasHeightForWidth())
                needs = std::max(needs, page->heightForWidth(page_width));
            height = std::max(height, wizard.height() + needs - area.height());
        }
        return height;
    };
    // Wrapped texts too tall for the screen take fewer lines on wider pages:
    // the narrowest width at which they fit (a page's height only falls as
    // it widens), where the screen has room to widen at all.
    if (height_at(width) > limit.height() && limit.width() > width) {
        int too_narrow = width;
        width = limit.width();
        while (width - too_narrow > 1) {
            const int middle = too_narrow + (width - too_narrow) / 2;
            if (height_at(middle) > limit.height())
                too_narrow = middle;
            else
                width = middle;
        }
    }
    const int height = std::max(wizard.height(), std::min(height_at(width), limit.height()));
    const QSize size(width, height);
    if (size == wizard.size())
        return;
    if (fixed) {
        wizard.setFixedSize(size);
        return;
    }
    wizard.setMinimumSize(wizard.minimumSize().expandedTo(size));
    wizard.resize(size);
}

void FitToContents(QWidget& dialog)
{
    GrowPlacedControlsToTexts(dialog);
    if (!ScrollContentBeyond(dialog, RoomInside(dialog)))
        GrowToLayout(dialog);
    FitColumnsToHeadings(dialog);
}

void PlaceOverOwner(QWidget& dialog)
{
    const QWidget* owner = OwnerWindowOf(dialog);
    const QRect area = AvailableArea(owner != nullptr ? *owner : dialog);
    const QRect reference = owner != nullptr ? owner->frameGeometry() : area;
    if (!reference.isValid())
        return;
    const QRect frame = dialog.frameGeometry();
    const QRect placed = CentreInsideWorkArea(frame, reference, area.isValid() ? area : reference);
    dialog.move(placed.topLeft());
}
