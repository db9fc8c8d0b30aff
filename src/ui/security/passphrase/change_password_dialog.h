#pragma once
// "Vellumcrest - Change Password": the user chooses a new pass phrase under
// the office policy. While the user types, the criteria list shows every
// unmet rule; OK is enabled only when none is left, and OK has the engine
// re-key the caller's user record with the new pass phrase, the policy's
// expiry and its pass-phrase snapshot.
//
// Modes: 0 on request (the current pass phrase is asked for first), 1 the
// pass phrase expired, 2 it does not comply with a changed policy. In modes
// 1 and 2 Cancel asks first, since the login cannot go on without a change.
//
// Results: kIdOk the record is re-keyed; kIdCancel cancelled (also when the
// password check of mode 0 is cancelled, before anything is set up);
// kKilledResult killed by the session's end. Only OK changes the record.
//
// The history the reuse rule judges is read once when the dialog opens. The
// engine's history holds the earlier pass phrases only; the current one
// joins it when it is changed, so the dialog adds it as the newest entry with
// the time it was set: otherwise an expired pass phrase could be "changed"
// to itself.
//
// Fatal: a password check that ends with anything but OK, Cancel or -2.
#include "ui/components/dialogs/dialog.h"
#include "ui/components/popups/registered_popup.h"
#include "ui/components/secure_input/refused_passphrase_hint.h"
#include "ui/security/passphrase/passphrase_criteria_list.h"
#include "ui/security/passphrase/passphrase_dialog_buttons.h"

#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"

#include <QString>

#include <cstdint>
#include <vector>

class COfficeOptions;
class CObfuscatedEdit;
class CcapsButton;
class QCheckBox;
class QPushButton;
class vellumcrest_digital_signature;
class vellumcrest_user;

namespace vc::security {

class SecuritySession;

class CChangePasswordDlg : public Dialog, public RegisteredDialog
{
    Q_OBJECT

public:
    static constexpr int kModeRequest = 0;
    static constexpr int kModeExpired = 1;
    static constexpr int kModeNotCompliant = 2;

    static constexpr int kIdNewPassphrase = 1055;
    static constexpr int kIdConfirmation = 1440;
    static constexpr int kIdUnmask = 1113;
    static constexpr int kIdCapsLock = 1112;
    static constexpr int kIdCriteria = 1379;
    static constexpr int kIdReadMe = 1389;
    static constexpr int kIdViewPolicy = 1176;
    static constexpr int kIdHelpButton = kPassphraseHelpButtonId;

    // Everything given outlives the dialog; the user record changes only on OK.
    CChangePasswordDlg(int mode, vellumcrest_user& user, const COfficeOptions& policy,
                       const vellumcrest_digital_signature& signature, SecuritySession& session,
                       QWidget* parent);
    ~CChangePasswordDlg() override;

    int Mode() const { return mode_; }
    bool HistoryRead() const { return history_read_; }
    const PassphraseCriteriaList& Criteria() const { return *criteria_; }
    // The balloon of the last refused OK: its title and text.
    QString LastHintTitle() const { return last_hint_.Title(); }
    QString LastHintText() const { return last_hint_.Text(); }

    void done(int result) override;

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void customEvent(QEvent* event) override;

private:
    void ReadHistory();
    void UpdateCriteria();
    void OnPassphraseChanged();
    void ShowReadMe();
    void ShowPolicy();
    void RefuseWithBalloon(const QString& text);
    std::uint32_t CheckNewPassphrase(const ObfuscatedString& candidate) const;

    int mode_;
    vellumcrest_user& user_;
    const COfficeOptions& policy_;
    const vellumcrest_digital_signature& signature_;
    SecuritySession& session_;
    PassphraseKnownValues known_;
    std::vector<ObfuscatedString> history_;
    std::vector<std::int64_t> history_times_;
    bool history_read_ = false;
    CObfuscatedEdit* new_passphrase_;
    CObfuscatedEdit* confirmation_;
    QCheckBox* unmask_;
    CcapsButton* caps_lock_;
    PassphraseCriteriaList* criteria_;
    QPushButton* ok_;
    RefusedPassphraseHint last_hint_;
};

} // namespace vc::security
