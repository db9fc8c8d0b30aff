/*
 * Builds a list of named byte-string pairs, from empty and identical inputs to edited, shifted and
 * unrelated ones. A single seeded generator feeds the random bytes and the edits in turn, so
 * adding, removing or moving a draw changes the random pairs built after it.
 */
#pragma once
// Reference/target pairs for the delta tests: random and structured edits
// made with a fixed seed, so every run checks the same cases.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace vc::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes random_bytes(std::mt19937& rng, std::size_t size, int alphabet = 256)
{
    Bytes bytes(size);
    std::uniform_int_distribution<int> byte(0, alphabet - 1);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(byte(rng));
    return bytes;
}

struct DeltaPair
{
    std::string name;
    Bytes reference;
    Bytes target;
};

// Edits `source` in place: changed bytes, inserted and deleted blocks.
inline Bytes edited(std::mt19937& rng, Bytes source, int changes, int inserts, int deletes, std::size_t block)
{
    // The mask is 1 to 255, never 0, so a change really alters its byte, though two changes can
    // hit the same place. The empty check keeps the modulo from dividing by zero.
    for (int i = 0; i < changes && !source.empty(); ++i)
        source[rng() % source.size()] ^= static_cast<std::uint8_t>(1 + rng() % 255);
    for (int i = 0; i < inserts; ++i) {
        const Bytes insert = random_bytes(rng, 1 + rng() % block);
        // The position is below the size, so a block lands before some existing byte and is not
        // appended, except to an empty source.
        source.insert(source.begin() + (source.empty() ? 0 : rng() % source.size()), insert.begin(),
                      insert.end());
    }
    for (int i = 0; i < deletes && !source.empty(); ++i) {
        const std::size_t at = rng() % source.size();
        // Clipped to what is left: at 8 of 10 bytes, a drawn size of 5 removes 2.
        const std::size_t size = std::min<std::size_t>(1 + rng() % block, source.size() - at);
        source.erase(source.begin() + at, source.begin() + at + size);
    }
    return source;
}

inline std::vector<DeltaPair> delta_pairs()
{
    std::mt19937 rng(20261212);
    std::vector<DeltaPair> pairs;
    const Bytes base = random_bytes(rng, 3000);
    Bytes text;
    const std::string words[] = {"the ", "version ", "of ", "a ", "document ", "\n", "stream ", "delta "};
    // The last word may overshoot, so the text ends up between 5000 and 5008 bytes long.
    while (text.size() < 5000) {
        const std::string& word = words[rng() % 8];
        text.insert(text.end(), word.begin(), word.end());
    }
    Bytes one_changed = base;
    one_changed[1500] ^= 0x5A;
    pairs.push_back({"both empty", {}, {}});
    pairs.push_back({"empty reference", {}, base});
    pairs.push_back({"empty target", base, {}});
    pairs.push_back({"identical", base, base});
    pairs.push_back({"one byte changed", base, one_changed});
    pairs.push_back({"inserted and deleted blocks", base, edited(rng, base, 0, 4, 4, 200)});
    pairs.push_back({"many small edits", base, edited(rng, base, 40, 10, 10, 8)});
    pairs.push_back({"target larger", base, edited(rng, base, 2, 12, 0, 300)});
    pairs.push_back({"target smaller", base, Bytes(base.begin() + 700, base.begin() + 1900)});
    pairs.push_back({"target shorter than W", base, Bytes(base.begin(), base.begin() + 3)});
    pairs.push_back({"nothing in common", base, random_bytes(rng, 2000)});
    pairs.push_back({"zeros with changes", Bytes(4000, 0), edited(rng, Bytes(4000, 0), 5, 0, 0, 1)});
    pairs.push_back({"repeated block", Bytes(), Bytes()});
    // Both sides are 60 blocks of 37 bytes, 2220 in all, but the target's blocks start 3 bytes
    // later in base, so 34 bytes of each block match and 3 are new.
    for (int i = 0; i < 60; ++i) {
        pairs.back().reference.insert(pairs.back().reference.end(), base.begin(), base.begin() + 37);
        pairs.back().target.insert(pairs.back().target.end(), base.begin() + 3, base.begin() + 40);
    }
    pairs.push_back({"low entropy", random_bytes(rng, 3000, 2), random_bytes(rng, 3000, 2)});
    pairs.push_back({"text with edits", text, edited(rng, text, 10, 5, 5, 30)});
    pairs.push_back({"self-similar target", base, Bytes()});
    // The 50-byte block occurs in the reference as one run, while the target repeats it ten times.
    for (int i = 0; i < 10; ++i)
        pairs.back().target.insert(pairs.back().target.end(), base.begin() + 100, base.begin() + 150);
    return pairs;
}

} // namespace vc::test
