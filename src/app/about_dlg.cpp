/*
 * Builds the About box and the texts it shows. Free functions put together the version, the build
 * stamp and the two addresses set by the build; the constructor fills the widgets from them once.
 * The support address passes a mailbox check first, and its link is hidden when no usable address
 * remains.
 */
#include "app/about_dlg.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "ui/components/hyperlink/hyperlink.h"
#include "ui/components/hyperlink/site_link.h"
#include "ui/components/rich_edit/secure_rich_edit.h"
#include "ui/components/warnings/load_rtf.h"
#include "ui/messages/mail/mailbox_check.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include <string>

#ifndef VC_MAKER_WEB_ADDRESS
// Used when the build defines nothing. A build's own value must be a string literal, because
// QStringLiteral takes it below.
#define VC_MAKER_WEB_ADDRESS ""
#endif
#ifndef VC_SUPPORT_MAIL_ADDRESS
#define VC_SUPPORT_MAIL_ADDRESS ""
#endif

namespace vc::app {

namespace {

constexpr int kVersionMajor = 3;
constexpr int kVersionMinor = 0;
constexpr int kVersionBuild = 318;
// The stamp of the released build, not of this compilation: support desks
// match reports against it.
constexpr char kBuildDate[] = "Dec  8 2005";
constexpr char kBuildTime[] = "13:45:25";
// Keeps the legal text off the control's edges.
constexpr int kTextMargin = 5;

} // namespace

QString AboutVersionText()
{
    return QStringLiteral("%1.%2.%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionBuild);
}

QString AboutBuildStampText()
{
    // The two-argument arg fills both places in one pass, so a percent sign in the first value
    // would not be taken for a place marker.
    return QStringLiteral("%1 %2").arg(QLatin1String(kBuildDate), QLatin1String(kBuildTime));
}

QString MakerWebAddress()
{
    return QStringLiteral(VC_MAKER_WEB_ADDRESS);
}

QString SupportMailAddress()
{
    // A "mailto:" in front, as builds once gave it, is not part of the address.
    QString address = QStringLiteral(VC_SUPPORT_MAIL_ADDRESS);
    // Seven is the length of "mailto:". The comparison is case-sensitive, so a prefix in capitals
    // stays and goes on to the mailbox check.
    if (address.startsWith(QLatin1String("mailto:")))
        address.remove(0, 7);
    // An unset address returns here without a log line; only one that is set but fails the check
    // is logged.
    if (address.isEmpty() || vc::mail::IsPlainMailbox(address))
        return address;
    LogMessage("SupportMailAddress: the build's support address is no plain mailbox; none is used");
    return {};
}

// Every widget gets the dialog as its parent, so Qt deletes them with it and the members are plain
// pointers that own nothing.
CAboutDlg::CAboutDlg(QWidget* parent)
    : Dialog(parent), legal_text_(new CSecureRichEditCtrl(this)),
      version_(new QLabel(AboutVersionText(), this)), build_stamp_(new QLabel(AboutBuildStampText(), this)),
      web_link_(new CHyperLink(this)), mail_link_(new CHyperLink(this))
{
    setWindowTitle(QStringLiteral("About Vellumcrest"));
    std::string rtf;
    LoadRTF(kAboutTextId, rtf);
    legal_text_->StreamInRtf(rtf);
    legal_text_->setReadOnly(true);
    legal_text_->document()->setDocumentMargin(kTextMargin);
    legal_text_->setMinimumSize(360, 160);

    PointAtWebSiteOrHelp(*web_link_, MakerWebAddress());
    // Read once, so that the link's target, its text and its visibility agree and a rejected
    // address is logged once per box.
    const QString support = SupportMailAddress();
    mail_link_->SetURL(QStringLiteral("mailto:") + support);
    mail_link_->setText(support);
    mail_link_->setVisible(!support.isEmpty());

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CAboutDlg::accept);

    // Passing the dialog installs the layout on it; widgets then stand from top to bottom in the
    // order they are added.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(legal_text_);
    layout->addWidget(version_);
    layout->addWidget(build_stamp_);
    layout->addWidget(web_link_);
    layout->addWidget(mail_link_);
    layout->addWidget(buttons);
}

QString CAboutDlg::VersionText() const
{
    // Answers what the label shows, not the constants behind it.
    return version_->text();
}

QString CAboutDlg::BuildStampText() const
{
    return build_stamp_->text();
}

} // namespace vc::app
