/*
 * Makes and fills the rows that describe a key set, for any parent widget. AddKeySetRows creates
 * the fields under fixed control ids, and the Show functions write to them through SetKeySetField,
 * which finds them by id. The caller must therefore add its rows and its own fingerprint fields
 * before it shows anything. The owner's names need only the user record, while the key's fields
 * depend on the session's engine and the office policy.
 */
#include "ui/security/keys/key_set_fields.h"

#include "engine/crypto/keys/vellumcrest_key_set.h"
#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/text/shown_outside_text.h"
#include "ui/security/keys/fingerprint_controls.h"
#include "ui/security/keys/fingerprint_ids.h"
#include "ui/security/office_options.h"
#include "ui/security/security_session.h"
#include "ui/shell/ports/engine_port.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include <string>

namespace vc::security {

// Each row moves top down by one step, and the value after the last row is returned. With top 10
// and a step of 26 the seven rows start at 10, 36 and so on to 166, and the answer is 192.
int AddKeySetRows(QWidget* parent, const KeySetRowsPlace& place, int top)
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
    for (const auto& row : rows) {
        AddCaption(parent, QString::fromLatin1(row.caption),
                   QRect(place.caption_left, top, place.caption_width, place.row_height));
        AddValueField(parent, row.id, QRect(place.value_left, top, place.value_width, place.row_height));
        top += place.row_step;
    }
    return top;
}

void SetKeySetField(const QWidget* parent, int id, const QString& text)
{
    // The owner's record comes from the office: shown by the rule for
    // outside text.
    if (auto* line = qobject_cast<QLineEdit*>(FindControl(parent, id)))
        line->setText(ShownOutsideText(text));
    else if (auto* lines = qobject_cast<QPlainTextEdit*>(FindControl(parent, id)))
        lines->setPlainText(ShownOutsideText(text));
}

void ShowKeySetOwner(const QWidget* parent, const vellumcrest_user& owner)
{
    SetKeySetField(parent, kIdFingerprintUserName, QString::fromStdString(owner.get_username()));
    SetKeySetField(parent, kIdFingerprintFullName, QString::fromStdString(owner.get_full_name()));
    SetKeySetField(parent, kIdFingerprintOfficeName, QString::fromStdString(owner.get_officename()));
}

bool ShowKeySet(const QWidget* parent, const vellumcrest_key_set& key_set, SecuritySession& session)
{
    const COfficeOptions& policy = session.GetOfficeOptions();
    std::string hex_text;
    std::string word_text;
    // Asked before any field is written, so a failure leaves all the key's fields as they were and
    // never a half-filled set.
    if (!session.Engine().get_key_set_fingerprint(key_set, hex_text, word_text))
        return false;
    std::int64_t expiry = 0;
    // Index 0 is shown as key number 1; the sum is done in 64 bits so that a large index does not
    // overflow.
    SetKeySetField(parent, kIdKeyNumber, QString::number(static_cast<std::int64_t>(key_set.key_index) + 1));
    SetKeySetField(parent, kIdKeyType, QString::fromStdString(policy.GetCurveName()));
    SetKeySetField(parent, kIdDateCreated, QString::fromStdString(DateFormat(key_set.creation_time)));
    // The condition also fills expiry, and the conditional operator guarantees that it runs before
    // DateFormat reads the value. When it answers false, expiry is not used.
    SetKeySetField(parent, kIdExpiryDate,
                   key_set.get_expiry_date(policy.KeyExpiryMonths, expiry)
                       ? QString::fromStdString(DateFormat(expiry))
                       : QStringLiteral("Does not expire"));
    SetKeySetField(parent, kIdFingerprintHex, QString::fromStdString(hex_text));
    SetKeySetField(parent, kIdFingerprintWords, QString::fromStdString(word_text));
    return true;
}

} // namespace vc::security
