#pragma once
// Shared set-up of the key tests: the fast-hashing session of
// support/key_session.h, and small helpers.
#include "crypto_test_values.h"
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "support/key_session.h"
#include "support/log_to_stderr.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <openssl/evp.h>
#include <string>
#include <vector>

namespace vc::test {

// Death tests over a table of misuses, each run on the manager of a fresh
// session; the fatal text must match function.
struct KeyFatalCase
{
    const char* name;
    void (*run)(manager&);
    const char* function;
};

template <std::size_t N> void expect_fatal_key_cases(const KeyFatalCase (&cases)[N])
{
    for (const KeyFatalCase& c : cases) {
        EXPECT_EXIT(
            {
                log_to_stderr();
                KeySession session;
                c.run(session.crypto);
            },
            ::testing::ExitedWithCode(255), c.function)
            << c.name;
    }
}

// SHA-512 straight from OpenSSL: the reference the pass-phrase hash is checked against.
inline std::vector<std::uint8_t> sha512(const std::vector<std::uint8_t>& input)
{
    std::vector<std::uint8_t> out(64);
    unsigned int length = 0;
    EVP_Digest(input.data(), input.size(), out.data(), &length, EVP_sha512(), nullptr);
    return out;
}

} // namespace vc::test
