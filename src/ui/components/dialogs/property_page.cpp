#include "ui/components/dialogs/property_page.h"

PropertyPage::PropertyPage(const QString& caption, QWidget* parent)
    : QWidget(parent), caption_(caption), designed_size_(size())
{}

void PropertyPage::showEvent(QShowEvent* event)
{
    if (!initialised_) {
        initialised_ = true;
        OnInitDialog();
    }
    QWidget::showEvent(event);
}
