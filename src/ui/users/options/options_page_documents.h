#pragma once
// The "Documents" page: the double-click default, automatic work with other
// files, the recent-documents count (1 to 1000), the folder new documents
// default to, the check-in and deletion prompts, the two balloon choices of
// created and modified documents and secure deletion of imported files.
#include "ui/users/options/options_property_page.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace vc::users {

class COptionsPageDocuments : public COptionsPropertyPage
{
    Q_OBJECT

public:
    COptionsPageDocuments(COptionsTabDlg& sheet, COptions& options);
    ~COptionsPageDocuments() override;

    bool Validate() override;
    void OnOK() override;

protected:
    void FillControls() override;

private:
    QComboBox* double_click_;
    QComboBox* other_files_;
    QLineEdit* recent_count_;
    QComboBox* folder_default_;
    QCheckBox* check_in_options_;
    QCheckBox* delete_prompt_;
    QComboBox* created_balloons_;
    QComboBox* modified_balloons_;
    QCheckBox* secure_delete_import_;
};

} // namespace vc::users
