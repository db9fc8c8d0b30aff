#pragma once
// The header bar above a message window's text. The compose layout: the
// "&To:" button, the recipient field, the subject field, "Request read
// receipt" and the trust indicator; the view layout: the read-only To,
// From, Date and Subject fields. Each control carries its control id (also
// as its object name). The fields stretch to 5 pixels inside the bar's
// right edge, the check box keeps its size at that edge; the editable
// controls are enabled exactly while the bar is not marked locked (the
// window marks it while sending or locked out).
#include <QWidget>

class CNoKeyLogEdit;
class CRecipientEdit;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CMsgDlgBar : public QWidget
{
public:
    enum ControlId : int {
        kToButton = 1040,
        kRecipients = 1052,
        kSubject = 1062,
        kReceipt = 1283,
        kSubjectLabel = 1246,
        kTrustLabel = 1491,
        kTrustIcon = 1209,
        kTrustText = 1210,
        kViewTo = 1168,
        kViewFrom = 1257,
        kViewDate = 1016,
        kViewSubject = 1138,
        kViewToLabel = 1517,
        kViewFromLabel = 1248,
        kViewDateLabel = 1249,
    };
    static constexpr int kRightMargin = 5;

    CMsgDlgBar(bool compose, QWidget* parent);
    ~CMsgDlgBar() override;

    bool IsCompose() const { return compose_; }
    void SetLocked(bool locked);
    bool IsLocked() const { return locked_; }

    // Compose layout only (null in the view layout).
    CRecipientEdit* Recipients() const { return recipients_; }
    CNoKeyLogEdit* Subject() const { return subject_; }
    QCheckBox* Receipt() const { return receipt_; }
    QLabel* TrustIcon() const { return trust_icon_; }
    QLabel* TrustText() const { return trust_text_; }
    QPushButton* ToButton() const { return to_button_; }
    // View layout only.
    QLineEdit* ViewField(int control_id) const;

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildCompose();
    void BuildView();
    void Stretch(QWidget* field, int width);
    void UpdateEnabled();

    bool compose_;
    bool locked_ = false;
    CRecipientEdit* recipients_ = nullptr;
    CNoKeyLogEdit* subject_ = nullptr;
    QCheckBox* receipt_ = nullptr;
    QLabel* trust_icon_ = nullptr;
    QLabel* trust_text_ = nullptr;
    QPushButton* to_button_ = nullptr;
};
