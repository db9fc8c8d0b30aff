/*
 * Measures a page's anchors from its designed size rather than its current one, so the next
 * arrangement makes up any difference between them.
 */
#include "ui/components/resize/resize_property_page.h"

CResizePropertyPage::CResizePropertyPage(const QString& caption, std::uint32_t options, QWidget* parent)
    : PropertyPage(caption, parent), CResize(options | kNoSizeGrip, this)
{}

void CResizePropertyPage::OnInitDialog()
{
    PropertyPage::OnInitDialog();
    InitResize(DesignedSize());
}

void CResizePropertyPage::resizeEvent(QResizeEvent* event)
{
    PropertyPage::resizeEvent(event);
    ArrangeControls();
}
