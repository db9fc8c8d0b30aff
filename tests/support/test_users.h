#pragma once
// Users with real keys for the object-model tests and the user fuzz target:
// names in the office "office", a security level, a pass-phrase key made in
// the given session (use a KeySession, support/key_session.h, so that it
// takes the minimum rounds) and key sets made by the user itself, so that
// its master keys are open in that session. Needs no GoogleTest.
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/objects/users/vellumcrest_user.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vc::test {

inline constexpr const char* kTestOffice = "office";
// The pass phrase of every user in the user fuzz corpus (fuzz/corpus/user):
// the fuzz target opens their master keys with it.
inline constexpr const char* kSeedPassphrase = "seed pass phrase";

// Names only: no security level, no keys.
std::unique_ptr<vellumcrest_user> make_user(const std::string& name);

std::unique_ptr<vellumcrest_user> make_user_with_keys(vellumcrest_crypto_manager& crypto,
                                                      const std::string& name, const char* passphrase,
                                                      int key_set_count = 1, std::int32_t security_level = 0,
                                                      std::int32_t expiry_months = -1);

} // namespace vc::test
