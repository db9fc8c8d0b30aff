#pragma once
// The About box: the program's legal text (built-in RTF text 190), the
// version, the build stamp and two links, the maker's web address and the
// support desk's mail address, both fixed by the build settings. Without a
// web address the first link opens the help pages' index; without a support
// address the second is not shown.
#include "ui/components/dialogs/dialog.h"

class CHyperLink;
class CSecureRichEditCtrl;
class QLabel;

namespace vc::app {

inline constexpr int kAboutTextId = 190;

// "3.0.318": the version the program reports to its office.
QString AboutVersionText();
// "Dec  8 2005 13:45:25".
QString AboutBuildStampText();
// The build's web address (VC_MAKER_WEB_ADDRESS), empty when it sets none.
QString MakerWebAddress();
// The build's support address (VC_SUPPORT_MAIL_ADDRESS), a plain mailbox;
// empty when it sets none or one that is not a plain mailbox.
QString SupportMailAddress();

class CAboutDlg : public Dialog
{
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    const CSecureRichEditCtrl& LegalText() const { return *legal_text_; }
    QString VersionText() const;
    QString BuildStampText() const;
    const CHyperLink& WebLink() const { return *web_link_; }
    const CHyperLink& MailLink() const { return *mail_link_; }

private:
    CSecureRichEditCtrl* legal_text_;
    QLabel* version_;
    QLabel* build_stamp_;
    CHyperLink* web_link_;
    CHyperLink* mail_link_;
};

} // namespace vc::app
