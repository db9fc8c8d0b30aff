// The search stream against a search of the whole text. Input: a flags byte
// (bit 0: case-sensitive), the pattern length (mod 32), a chunking seed, the
// pattern, then the text. The text is fed in chunks of sizes drawn from the
// seed; the stream must answer what memmem over the whole text (both folded
// to ASCII lower case when the case does not matter) answers.
#include "engine/storage/streams/vellumcrest_data_streams_search.h"
#include "fatal_input_capture.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string ascii_lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FatalInputCapture capture(data, size);
    if (size < 3)
        return 0;
    const bool case_sensitive = (data[0] & 1) != 0;
    const std::size_t pattern_size = std::min<std::size_t>(data[1] % 32, size - 3);
    std::uint32_t seed = data[2];
    const std::string pattern(reinterpret_cast<const char*>(data + 3), pattern_size);
    const std::string text(reinterpret_cast<const char*>(data + 3 + pattern_size), size - 3 - pattern_size);

    bool found = false;
    {
        SearchOutputStream stream(static_cast<std::uint32_t>(pattern.size()),
                                  reinterpret_cast<const std::uint8_t*>(pattern.data()), case_sensitive,
                                  &found);
        const std::uint32_t largest = 1 + data[2] % 17;
        for (std::size_t at = 0; at < text.size();) {
            seed = seed * 1103515245u + 12345u;
            const std::size_t chunk = std::min<std::size_t>(1 + (seed >> 16) % largest, text.size() - at);
            stream.AppendData(reinterpret_cast<const std::uint8_t*>(text.data() + at),
                              static_cast<std::uint32_t>(chunk), at + chunk == text.size());
            at += chunk;
        }
        stream.SetEndOfData();
    }

    const std::string p = case_sensitive ? pattern : ascii_lower(pattern);
    const std::string t = case_sensitive ? text : ascii_lower(text);
    const bool expected = !t.empty() && ::memmem(t.data(), t.size(), p.data(), p.size()) != nullptr;
    if (found != expected) {
        std::fprintf(stderr, "search stream answered %d, the whole-text search %d\n", found, expected);
        std::abort();
    }
    return 0;
}
