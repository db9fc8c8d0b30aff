/*
 * Produces a stream of random words in batches of 256 and hands it out as words or bytes. Seed
 * copies the seed into results, and IsaacInit spreads it over memory and generates the first
 * batch; NextWord then counts result_count down and calls IsaacGenerate when the batch is used up.
 * The public calls take the mutex, while NextWord and the Isaac functions rely on their caller
 * holding it.
 */
#include "ui/shell/secure_delete/secure_wipe_prng.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "platform/vc_secure_memory.h"

namespace vc::shell {

namespace {

constexpr std::uint32_t kGoldenRatio = 0x9e3779b9;

// Stirs the eight words in place. Steps read values that earlier ones changed, so the order of the
// lines decides the stream.
void Mix(std::array<std::uint32_t, 8>& s)
{
    s[0] ^= s[1] << 11;
    s[3] += s[0];
    s[1] += s[2];
    s[1] ^= s[2] >> 2;
    s[4] += s[1];
    s[2] += s[3];
    s[2] ^= s[3] << 8;
    s[5] += s[2];
    s[3] += s[4];
    s[3] ^= s[4] >> 16;
    s[6] += s[3];
    s[4] += s[5];
    s[4] ^= s[5] << 10;
    s[7] += s[4];
    s[5] += s[6];
    s[5] ^= s[6] >> 4;
    s[0] += s[5];
    s[6] += s[7];
    s[6] ^= s[7] << 8;
    s[1] += s[6];
    s[7] += s[0];
    s[7] ^= s[0] >> 9;
    s[2] += s[7];
    s[0] += s[1];
}

} // namespace

SecureWipePRNG::~SecureWipePRNG()
{
    vc::platform::secure_zero(&context_, sizeof context_);
}

void SecureWipePRNG::IsaacGenerate(IsaacContext& context)
{
    std::array<std::uint32_t, kWords>& memory = context.memory;
    std::uint32_t a = context.a;
    std::uint32_t b = context.b + (++context.c);
    constexpr std::size_t kHalf = kWords / 2;
    for (std::size_t i = 0; i < kWords; ++i) {
        switch (i % 4) {
        case 0:
            a ^= a << 13;
            break;
        case 1:
            a ^= a >> 6;
            break;
        case 2:
            a ^= a << 2;
            break;
        default:
            a ^= a >> 16;
            break;
        }
        // x is the old word and y its replacement. Both lookups use eight bits as index: bits 2 to
        // 9 of x, bits 10 to 17 of y. y is stored before the second lookup, which may land on i
        // itself.
        const std::uint32_t x = memory[i];
        // The word half the table away: for i = 200 that is 328 % 256 = 72, already replaced in
        // this batch.
        a += memory[(i + kHalf) % kWords];
        const std::uint32_t y = memory[(x >> 2) % kWords] + a + b;
        memory[i] = y;
        b = memory[(y >> 10) % kWords] + x;
        context.results[i] = b;
    }
    context.b = b;
    context.a = a;
}

void SecureWipePRNG::IsaacInit(IsaacContext& context, bool use_seed)
{
    context.a = context.b = context.c = 0;
    std::array<std::uint32_t, 8> s;
    s.fill(kGoldenRatio);
    for (int i = 0; i < 4; ++i)
        Mix(s);
    // The second pass feeds the filled memory back in, so that late seed words also affect the
    // early memory words.
    for (int pass = 0; pass < (use_seed ? 2 : 1); ++pass) {
        const std::array<std::uint32_t, kWords>& source = pass == 0 ? context.results : context.memory;
        for (std::size_t i = 0; i < kWords; i += 8) {
            if (use_seed)
                for (std::size_t j = 0; j < 8; ++j)
                    s[j] += source[i + j];
            Mix(s);
            for (std::size_t j = 0; j < 8; ++j)
                context.memory[i + j] = s[j];
        }
    }
    IsaacGenerate(context);
    context.result_count = kWords;
}

void SecureWipePRNG::Seed(const std::uint8_t* seed)
{
    const std::lock_guard<std::recursive_mutex> guard(mutex_);
    context_.a = context_.b = context_.c = 0;
    for (std::size_t i = 0; i < kWords; ++i) {
        const std::uint8_t* word = seed + 4 * i;
        context_.results[i] = static_cast<std::uint32_t>(word[0]) | static_cast<std::uint32_t>(word[1]) << 8 |
                              static_cast<std::uint32_t>(word[2]) << 16 |
                              static_cast<std::uint32_t>(word[3]) << 24;
    }
    IsaacInit(context_, true);
    seeded_ = true;
}

bool SecureWipePRNG::IsSeeded() const
{
    const std::lock_guard<std::recursive_mutex> guard(mutex_);
    return seeded_;
}

std::uint32_t SecureWipePRNG::PseudoRandomWord()
{
    const std::lock_guard<std::recursive_mutex> guard(mutex_);
    return NextWord();
}

std::uint32_t SecureWipePRNG::NextWord()
{
    if (!seeded_)
        VC_FATAL("SecureWipePRNG::PseudoRandomWord");
    // Counts 256 down to 1 hand out results[255] to results[0]. At 0 the decrement wraps round,
    // but the count is set again at once: the new batch's last word goes out now, leaving 255.
    if (context_.result_count-- == 0) {
        IsaacGenerate(context_);
        context_.result_count = kWords - 1;
    }
    return context_.results[context_.result_count];
}

void SecureWipePRNG::Fill(std::uint8_t* buffer, std::uint32_t length)
{
    const std::lock_guard<std::recursive_mutex> guard(mutex_);
    std::uint32_t i = 0;
    for (; i + 4 <= length; i += 4) {
        const std::uint32_t word = NextWord();
        buffer[i] = static_cast<std::uint8_t>(word);
        buffer[i + 1] = static_cast<std::uint8_t>(word >> 8);
        buffer[i + 2] = static_cast<std::uint8_t>(word >> 16);
        buffer[i + 3] = static_cast<std::uint8_t>(word >> 24);
    }
    if (i < length) {
        // For a length of 7 the loop above fills bytes 0 to 3 and this word bytes 4 to 6; its high
        // byte is dropped.
        std::uint32_t word = NextWord();
        for (; i < length; ++i, word >>= 8)
            buffer[i] = static_cast<std::uint8_t>(word);
    }
}

} // namespace vc::shell
