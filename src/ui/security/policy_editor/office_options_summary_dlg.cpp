/*
 * Shows a policy as read-only text and, on request, opens the signature dialog for its signer. The
 * constructor lays out the controls; OnInitDialog then asks the engine for the signer's full name,
 * lets COfficeOptions::ToString build the text and puts it into the edit control. A null signature
 * and one with is_set false both count as unsigned, which disables Verify. OnOK relies on that,
 * since it treats a missing signature as fatal.
 */
#include "ui/security/policy_editor/office_options_summary_dlg.h"

#include "engine/crypto/keys/vellumcrest_digital_signature.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/hyperlink/users_guide.h"
#include "ui/components/rich_edit/secure_rich_edit.h"
#include "ui/security/keys/fingerprint_controls.h"
#include "ui/security/keys/signature_dialog.h"
#include "ui/security/office_options.h"
#include "ui/security/policy_editor/office_options_ids.h"
#include "ui/security/security_session.h"
#include "ui/shell/ports/engine_port.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>

#include <memory>
#include <string>

namespace vc::security {

namespace {

constexpr const char* kSignatureNote = "This digital signature applies to the office security policy.";

// "CourierNew" where the system has it, else the system's fixed font.
QFont SummaryFont()
{
    QFont font(QStringLiteral("CourierNew"));
    font.setStyleHint(QFont::TypeWriter, QFont::PreferDefault);
    font.setFixedPitch(true);
    font.setBold(false);
    // QFontInfo describes the font the system really matched, not the one asked for. A
    // proportional substitute would push the summary's columns out of line, so it is passed over
    // for the system's fixed font.
    if (QFontInfo(font).fixedPitch())
        return font;
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setBold(false);
    return fixed;
}

} // namespace

COfficeOptionsSummaryDlg::COfficeOptionsSummaryDlg(bool password_only, const COfficeOptions& policy,
                                                   const vellumcrest_digital_signature* signature,
                                                   SecuritySession& session, QWidget* parent)
    : Dialog(parent), RegisteredDialog(this, false), password_only_(password_only), policy_(policy),
      signature_(signature), session_(session), text_(new CSecureRichEditCtrl(this))
{
    setWindowTitle(QStringLiteral("Vellumcrest - Security Policy Summary"));
    label_ = AddCaption(this, QStringLiteral("Security Policy Summary:"), QRect(10, 8, 460, 20));
    SetControlId(label_, kIdSummaryLabel);
    label_->setObjectName(QString::number(kIdSummaryLabel));
    text_->Create(RichEditStyle::ReadOnly, QRect(10, 30, 460, 330), this, kIdSummaryText);
    text_->setObjectName(QString::number(kIdSummaryText));
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Wrapping would break the aligned columns; long lines scroll sideways instead.
    text_->setLineWrapMode(QTextEdit::NoWrap);
    // Carries the OK id and is the default button, yet pressing it does not close the summary: the
    // OnOK override does not call the base class.
    verify_ = AddButton(this, kIdOk, QStringLiteral("&Verify..."), QRect(190, 370, 90, 24));
    verify_->setDefault(true);
    auto* close = AddButton(this, kIdCancel, QStringLiteral("Close"), QRect(285, 370, 90, 24));
    auto* help = AddButton(this, kIdHelp, QStringLiteral("Help"), QRect(380, 370, 90, 24));
    ConnectHelpButton(*help, &session_.GetPrompter(), HelpTopic::SecurityPolicy);
    setFixedSize(480, 402);

    connect(verify_, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(close, &QPushButton::clicked, this, [this] { OnCancel(); });
}

COfficeOptionsSummaryDlg::~COfficeOptionsSummaryDlg() = default;

void COfficeOptionsSummaryDlg::OnInitDialog()
{
    text_->setFont(SummaryFont());
    text_->document()->setDefaultFont(SummaryFont());

    const bool signed_policy = signature_ != nullptr && signature_->is_set;
    std::string user_name;
    std::string full_name;
    std::string date;
    if (signed_policy) {
        user_name = signature_->signer_user_name;
        date = signature_->get_date_text();
        // The signature supplies only the user name; the full name has to come from the engine.
        if (!session_.Engine().lookup_username(user_name, full_name))
            return; // the session is not ready: no text
    } else {
        verify_->setEnabled(false);
    }

    if (password_only_) {
        setWindowTitle(QStringLiteral("Password Policy Summary"));
        label_->setText(QStringLiteral("The password policy for this office is as follows:"));
    }
    std::string text;
    // For an unsigned policy both names and the date are still empty here, and signed_policy tells
    // ToString so.
    COfficeOptions::ToString(policy_, text, signed_policy, user_name, full_name, date, password_only_);
    // The office's values and its signer's names: shown by the rule for
    // outside text.
    text_->SetOutsideText(QString::fromStdString(text));
}

void COfficeOptionsSummaryDlg::OnOK()
{
    VC_CHECK(signature_ != nullptr && signature_->is_set, "COfficeOptionsSummaryDlg::OnOK");
    // Owns the user for the whole run of the dialog below: being declared first, it is destroyed
    // last.
    std::unique_ptr<vellumcrest_user> signer;
    // A failed call or a null result ends Verify without a message, before signer is dereferenced
    // below.
    if (!session_.Engine().get_local_user_info(signature_->signer_user_name, signer) || !signer)
        return;
    CSignatureDialog dialog(this, session_, QString::fromLatin1(kSignatureNote), *signer, *signature_,
                            OfficeDataSignatureCheck(session_.Engine()));
    dialog.DoModal();
}

} // namespace vc::security
