/*
 * Connects a dialog's initialisation and resize events to its anchors; resizes that arrive before
 * InitResize move nothing.
 */
#include "ui/components/resize/resize_dialog.h"

CResizeDialog::CResizeDialog(QWidget* parent, std::uint32_t options) : Dialog(parent), CResize(options, this)
{}

void CResizeDialog::OnInitDialog()
{
    Dialog::OnInitDialog();
    InitResize();
}

void CResizeDialog::resizeEvent(QResizeEvent* event)
{
    Dialog::resizeEvent(event);
    ArrangeControls();
}
