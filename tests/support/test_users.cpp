/*
 * Builds test users in two stages: one function sets just the two names, the other starts from
 * that user and adds the security level, the pass-phrase key and the key sets, all through the
 * caller's crypto manager.
 */
#include "support/test_users.h"

#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"

namespace vc::test {

std::unique_ptr<vellumcrest_user> make_user(const std::string& name)
{
    auto user = std::make_unique<vellumcrest_user>();
    user->set_username(name);
    user->set_officename(kTestOffice);
    return user;
}

std::unique_ptr<vellumcrest_user> make_user_with_keys(vellumcrest_crypto_manager& crypto,
                                                      const std::string& name, const char* passphrase,
                                                      int key_set_count, std::int32_t security_level,
                                                      std::int32_t expiry_months)
{
    auto user = make_user(name);
    user->set_security_level(security_level);
    user->passphrase_key().make_key(crypto, ObfuscatedString(passphrase));
    // A count of zero or less leaves the user with a pass-phrase key but no key set.
    for (int i = 0; i < key_set_count; ++i)
        user->make_key_set(crypto, expiry_months);
    return user;
}

} // namespace vc::test
