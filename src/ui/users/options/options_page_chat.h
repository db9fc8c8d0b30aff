#pragma once
// The "Chat" page: the balloon choice of new chats and spelling as the user
// types a chat line.
#include "ui/users/options/options_property_page.h"

class QCheckBox;
class QComboBox;

namespace vc::users {

class COptionsPageChat : public COptionsPropertyPage
{
    Q_OBJECT

public:
    COptionsPageChat(COptionsTabDlg& sheet, COptions& options);
    ~COptionsPageChat() override;

    void OnOK() override;

protected:
    void FillControls() override;

private:
    QComboBox* balloons_;
    QCheckBox* spell_check_;
};

} // namespace vc::users
