// The keychain store against a real secret service. These cases run from
// with_keyring.sh, which starts a private session bus and keyring (or none);
// in the ordinary test run they skip.
#include "ui/shell/connect/keychain_secret_store.h"

#include <QString>

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

namespace {

using vc::shell::KeychainSecretStore;

// Compares an environment variable with the mode a test needs; unset or different, the test skips.
// One mode checks that secrets outlast the store object and can be removed, the other that every
// operation reports failure without a session bus.
bool Mode(const char* mode)
{
    const char* value = std::getenv("VC_KEYCHAIN_TEST");
    return value != nullptr && std::strcmp(value, mode) == 0;
}

TEST(RealKeychain, RemembersReloadsAndForgetsBothSecrets)
{
    if (!Mode("keyring"))
        GTEST_SKIP() << "runs under with_keyring.sh";
    if (std::strcmp(KeychainSecretStore::BackendName(), "none") == 0)
        GTEST_SKIP() << "built without QtKeychain";
    const QString keys[] = {"office profile/Remember Password", "office profile/Proxy Password"};
    {
        // The block ends this store before the next is made, so the secrets loaded below come from
        // the keyring and not from anything the first object held.
        KeychainSecretStore store;
        ASSERT_TRUE(store.IsAvailable());
        for (const QString& key : keys)
            ASSERT_TRUE(store.Store(key, ObfuscatedString(("secret of " + key).toUtf8().constData())));
    }
    KeychainSecretStore reloaded;
    for (const QString& key : keys) {
        ObfuscatedString secret;
        ASSERT_TRUE(reloaded.Load(key, secret)) << key.toStdString();
        EXPECT_EQ(secret.Compare(("secret of " + key).toUtf8().constData()), 0);
        EXPECT_TRUE(reloaded.Remove(key));
        // A fresh string is used, so the failed load is not confused with the secret read before.
        ObfuscatedString gone;
        EXPECT_FALSE(reloaded.Load(key, gone)) << key.toStdString();
    }
    EXPECT_TRUE(reloaded.Remove(keys[0])) << "forgetting what is not there is no failure";
}

TEST(RealKeychain, ReportsNoneWithoutASessionBus)
{
    if (!Mode("nobus"))
        GTEST_SKIP() << "runs under with_keyring.sh";
    KeychainSecretStore store;
    EXPECT_FALSE(store.IsAvailable());
    // Storing has to report failure, so that a caller does not take the secret as remembered.
    EXPECT_FALSE(store.Store("p/Remember Password", ObfuscatedString("x")));
    ObfuscatedString secret;
    EXPECT_FALSE(store.Load("p/Remember Password", secret));
}

} // namespace
