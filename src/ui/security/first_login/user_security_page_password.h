#pragma once
// The wizard's pass-phrase page. The fields, "&Unmask" and the list of unmet
// criteria stay disabled until the advice was read; from then on every key
// press in either field rebuilds the list (the policy's rules, the user's
// known values and earlier pass phrases, plus a row while the confirmation
// differs) and Next is enabled only while the list is empty. The earlier pass
// phrases are fetched once; the word list is loaded before the first key
// press when the policy rules out dictionary words. An office whose policy
// is not set yet has no rules: any non-empty pass phrase that matches its
// confirmation is accepted.
//
// Next refuses an empty pass phrase, a differing confirmation and (with a
// policy set) one that breaks a rule, with a balloon at the field; every
// refusal wipes both fields. An accepted pass phrase goes into the protected
// buffer the wizard's caller owns. Each activation wipes both fields, so
// coming back means typing the pass phrase again.
//
// Fatal: a non-empty field before the advice was read.
#include "ui/security/first_login/user_security_input_page.h"
#include "ui/security/office_options.h"

#include <cstdint>
#include <vector>

class CcapsButton;
class CObfuscatedEdit;
class ObfuscatedString;
class ProtectedBuffer;
class QAbstractButton;
class vellumcrest_digital_signature;
class vellumcrest_user;

namespace vc::security {

class PassphraseCriteriaList;
class SecuritySession;

class CUserSecurityPagePassword final : public CUserSecurityInputPage
{
    Q_OBJECT

public:
    // Everything given outlives the page.
    CUserSecurityPagePassword(ProtectedBuffer& accepted, const vellumcrest_user& user,
                              const COfficeOptions& policy, const vellumcrest_digital_signature& signature,
                              SecuritySession& session, QWidget* parent = nullptr);
    ~CUserSecurityPagePassword() override;

    void OnSetActive() override;
    bool validatePage() override;

    // The rows of unmet criteria shown now.
    std::vector<QString> CriteriaRows() const;
    // The last refusal's balloon title and text (empty before any).
    const QString& LastRefusalTitle() const { return refusal_title_; }
    const QString& LastRefusalText() const { return refusal_text_; }

protected:
    void OnAdviceRead(bool first) override;
    bool HoldsEnter() const override;
    void customEvent(QEvent* event) override;

private:
    void OnInitDialog();
    void OnFieldChanged();
    void UpdatePassphraseValidity(const ObfuscatedString& passphrase, const ObfuscatedString& confirmation);
    std::uint32_t BrokenRules(const ObfuscatedString& passphrase);
    // The policy's rules, or none while the office has no policy yet.
    const COfficeOptions& RulesInForce() const;
    bool Refuse(const char* text);
    void EnableInput(bool enabled);

    ProtectedBuffer& accepted_;
    const vellumcrest_user& user_;
    const vellumcrest_digital_signature& signature_;
    SecuritySession& session_;
    bool initialized_ = false;
    std::vector<ObfuscatedString> history_;
    std::vector<std::int64_t> history_times_;
    CObfuscatedEdit* passphrase_;
    CObfuscatedEdit* confirmation_;
    CcapsButton* caps_lock_;
    QAbstractButton* unmask_;
    PassphraseCriteriaList* criteria_;
    COfficeOptions no_rules_;
    QString refusal_title_;
    QString refusal_text_;
};

} // namespace vc::security
