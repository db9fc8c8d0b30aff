#pragma once
// The desktop's secret service (through QtKeychain) as the SecretStore:
// service "Vellumcrest", one entry per key. Nothing ever falls back to a
// file: without a keychain that answers, IsAvailable is false and every call
// refuses. Each keychain request waits at most five seconds.
//
// Secrets cross into the library as bytes that are zeroed once the request
// is over; the library's own copies are out of reach.
#include "ui/shell/ports/secret_store.h"

namespace vc::shell {

class KeychainSecretStore : public SecretStore
{
public:
    static constexpr const char* kService = "Vellumcrest";
    static constexpr int kTimeoutMilliseconds = 5000;

    // Asks the keychain for a probe entry each time: an answer, also "entry
    // not found", means available; no backend, a D-Bus error or no answer in
    // time means none. Callers ask once per dialog.
    bool IsAvailable() const override;
    bool Store(const QString& key, const ObfuscatedString& passphrase) override;
    bool Load(const QString& key, ObfuscatedString& passphrase) override;
    bool Remove(const QString& key) override;

    // "QtKeychain" when the program was built with it, otherwise "none".
    static const char* BackendName();
};

} // namespace vc::shell
