#include "ui/components/dialogs/property_page.h"

#include "ui/components/dialogs/property_sheet.h"

PropertyPage::PropertyPage(const QString& caption, QWidget* parent)
    : QWidget(parent), caption_(caption), designed_size_(size())
{}

void PropertyPage::SetDesignedSize(const QSize& size)
{
    designed_size_ = size;
    updateGeometry();
}

void PropertyPage::EnsureInitialised()
{
    if (initialised_)
        return;
    initialised_ = true;
    OnInitDialog();
}

PropertySheet* PropertyPage::Sheet() const
{
    for (QWidget* parent = parentWidget(); parent != nullptr; parent = parent->parentWidget()) {
        if (auto* sheet = qobject_cast<PropertySheet*>(parent))
            return sheet;
    }
    return nullptr;
}

void PropertyPage::showEvent(QShowEvent* event)
{
    // In an open sheet a page is prepared when it is activated: a tab change
    // that the page being left refuses shows this page for a moment only.
    const PropertySheet* sheet = Sheet();
    if (sheet == nullptr || !sheet->IsOpened())
        EnsureInitialised();
    QWidget::showEvent(event);
}
