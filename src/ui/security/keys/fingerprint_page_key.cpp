#include "ui/security/keys/fingerprint_page_key.h"

#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/security/keys/fingerprint_controls.h"
#include "ui/security/keys/fingerprint_ids.h"
#include "ui/security/office_options.h"
#include "ui/security/security_session.h"
#include "ui/shell/ports/engine_port.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace vc::security {

namespace {

constexpr int kKeyCaptionLeft = 10;
constexpr int kKeyCaptionWidth = 90;
constexpr int kKeyValueLeft = 104;
constexpr int kKeyValueWidth = 256;
constexpr int kKeyRowHeight = 22;
constexpr int kKeyRowStep = 26;

QString KeyText(const std::string& text)
{
    return QString::fromStdString(text);
}

void SetKeyField(const QWidget* page, int id, const QString& text)
{
    if (auto* line = qobject_cast<QLineEdit*>(FindControl(page, id)))
        line->setText(text);
    else if (auto* lines = qobject_cast<QPlainTextEdit*>(FindControl(page, id)))
        lines->setPlainText(text);
}

} // namespace

CFingerprintPageKey::CFingerprintPageKey(const vellumcrest_user& user, SecuritySession& session,
                                         std::int32_t key_index)
    : PropertyPage(QStringLiteral("Signing Public Key")), user_(user), session_(session),
      key_index_(key_index)
{
    const struct
    {
        const char* caption;
        int id;
    } rows[] = {
        {"Username:", kIdFingerprintUserName},
        {"Full name:", kIdFingerprintFullName},
        {"Office name:", kIdFingerprintOfficeName},
        {"Key Number:", kIdKeyNumber},
        {"Key Type:", kIdKeyType},
        {"Date Created:", kIdDateCreated},
        {"Expiry Date:", kIdExpiryDate},
    };
    int top = 10;
    for (const auto& row : rows) {
        AddCaption(this, QString::fromLatin1(row.caption),
                   QRect(kKeyCaptionLeft, top, kKeyCaptionWidth, kKeyRowHeight));
        AddValueField(this, row.id, QRect(kKeyValueLeft, top, kKeyValueWidth, kKeyRowHeight));
        top += kKeyRowStep;
    }
    AddCaption(this, QStringLiteral("Fingerprint:"),
               QRect(kKeyCaptionLeft, top, kKeyCaptionWidth, kKeyRowHeight));
    top += kKeyRowStep;
    AddValueField(
        this, kIdFingerprintHex,
        QRect(kKeyCaptionLeft, top, kKeyValueLeft + kKeyValueWidth - kKeyCaptionLeft, kKeyRowHeight));
    top += kKeyRowStep;
    AddMultiLineValueField(
        this, kIdFingerprintWords,
        QRect(kKeyCaptionLeft, top, kKeyValueLeft + kKeyValueWidth - kKeyCaptionLeft, 3 * kKeyRowHeight));
    resize(kKeyValueLeft + kKeyValueWidth + 10, top + 3 * kKeyRowHeight + 10);
}

CFingerprintPageKey::~CFingerprintPageKey() = default;

void CFingerprintPageKey::OnInitDialog()
{
    SetKeyField(this, kIdFingerprintUserName, KeyText(user_.get_username()));
    SetKeyField(this, kIdFingerprintFullName, KeyText(user_.get_full_name()));
    SetKeyField(this, kIdFingerprintOfficeName, KeyText(user_.get_officename()));

    const vellumcrest_key_set& key_set = KeySetShown(user_, key_index_, "CFingerprintPageKey::OnInitDialog");
    const COfficeOptions& policy = session_.GetOfficeOptions();
    const QString number = QString::number(static_cast<std::int64_t>(key_set.key_index) + 1);
    const QString type = KeyText(policy.GetCurveName());
    const QString created = KeyText(DateFormat(key_set.creation_time));
    std::int64_t expiry = 0;
    const QString expires = key_set.get_expiry_date(policy.KeyExpiryMonths, expiry)
                                ? KeyText(DateFormat(expiry))
                                : QStringLiteral("Does not expire");

    std::string hex_text;
    std::string word_text;
    if (!session_.Engine().get_key_set_fingerprint(key_set, hex_text, word_text))
        return;
    SetKeyField(this, kIdKeyNumber, number);
    SetKeyField(this, kIdKeyType, type);
    SetKeyField(this, kIdDateCreated, created);
    SetKeyField(this, kIdExpiryDate, expires);
    SetKeyField(this, kIdFingerprintHex, KeyText(hex_text));
    SetKeyField(this, kIdFingerprintWords, KeyText(word_text));
}

} // namespace vc::security
