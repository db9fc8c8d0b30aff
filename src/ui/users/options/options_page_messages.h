#pragma once
// The "Messages" page: the double-click default, marking read in the preview
// pane, the reply and forward line prefixes with the quoting line length, the
// deletion prompt, the balloon choice of new messages and spelling.
//
// A prefix edit is shown only while its box is ticked, the line length while
// either is. Leaving the page: a ticked prefix must hold 1 to 10 characters
// (spaces count), and with either ticked the line length must be 15 or more.
// A prefix whose box is unticked keeps its stored text; the line length is
// stored only while a prefix is used.
#include "ui/users/options/options_property_page.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace vc::users {

class COptionsPageMessages : public COptionsPropertyPage
{
    Q_OBJECT

public:
    COptionsPageMessages(COptionsTabDlg& sheet, COptions& options);
    ~COptionsPageMessages() override;

    bool Validate() override;
    void OnOK() override;

protected:
    void FillControls() override;

private:
    void ShowPrefixControls();

    QComboBox* double_click_;
    QCheckBox* mark_read_;
    QCheckBox* use_reply_prefix_;
    QLineEdit* reply_prefix_;
    QCheckBox* use_forward_prefix_;
    QLineEdit* forward_prefix_;
    QLabel* line_length_label_;
    QLineEdit* line_length_;
    QCheckBox* delete_prompt_;
    QComboBox* balloons_;
    QCheckBox* spell_check_;
};

} // namespace vc::users
