/*
 * Anchors a sheet's standard controls once the base class has initialised it, and rearranges them
 * on each resize.
 */
#include "ui/components/resize/resize_property_sheet.h"

#include "ui/components/dialogs/control_ids.h"

CResizePropertySheet::CResizePropertySheet(const QString& caption, QWidget* parent, int start_page,
                                           std::uint32_t options)
    : PropertySheet(caption, parent, start_page), CResize(options, this)
{}

void CResizePropertySheet::OnInitDialog()
{
    PropertySheet::OnInitDialog();
    // A sheet with a grip is one pixel larger on every side than its layout.
    if (!(options() & kNoSizeGrip))
        resize(width() + 2, height() + 2);
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    // Runs after the two-pixel enlargement, so that this growth belongs to the design and moves no
    // control.
    InitResize();
    for (const int button : {kIdOk, kIdCancel, kIdHelp, kIdApplyNow})
        AddControl(button, Factors{1, 1, 1, 1});
    // Anchoring by id requires the control to exist, so these are added for wizards only.
    if (IsWizard()) {
        for (const int button : {kIdWizBack, kIdWizNext, kIdWizFinish})
            AddControl(button, Factors{1, 1, 1, 1});
        // When the sheet grows by 40 by 30, the line becomes 40 longer and sits 30 lower, its
        // thickness unchanged.
        AddControl(kIdWizSeparator, Factors{0, 1, 1, 1});
    }
    AddControl(kIdTabControl, Factors{0, 0, 1, 1});
}

void CResizePropertySheet::resizeEvent(QResizeEvent* event)
{
    PropertySheet::resizeEvent(event);
    ArrangeControls();
}
