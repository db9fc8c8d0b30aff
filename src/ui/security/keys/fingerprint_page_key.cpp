/*
 * Lays out a page of captioned value fields in the constructor and fills them in OnInitDialog.
 * AddKeySetRows makes the shared rows and answers where the next one starts; ShowKeySetOwner and
 * ShowKeySet later find the fields by control id. The two fingerprint fields are made here under
 * the ids ShowKeySet writes to, so they must exist before it runs.
 */
#include "ui/security/keys/fingerprint_page_key.h"

#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/security/keys/fingerprint_controls.h"
#include "ui/security/keys/fingerprint_ids.h"
#include "ui/security/keys/key_set_fields.h"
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

} // namespace

CFingerprintPageKey::CFingerprintPageKey(const vellumcrest_user& user, SecuritySession& session,
                                         std::int32_t key_index)
    : FingerprintPage(QStringLiteral("Signing Public Key"), user, session, key_index)
{
    int top = AddKeySetRows(
        this, {kKeyCaptionLeft, kKeyCaptionWidth, kKeyValueLeft, kKeyValueWidth, kKeyRowHeight, kKeyRowStep},
        10);
    AddCaption(this, QStringLiteral("Fingerprint:"),
               QRect(kKeyCaptionLeft, top, kKeyCaptionWidth, kKeyRowHeight));
    top += kKeyRowStep;
    // The hexadecimal text gets a line of its own across both columns: 104 + 256 - 10 = 350 wide.
    AddValueField(
        this, kIdFingerprintHex,
        QRect(kKeyCaptionLeft, top, kKeyValueLeft + kKeyValueWidth - kKeyCaptionLeft, kKeyRowHeight));
    top += kKeyRowStep;
    AddMultiLineValueField(
        this, kIdFingerprintWords,
        QRect(kKeyCaptionLeft, top, kKeyValueLeft + kKeyValueWidth - kKeyCaptionLeft, 3 * kKeyRowHeight));
    // The seven shared rows end at 10 + 7 * 26 = 192 and two more steps bring top to 244, so the
    // page is 370 wide and 244 + 66 + 10 = 320 high.
    resize(kKeyValueLeft + kKeyValueWidth + 10, top + 3 * kKeyRowHeight + 10);
}

CFingerprintPageKey::~CFingerprintPageKey() = default;

void CFingerprintPageKey::OnInitDialog()
{
    ShowKeySetOwner(this, User());
    ShowKeySet(this, KeySetShown(User(), KeyIndex(), "CFingerprintPageKey::OnInitDialog"), Session());
}

} // namespace vc::security
