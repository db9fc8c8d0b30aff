#pragma once
// Which private address ranges count as the office's intranet: four boxes
// over the connect dialog's flags. OK writes the boxes back; Cancel nothing.
#include "ui/components/dialogs/dialog.h"

class QCheckBox;

namespace vc::shell {

class CConnectIntranetDlg : public Dialog
{
    Q_OBJECT

public:
    static constexpr int kId10 = 1480;
    static constexpr int kId172 = 1145;
    static constexpr int kId192 = 1146;
    static constexpr int kId169 = 1484;

    // The flags outlive the dialog.
    CConnectIntranetDlg(bool* use_10, bool* use_172_16, bool* use_192_168, bool* use_169_254,
                        QWidget* parent = nullptr);

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    struct Range
    {
        bool* flag;
        QCheckBox* box;
    };
    Range ranges_[4];
};

} // namespace vc::shell
