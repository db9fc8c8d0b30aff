/*
 * Assembles the fingerprint sheet from its three pages and offers three ways to open it, each
 * passing on to the next. DoSignerFingerprintDialog fetches a user by name,
 * DoHeldSignerFingerprintDialog tests the key set, and DoFingerprintDialog runs the sheet.
 * Entering further down the chain skips the earlier checks, which the caller must then have made.
 * The pages refer to the user and session they are given, so both must last until DoModal returns.
 */
#include "ui/security/keys/fingerprint_dialog.h"

#include "engine/objects/users/vellumcrest_user.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/ports/prompter.h"
#include "ui/security/keys/fingerprint_controls.h"
#include "ui/security/keys/fingerprint_page_key.h"
#include "ui/security/keys/fingerprint_page_recovery.h"
#include "ui/security/keys/fingerprint_page_trust.h"
#include "ui/security/security_session.h"
#include "ui/shell/ports/engine_port.h"

#include <QPushButton>

namespace vc::security {

CFingerprintDialog::CFingerprintDialog(const vellumcrest_user& user, QWidget* parent,
                                       SecuritySession& session, std::int32_t key_index)
    : PropertySheet(QStringLiteral("Vellumcrest - Key Fingerprint for ") +
                        QString::fromStdString(user.get_username()),
                    parent),
      RegisteredPropertySheet(this), key_page_(new CFingerprintPageKey(user, session, key_index)),
      trust_page_(new CFingerprintPageTrust(user, session, key_index)),
      recovery_page_(new CFingerprintPageRecovery(user, session, key_index))
{
    AddPage(key_page_);
    AddPage(trust_page_);
    AddPage(recovery_page_);
    // The lookup may find no button, and then there is nothing to hide.
    if (QWidget* apply = FindControl(this, kIdApplyNow))
        apply->hide();
}

CFingerprintDialog::~CFingerprintDialog() = default;

void CFingerprintDialog::OnInitDialog()
{
    if (QWidget* ok = FindControl(this, kIdOk)) {
        ok->hide();
        ok->setEnabled(false);
    }
    // Only the label and the default state change: the button keeps its kIdCancel id, so code that
    // looks for the visible "OK" must search for that id. As the default button it answers Enter.
    if (auto* cancel = qobject_cast<QPushButton*>(FindControl(this, kIdCancel))) {
        cancel->setText(QStringLiteral("OK"));
        cancel->setDefault(true);
    }
    PropertySheet::OnInitDialog();
}

int DoFingerprintDialog(SecuritySession& session, QWidget* parent, const vellumcrest_user& user,
                        std::int32_t key_index)
{
    CFingerprintDialog sheet(user, parent, session, key_index);
    return sheet.DoModal();
}

int DoHeldSignerFingerprintDialog(SecuritySession& session, QWidget* parent, const vellumcrest_user& signer,
                                  std::int32_t key_index)
{
    // An index of -1 fails here too when the user has no key sets at all, so the message covers
    // both cases.
    if (!HoldsKeySet(signer, key_index)) {
        session.GetPrompter().Prompt(parent, QString::fromLatin1(kNoKeyText),
                                     QString::fromLatin1(kKeysMessageCaption), PromptIcon::Information,
                                     PromptButtons::Ok);
        return 0;
    }
    return DoFingerprintDialog(session, parent, signer, key_index);
}

int DoSignerFingerprintDialog(SecuritySession& session, QWidget* parent, const std::string& signer_name,
                              std::int32_t key_index)
{
    // Owns the fetched user until this function returns, which is after the modal sheet has
    // closed, so the pages' references stay valid.
    std::unique_ptr<vellumcrest_user> signer;
    // A failed call and a call that succeeds without delivering a user both end quietly with 0.
    if (!session.Engine().get_local_user_info(signer_name, signer) || !signer)
        return 0;
    return DoHeldSignerFingerprintDialog(session, parent, *signer, key_index);
}

} // namespace vc::security
