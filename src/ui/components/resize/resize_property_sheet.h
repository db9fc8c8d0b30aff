#pragma once
// A property sheet that can be resized: its buttons keep to the bottom-right
// corner, the tab widget grows with the sheet (and sizes its pages to its
// page area, which gives the pages the same anchoring), and the title bar
// offers minimise and maximise. A wizard sheet's Back, Next and Finish keep
// to the corner too, and the line above them stretches in width.
#include "ui/components/dialogs/property_sheet.h"
#include "ui/components/resize/resize.h"

class CResizePropertySheet : public PropertySheet, public CResize
{
    Q_OBJECT

public:
    CResizePropertySheet(const QString& caption, QWidget* parent = nullptr, int start_page = 0,
                         std::uint32_t options = 0);

protected:
    void OnInitDialog() override;
    void resizeEvent(QResizeEvent* event) override;
};
