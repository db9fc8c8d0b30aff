#pragma once
// The wipe generator: the fast source of the random overwrite passes and of
// the random names that files and folders take on their way out. It is the
// reference ISAAC generator (256 words of state), seeded once per session
// with 1024 bytes from the engine's cryptographic generator, so a wipe draws
// on the engine only for the seed.
//
// Safe from any thread: every operation holds the generator's lock, and Fill
// holds it across all the words it draws, so one buffer receives one
// contiguous run of the stream. A word drawn before Seed is fatal
// ("SecureWipePRNG::PseudoRandomWord"). The state is zeroed when the
// generator goes. Needs no Qt.
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace vc::shell {

class SecureWipePRNG
{
public:
    static constexpr std::size_t kSeedBytes = 1024;

    SecureWipePRNG() = default;
    virtual ~SecureWipePRNG();
    SecureWipePRNG(const SecureWipePRNG&) = delete;
    SecureWipePRNG& operator=(const SecureWipePRNG&) = delete;

    // kSeedBytes bytes, read as 256 little-endian words; a second call
    // starts the stream afresh.
    void Seed(const std::uint8_t* seed);
    bool IsSeeded() const;
    // Each batch of 256 words is handed out from its last word to its first.
    std::uint32_t PseudoRandomWord();
    // Whole words little-endian from the start of the buffer; a tail of one
    // to three bytes takes the low bytes of one more word, low byte first.
    void Fill(std::uint8_t* buffer, std::uint32_t length);

private:
    static constexpr std::size_t kWords = 256;

    struct IsaacContext
    {
        std::uint32_t result_count = 0;
        std::array<std::uint32_t, kWords> results{};
        std::array<std::uint32_t, kWords> memory{};
        std::uint32_t a = 0;
        std::uint32_t b = 0;
        std::uint32_t c = 0;
    };

    static void IsaacGenerate(IsaacContext& context);
    static void IsaacInit(IsaacContext& context, bool use_seed);
    // PseudoRandomWord with the lock already held: a whole buffer of words
    // under one lock, without re-entering it for every word.
    std::uint32_t NextWord();

    mutable std::recursive_mutex mutex_;
    bool seeded_ = false;
    IsaacContext context_;
};

} // namespace vc::shell
