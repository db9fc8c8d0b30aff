/*
 * Converts between plain word lists and the packed bytes that the checker reads. Words are joined
 * into one text, compressed behind a four-byte length and wrapped in a reader. Unpacking calls
 * zlib directly, so its result can be compared with what the checker loads.
 */
#include "ui/components/spelling/word_list_fixtures.h"

#include <zlib.h>

namespace vc::test {

std::vector<std::uint8_t> PackWordList(std::string_view text, std::optional<std::uint32_t> stated_length)
{
    // A stated length goes only into the header; compression below uses the real size, which lets
    // a test make the two disagree.
    const std::uint32_t length = stated_length.value_or(static_cast<std::uint32_t>(text.size()));
    uLongf packed_size = compressBound(static_cast<uLong>(text.size()));
    std::vector<std::uint8_t> packed(4 + packed_size);
    // Lowest byte first: 300 is stored as 44, 1, 0, 0.
    for (int i = 0; i < 4; ++i)
        packed[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (8 * i));
    compress2(packed.data() + 4, &packed_size, reinterpret_cast<const Bytef*>(text.data()),
              static_cast<uLong>(text.size()), Z_BEST_SPEED);
    // compress2 has replaced the upper bound in packed_size with the size actually written, so
    // this trims the unused tail.
    packed.resize(4 + packed_size);
    return packed;
}

SpellChecker::WordListReader ReaderOf(std::vector<std::uint8_t> bytes)
{
    return [bytes = std::move(bytes)]() -> std::optional<std::vector<std::uint8_t>> { return bytes; };
}

std::string WordListText(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words)
        text += word + '\t';
    text += '\0';
    return text;
}

std::vector<std::string> UnpackWords(const std::vector<std::uint8_t>& packed)
{
    const std::uint32_t length =
        static_cast<std::uint32_t>(packed[0]) | static_cast<std::uint32_t>(packed[1]) << 8 |
        static_cast<std::uint32_t>(packed[2]) << 16 | static_cast<std::uint32_t>(packed[3]) << 24;
    std::string text(length, '\0');
    uLongf unpacked = length;
    if (uncompress(reinterpret_cast<Bytef*>(text.data()), &unpacked, packed.data() + 4,
                   static_cast<uLong>(packed.size() - 4)) != Z_OK)
        return {};
    std::vector<std::string> words;
    std::size_t start = 0;
    // Text after the last TAB is dropped, including the final zero byte.
    for (std::size_t tab = text.find('\t'); tab != std::string::npos; tab = text.find('\t', start)) {
        if (tab > start)
            words.push_back(text.substr(start, tab - start));
        start = tab + 1;
    }
    return words;
}

} // namespace vc::test
