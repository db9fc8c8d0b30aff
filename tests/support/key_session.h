#pragma once
// A crypto manager with an open session whose timed pass-phrase hash sees a
// clock that runs fast, so that a "500 ms" hash stops after its minimum
// rounds: for tests, fuzz targets and benchmarks that make pass-phrase keys.
// Needs no GoogleTest.
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"

#include <cstdint>

namespace vc::test {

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
    vellumcrest_crypto_manager crypto;
};

} // namespace vc::test
