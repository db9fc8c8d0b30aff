#pragma once
// The coordinator wizard's page for too few disclosures: whether the agents
// who have not disclosed are sent a message asking them to participate
// ("Send message" at first). Finish hands the choice back.
//
// Fatal: neither choice checked on Finish.
#include "ui/components/dialogs/property_page.h"

class QRadioButton;

namespace vc::security {

class AccountRecoveryCoordinatorPageRequest : public PropertyPage
{
    Q_OBJECT

public:
    // The choice outlives the page.
    explicit AccountRecoveryCoordinatorPageRequest(bool& send_requests);

    QRadioButton& SendMessage() const { return *send_; }
    QRadioButton& DontSendMessage() const { return *dont_send_; }

    bool OnSetActive() override;
    bool OnWizardFinish() override;

protected:
    void OnInitDialog() override;

private:
    bool& send_requests_;
    QRadioButton* send_ = nullptr;
    QRadioButton* dont_send_ = nullptr;
};

} // namespace vc::security
