/*
 * Builds the read-only field that displays a temporary pass phrase, and fills it with one fresh
 * from the engine.
 */
#include "ui/security/passphrase/temporary_passphrase_field.h"

#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/secure_input/obfuscated_edit.h"
#include "ui/shell/ports/engine_port.h"

#include <QString>

namespace vc::security {

CObfuscatedEdit* NewTemporaryPassphraseField(QWidget* parent, int id)
{
    auto* field = new CObfuscatedEdit(parent);
    SetControlId(field, id);
    field->setObjectName(QString::number(id));
    field->SetReadOnly(true);
    field->ShowPlainText(true);
    return field;
}

bool MakeTemporaryPassphrase(shell::EnginePort& engine, ObfuscatedString& passphrase, CObfuscatedEdit& field)
{
    // Both are emptied before the engine is asked, so an earlier pass phrase cannot stay on
    // display or with the caller when the request is refused.
    passphrase.Empty();
    field.ClearText();
    if (!engine.make_temporary_passphrase(passphrase)) {
        passphrase.Empty();
        return false;
    }
    field.SetText(passphrase);
    return true;
}

} // namespace vc::security
