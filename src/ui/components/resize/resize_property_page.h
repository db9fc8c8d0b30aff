#pragma once
// A property page whose controls follow the page area (see CResize); a page
// has no size grip. Its starting size is its design, so controls stretch
// when the sheet gives the page a larger area.
#include "ui/components/dialogs/property_page.h"
#include "ui/components/resize/resize.h"

class CResizePropertyPage : public PropertyPage, public CResize
{
    Q_OBJECT

public:
    explicit CResizePropertyPage(const QString& caption, std::uint32_t options = 0,
                                 QWidget* parent = nullptr);

protected:
    void OnInitDialog() override;
    void resizeEvent(QResizeEvent* event) override;
};
