/*
 * Draws names and overwrite bytes from one shared engine. The constructor seeds it from the
 * system's random device, and Seed replaces that state with a mix of fresh system words and the
 * caller's bytes. Name, Fill and the reseeding take the same mutex, so none of them sees the
 * engine half changed.
 */
#include "ui/shell/secure_delete/wipe_random.h"

#include <cstring>
#include <vector>

namespace vc::shell {

namespace {

std::vector<std::uint32_t> SystemWords(std::size_t count)
{
    std::random_device device;
    std::vector<std::uint32_t> words(count);
    for (std::uint32_t& word : words)
        word = device();
    return words;
}

} // namespace

WipeRandom::WipeRandom()
{
    const std::vector<std::uint32_t> words = SystemWords(8);
    std::seed_seq sequence(words.begin(), words.end());
    engine_.seed(sequence);
}

void WipeRandom::Seed(const std::uint8_t* bytes, std::size_t count)
{
    std::vector<std::uint32_t> words = SystemWords(8);
    // Whole words only: of 10 bytes, the first 8 give two words and the last 2 are left out.
    for (std::size_t i = 0; i + 4 <= count; i += 4) {
        std::uint32_t word = 0;
        std::memcpy(&word, bytes + i, 4);
        words.push_back(word);
    }
    std::seed_seq sequence(words.begin(), words.end());
    const std::lock_guard<std::mutex> guard(mutex_);
    engine_.seed(sequence);
    // Writing through volatile keeps the compiler from dropping stores to a buffer about to be
    // freed.
    volatile std::uint32_t* cursor = words.data();
    for (std::size_t i = 0; i < words.size(); ++i)
        cursor[i] = 0;
}

std::string WipeRandom::Name(std::size_t length)
{
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name(length, 'a');
    const std::lock_guard<std::mutex> guard(mutex_);
    for (char& c : name)
        c = kAlphabet[engine_() % (sizeof(kAlphabet) - 1)];
    return name;
}

void WipeRandom::Fill(std::uint8_t* buffer, std::size_t count)
{
    const std::lock_guard<std::mutex> guard(mutex_);
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const std::uint64_t value = engine_();
        std::memcpy(buffer + i, &value, 8);
    }
    // A count of 13 takes 8 bytes above and 5 here.
    if (i < count) {
        const std::uint64_t value = engine_();
        std::memcpy(buffer + i, &value, count - i);
    }
}

} // namespace vc::shell
