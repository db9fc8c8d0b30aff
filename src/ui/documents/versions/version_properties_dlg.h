#pragma once
// The details of one version: its times, creator, sizes, upload state,
// whether a receipt was asked for, and its description, which the user may
// edit unless the versions dialog opened the details read-only.
//
// Typing marks the versions dialog modified. OK while the versions dialog is
// not modified acts as Cancel; otherwise the description goes into the
// version's metadata object and the details end with OK. The versions
// dialog's updating flag is set while the fields are filled, so filling
// marks nothing. The creator and the description are shown by the rule for
// outside text (outside_text_views.h): a description too long to show whole
// is shown cut and read-only, and OK writes it back as stored.
#include "ui/components/dialogs/dialog.h"
#include "ui/components/popups/registered_popup.h"
#include "ui/components/text/outside_text_views.h"

class CDocVersionsDlg;
class QLabel;

inline constexpr int kIdVersionDetailsCreated = 1032;
inline constexpr int kIdVersionDetailsUploaded = 1269;
inline constexpr int kIdVersionDetailsCreator = 1035;
inline constexpr int kIdVersionDetailsFileSize = 1034;
inline constexpr int kIdVersionDetailsSize = 1266;
inline constexpr int kIdVersionDetailsReceipt = 1520;
inline constexpr int kIdVersionDetailsDescription = 1091;
inline constexpr const char* kVersionDetailsTitle = "Vellumcrest - Version Details";

class CVersionPropertiesDlg : public Dialog, public RegisteredDialog
{
    Q_OBJECT

public:
    CVersionPropertiesDlg(CDocVersionsDlg& versions, int row, bool read_only);

    bool IsReadOnly() const { return read_only_; }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    void BuildControls();
    void Fill();

    CDocVersionsDlg& versions_;
    const int row_;
    const bool read_only_;
    OutsideTextEdit* description_ = nullptr;
};
