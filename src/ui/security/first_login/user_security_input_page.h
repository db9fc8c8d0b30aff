#pragma once
// What the password page and the questions page share: the advice the user
// must read before typing (a read-me warning that cannot be hidden, opened by
// "&Read Me..." or by Enter while unread), the pointer beside that button,
// and Next held back until the advice was read.
//
// Reading the advice sets a flag that survives Back and Next; a read-me
// closed by the end of the session (-2) changes nothing. Each activation
// moves the focus to "&Read Me..." through a posted message while the advice
// is unread.
#include "ui/security/first_login/user_security_page.h"

class COfficeOptions;
class QHBoxLayout;
class QLabel;
class QPushButton;

namespace vc::security {

class CUserSecurityInputPage : public CUserSecurityPage
{
    Q_OBJECT

public:
    // The policy outlives the page; warning_kind names the read-me text.
    CUserSecurityInputPage(int template_id, int image_id, const char* caption, int warning_kind,
                           const COfficeOptions& policy, QWidget* parent = nullptr);

    bool AdviceRead() const { return advice_read_; }
    // Shows the advice; true unless the end of the session closed it.
    bool OnReadMe();

protected:
    // The pointer and "&Read Me..." in a row, behind the given prompt.
    QHBoxLayout* MakeReadMeRow(const char* prompt);
    // Sets Next and moves the focus once the advice was read; first is true
    // the first time.
    virtual void OnAdviceRead(bool first) = 0;
    // Enter after the advice was read goes on unless this answers true.
    virtual bool HoldsEnter() const { return false; }
    // Next as the advice allows; the focus to "&Read Me..." while unread.
    void ActivateAdvice();
    // Watches the keys of every control made so far; called once they exist.
    void WatchKeys();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void customEvent(QEvent* event) override;
    const COfficeOptions& policy() const { return policy_; }

private:
    int warning_kind_;
    const COfficeOptions& policy_;
    bool advice_read_ = false;
    QLabel* pointer_ = nullptr;
    QPushButton* read_me_ = nullptr;
};

} // namespace vc::security
