#pragma once
// What the archive wizard's three pages share: the template id as object
// name, the room left for the banner at the top, and a column of controls
// below it.
#include "ui/components/wizard/banner_wizard.h"

class QVBoxLayout;

namespace vc::backup {

class ArchiveWizardPage : public CbmpPropertyPageFixedSize
{
    Q_OBJECT

public:
    static constexpr int kBannerHeight = 60;

    ArchiveWizardPage(int template_id, int image_id, QWidget* parent = nullptr);

protected:
    QVBoxLayout& Column() const { return *column_; }

private:
    QVBoxLayout* column_;
};

} // namespace vc::backup
