#include "ui/components/dialogs/property_page.h"

#include "ui/components/dialogs/property_sheet.h"

PropertyPage::PropertyPage(const QString& caption, QWidget* parent)
    : QWidget(parent), caption_(caption), designed_size_(size())
{}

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
    EnsureInitialised();
    QWidget::showEvent(event);
}
