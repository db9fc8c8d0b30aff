#pragma once
// "Vellumcrest - Signature": who made one digital signature (the signer's
// names), when, whether it verifies, and the caller's note on what it
// covers. Fingerprint opens the sheet for the signer's key set that made the
// signature. Registered as a pop-up: the end of the session ends it with -2.
//
// Verified reads "Yes" only when the caller's check of the signed record
// passes as the dialog opens; "No" (with a trace-log line) when it fails,
// when no check is given, and when the signer's record lacks the key set the
// signature names (then Fingerprint is disabled as well).
#include "ui/components/dialogs/dialog.h"
#include "ui/components/popups/registered_popup.h"

#include <cstdint>
#include <functional>
#include <string>

class QPushButton;
class vellumcrest_digital_signature;
class vellumcrest_share_groups;
class vellumcrest_user;
struct vellumcrest_object_signed_part;

namespace vc::shell {
class EnginePort;
}

namespace vc::security {

class SecuritySession;

// Checks the signed record afresh: true when the signature verifies over the
// data it covers under the signer's key set it names.
using SignatureCheck = std::function<bool()>;

// The engine's checks of the stored office data's signature and of the
// signature covering a share group (false also while the engine is not ready).
SignatureCheck OfficeDataSignatureCheck(vc::shell::EnginePort& engine);
SignatureCheck ShareGroupSignatureCheck(vc::shell::EnginePort& engine, std::string group_name);
// The signature covering the group at index of the set the caller shows
// (which outlives the check), whatever is stored under the group's name.
SignatureCheck ShareGroupRecordSignatureCheck(vc::shell::EnginePort& engine,
                                              const vellumcrest_share_groups& groups, std::int32_t index);
// The signature a window shows for one signed part of a stored object, its
// copy taken here: it verifies only while the stored part carries that same
// signature.
SignatureCheck ObjectSignatureCheck(vc::shell::EnginePort& engine, std::int64_t object_id,
                                    const vellumcrest_object_signed_part& part,
                                    const vellumcrest_digital_signature& shown);

class CSignatureDialog : public Dialog, public RegisteredDialog
{
public:
    // Session, signer (the caller fetched it by the signature's signer name
    // and deletes it afterwards) and signature outlive the dialog.
    CSignatureDialog(QWidget* parent, SecuritySession& session, const QString& note,
                     const vellumcrest_user& signer, const vellumcrest_digital_signature& signature,
                     SignatureCheck check = {});
    ~CSignatureDialog() override;

protected:
    void OnInitDialog() override;

private:
    SecuritySession& session_;
    QString note_;
    const vellumcrest_user& signer_;
    const vellumcrest_digital_signature& signature_;
    SignatureCheck check_;
    QPushButton* fingerprint_;
};

} // namespace vc::security
