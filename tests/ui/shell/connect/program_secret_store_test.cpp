// The program keeps pass phrases in the keychain only where it answered at
// start; otherwise nothing is remembered. The RealKeychain case runs from
// with_keyring.sh against a private keyring and without a session bus.
#include "support/shell/fake_platform.h"
#include "ui/shell/connect/keychain_secret_store.h"
#include "ui/shell/connect/program_secret_store.h"

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

namespace vc::test {
namespace {

TEST(ProgramSecretStore, TheKeychainServesOnlyWhereItAnswers)
{
    const struct
    {
        const char* name;
        bool answers;
    } cases[] = {{"keychain answers", true}, {"no keychain", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto keychain = std::make_unique<FakeSecretStore>();
        keychain->available = c.answers;
        const FakeSecretStore* const asked = keychain.get();
        const std::unique_ptr<vc::shell::SecretStore> chosen =
            vc::shell::ChooseSecretStore(std::move(keychain));
        if (c.answers) {
            EXPECT_EQ(chosen.get(), asked);
        }
        EXPECT_EQ(chosen->IsAvailable(), c.answers);
        EXPECT_EQ(chosen->Store("office profile/Remember Password", ObfuscatedString("alice pass phrase")),
                  c.answers);
    }
}

TEST(RealKeychain, TheProgramRemembersWhereTheDesktopKeychainAnswers)
{
    const char* mode = std::getenv("VC_KEYCHAIN_TEST");
    if (mode == nullptr)
        GTEST_SKIP() << "runs under with_keyring.sh";
    const bool keyring = std::strcmp(mode, "keyring") == 0;
    if (keyring && std::strcmp(vc::shell::KeychainSecretStore::BackendName(), "none") == 0)
        GTEST_SKIP() << "built without QtKeychain";
    EXPECT_EQ(vc::shell::MakeProgramSecretStore()->IsAvailable(), keyring);
}

} // namespace
} // namespace vc::test
