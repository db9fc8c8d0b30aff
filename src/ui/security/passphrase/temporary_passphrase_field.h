#pragma once
// The temporary pass phrase a coordinator hands to a recovered user, made by
// the engine and shown in a read-only secure edit in plain display: its
// clear text exists only while the field paints it, and the field's copy is
// wiped with the field.
class CObfuscatedEdit;
class ObfuscatedString;
class QWidget;

namespace vc::shell {
class EnginePort;
}

namespace vc::security {

// A read-only secure field that shows its text in plain, with the control id.
CObfuscatedEdit* NewTemporaryPassphraseField(QWidget* parent, int id);

// Asks the engine for a new pass phrase into `passphrase` and shows it in the
// field. False, with both empty, when the engine could not make one (the
// session is no longer ready).
bool MakeTemporaryPassphrase(shell::EnginePort& engine, ObfuscatedString& passphrase, CObfuscatedEdit& field);

} // namespace vc::security
