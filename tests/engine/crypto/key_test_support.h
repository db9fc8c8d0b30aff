#pragma once
// Shared set-up of the key tests: a manager with an open session whose timed
// pass-phrase hash sees a clock that runs fast (so a "500 ms" hash stops after
// its minimum rounds), and small helpers.
#include "engine/crypto/vellumcrest_crypto_manager.h"
#include "engine/foundation/vellumcrest_obfuscated_string.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <openssl/evp.h>
#include <string>
#include <vector>

namespace vc::test {

using manager = vellumcrest_crypto_manager;
using asymmetric_ref = manager::reference<manager::asymmetric_key_data>;
using symmetric_ref = manager::reference<manager::symmetric_key_data>;
using passphrase_ref = manager::reference<manager::passphrase_key_data>;
using master_ref = manager::reference<manager::master_key_data>;

// A scripted tick source: every read returns the current value and then adds
// the step. Function pointers cannot capture, so the script is global.
struct FakeClock
{
    static inline std::uint32_t now = 0;
    static inline std::uint32_t step = 0;
    static inline int reads = 0;
    static void start(std::uint32_t at, std::uint32_t step_ms)
    {
        now = at;
        step = step_ms;
        reads = 0;
    }
    static std::uint32_t tick()
    {
        ++reads;
        const std::uint32_t value = now;
        now += step;
        return value;
    }
};

// A session whose timed hashes stop at their minimum round count.
class KeySession
{
public:
    KeySession() : crypto(0)
    {
        FakeClock::start(0, 1000);
        crypto.set_passphrase_hash_clock(&FakeClock::tick);
        crypto.initialize_session();
    }
    manager crypto;
};

inline ClearBuffer bytes_of(const std::string& text)
{
    return ClearBuffer(static_cast<std::uint32_t>(text.size()), text.data());
}

inline ClearBuffer filled(std::uint32_t n, std::uint8_t value)
{
    const std::vector<std::uint8_t> bytes(n, value);
    return ClearBuffer(n, bytes.data());
}

// SHA-512 straight from OpenSSL: the reference the pass-phrase hash is checked against.
inline std::vector<std::uint8_t> sha512(const std::vector<std::uint8_t>& input)
{
    std::vector<std::uint8_t> out(64);
    unsigned int length = 0;
    EVP_Digest(input.data(), input.size(), out.data(), &length, EVP_sha512(), nullptr);
    return out;
}

inline std::vector<std::uint8_t> to_vector(const ClearBuffer& buffer)
{
    return std::vector<std::uint8_t>(buffer.GetData(), buffer.GetData() + buffer.GetSize());
}

} // namespace vc::test
