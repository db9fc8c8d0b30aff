/*
 * Shows one digital signature with its signer, date and note, and checks it once while the dialog
 * opens. The four factory functions wrap engine calls in a SignatureCheck, so the dialog needs no
 * knowledge of what kind of record was signed. The constructor builds the controls and keeps the
 * check; OnInitDialog then fills the fields by control id, tests that the signer holds the named
 * key set, runs the check and writes the verdict. Signer and signature are held by reference and
 * used again when Fingerprint is clicked.
 */
#include "ui/security/keys/signature_dialog.h"

#include "engine/crypto/keys/vellumcrest_digital_signature.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/snapshots/vellumcrest_object_signature_part.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/hyperlink/users_guide.h"
#include "ui/components/text/shown_outside_text.h"
#include "ui/security/keys/fingerprint_controls.h"
#include "ui/security/keys/fingerprint_dialog.h"
#include "ui/security/keys/fingerprint_ids.h"
#include "ui/security/security_session.h"
#include "ui/shell/ports/engine_port.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <utility>

namespace vc::security {

namespace {

constexpr int kSignatureCaptionLeft = 17;
constexpr int kSignatureCaptionWidth = 90;
constexpr int kSignatureValueLeft = 110;
constexpr int kSignatureValueWidth = 240;
constexpr int kSignatureRowHeight = 22;
// A step of 26 with fields 22 high leaves a gap of 4 between rows.
constexpr int kSignatureRowStep = 26;

// The cast result is used without a test, so the id must belong to a QLineEdit that the
// constructor has already added.
void SetSignatureLine(const QWidget* dialog, int id, const QString& text)
{
    // The signer's record comes from the office: shown by the rule for
    // outside text.
    qobject_cast<QLineEdit*>(FindControl(dialog, id))->setText(ShownOutsideText(text));
}

} // namespace

SignatureCheck OfficeDataSignatureCheck(vc::shell::EnginePort& engine)
{
    // The closure refers to the engine, which must therefore outlive the check.
    return [&engine] {
        bool verified = false;
        // Both the call's own result and the flag must be true, so a failed call gives false
        // whatever it left in the flag. The && also makes the call finish before the flag is read.
        return engine.verify_office_data_signature(verified) && verified;
    };
}

SignatureCheck ShareGroupSignatureCheck(vc::shell::EnginePort& engine, std::string group_name)
{
    // The name moves into the closure because the parameter is gone by the time the dialog runs
    // the check.
    return [&engine, name = std::move(group_name)] {
        bool verified = false;
        return engine.verify_share_group_signature(name, verified) && verified;
    };
}

SignatureCheck ShareGroupRecordSignatureCheck(vc::shell::EnginePort& engine,
                                              const vellumcrest_share_groups& groups, std::int32_t index)
{
    // The set is held by reference and the index by value, so the set must also keep the same
    // group at that index until the check has run.
    return [&engine, &groups, index] {
        bool verified = false;
        return engine.verify_share_group_record_signature(groups, index, verified) && verified;
    };
}

SignatureCheck ObjectSignatureCheck(vc::shell::EnginePort& engine, std::int64_t object_id,
                                    const vellumcrest_object_signed_part& part,
                                    const vellumcrest_digital_signature& shown)
{
    // The part and the shown signature are captured by value, unlike the group set above, so the
    // check does not refer to the caller's variables.
    return [&engine, object_id, part, shown] {
        bool verified = false;
        return engine.verify_object_part_signature(object_id, part, shown, verified) && verified;
    };
}

// Builds the controls and connects the buttons; the record's values wait for OnInitDialog, which
// finds the fields by the ids given here. An empty check is accepted and handled there.
CSignatureDialog::CSignatureDialog(QWidget* parent, SecuritySession& session, const QString& note,
                                   const vellumcrest_user& signer,
                                   const vellumcrest_digital_signature& signature, SignatureCheck check)
    : Dialog(parent), RegisteredDialog(this, false), session_(session), note_(note), signer_(signer),
      signature_(signature), check_(std::move(check))
{
    setWindowTitle(QStringLiteral("Vellumcrest - Signature"));
    AddGroup(this, QStringLiteral("Signing User"), QRect(7, 4, 356, 142));
    const struct
    {
        const char* caption;
        int id;
    } user_rows[] = {{"Username:", kIdFingerprintUserName},
                     {"Full name:", kIdFingerprintFullName},
                     {"Office name:", kIdFingerprintOfficeName}};
    // The three rows land at 24, 50 and 76, which leaves top at 102 for the button.
    int top = 24;
    for (const auto& row : user_rows) {
        AddCaption(this, QString::fromLatin1(row.caption),
                   QRect(kSignatureCaptionLeft, top, kSignatureCaptionWidth, kSignatureRowHeight));
        AddValueField(this, row.id,
                      QRect(kSignatureValueLeft, top, kSignatureValueWidth, kSignatureRowHeight));
        top += kSignatureRowStep;
    }
    // The left edge is 110 + 240 - 100 = 250, so the button ends at 350, flush with the value
    // fields.
    fingerprint_ = AddButton(this, kIdSignatureSignerFingerprint, QStringLiteral("&Fingerprint..."),
                             QRect(kSignatureValueLeft + kSignatureValueWidth - 100, top, 100, 24));

    AddGroup(this, QStringLiteral("Signature"), QRect(7, 152, 356, 128));
    top = 172;
    AddCaption(this, QStringLiteral("Signing Date:"),
               QRect(kSignatureCaptionLeft, top, kSignatureCaptionWidth, kSignatureRowHeight));
    AddValueField(this, kIdSigningDate,
                  QRect(kSignatureValueLeft, top, kSignatureValueWidth, kSignatureRowHeight));
    top += kSignatureRowStep;
    AddCaption(this, QStringLiteral("Verified:"),
               QRect(kSignatureCaptionLeft, top, kSignatureCaptionWidth, kSignatureRowHeight));
    AddValueField(this, kIdSignatureVerified,
                  QRect(kSignatureValueLeft, top, kSignatureValueWidth, kSignatureRowHeight))
        ->setText(QStringLiteral("Yes"));
    top += kSignatureRowStep;
    AddCaption(this, QStringLiteral("Note:"),
               QRect(kSignatureCaptionLeft, top, kSignatureCaptionWidth, kSignatureRowHeight));
    // Two row heights make 44, so the note runs from 224 to 268 and stays inside the group, which
    // ends at 280.
    AddMultiLineValueField(this, kIdSignatureNote,
                           QRect(kSignatureValueLeft, top, kSignatureValueWidth, 2 * kSignatureRowHeight));

    auto* ok = AddButton(this, kIdOk, QStringLiteral("OK"), QRect(183, 290, 85, 24));
    ok->setDefault(true);
    auto* help = AddButton(this, kIdHelp, QStringLiteral("Help"), QRect(278, 290, 85, 24));
    help->setEnabled(ProgramUsersGuide().IsAvailable());
    setFixedSize(370, 322);

    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(help, &QPushButton::clicked, this, [this] {
        OpenHelpTopic(this, ProgramUsersGuide(), HelpTopic::Connecting, &session_.GetPrompter());
    });
    // Passes the key set the signature names, so the sheet does not switch to a newer one the
    // signer may hold.
    connect(fingerprint_, &QPushButton::clicked, this,
            [this] { DoHeldSignerFingerprintDialog(session_, this, signer_, signature_.key_index); });
}

CSignatureDialog::~CSignatureDialog() = default;

void CSignatureDialog::OnInitDialog()
{
    SetSignatureLine(this, kIdSigningDate, QString::fromStdString(signature_.get_date_text()));
    SetSignatureLine(this, kIdFingerprintUserName, QString::fromStdString(signer_.get_username()));
    SetSignatureLine(this, kIdFingerprintFullName, QString::fromStdString(signer_.get_full_name()));
    SetSignatureLine(this, kIdFingerprintOfficeName, QString::fromStdString(signer_.get_officename()));
    qobject_cast<QPlainTextEdit*>(FindControl(this, kIdSignatureNote))->setPlainText(note_);

    // Starts false, so the two branches that do not run the check end in "No".
    bool verified = false;
    // This test comes before the check, which is not called when the key set is absent, even if
    // the caller gave one.
    if (!HoldsKeySet(signer_, signature_.key_index)) {
        fingerprint_->setEnabled(false);
        LogMessage("CSignatureDialog::OnInitDialog: the signer " + signer_.get_username() +
                   " does not hold the key set the signature names");
    } else if (!check_) {
        // Calling an empty std::function throws, so this case needs its own branch. Fingerprint
        // stays enabled because the key set is held.
        LogMessage("CSignatureDialog::OnInitDialog: no check of the signed record was given");
    } else {
        verified = check_();
        if (!verified)
            LogMessage("CSignatureDialog::OnInitDialog: the signature of " + signer_.get_username() +
                       " does not verify");
    }
    SetSignatureLine(this, kIdSignatureVerified, verified ? QStringLiteral("Yes") : QStringLiteral("No"));
}

} // namespace vc::security
