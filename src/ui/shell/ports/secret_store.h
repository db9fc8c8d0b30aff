#pragma once
// Remembered pass phrases: the desktop's secret service in the program.
// Where none runs, remembering is not offered (IsAvailable false) and every
// call refuses. Pass phrases travel only in ObfuscatedString.
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"

#include <QString>

namespace vc::shell {

class SecretStore
{
public:
    virtual ~SecretStore() = default;

    virtual bool IsAvailable() const = 0;
    // The key names one user of one office.
    virtual bool Store(const QString& key, const ObfuscatedString& passphrase) = 0;
    virtual bool Load(const QString& key, ObfuscatedString& passphrase) = 0;
    virtual bool Remove(const QString& key) = 0;
};

// No secret service: nothing is remembered.
class NoSecretStore : public SecretStore
{
public:
    bool IsAvailable() const override { return false; }
    bool Store(const QString&, const ObfuscatedString&) override { return false; }
    bool Load(const QString&, ObfuscatedString&) override { return false; }
    bool Remove(const QString&) override { return false; }
};

} // namespace vc::shell
