#pragma once
// A dialog whose controls follow its size (see CResize): anchors are added
// in a derived OnInitDialog after this one has recorded the designed size.
#include "ui/components/dialogs/dialog.h"
#include "ui/components/resize/resize.h"

class CResizeDialog : public Dialog, public CResize
{
    Q_OBJECT

public:
    explicit CResizeDialog(QWidget* parent = nullptr, std::uint32_t options = 0);

protected:
    void OnInitDialog() override;
    void resizeEvent(QResizeEvent* event) override;
};
