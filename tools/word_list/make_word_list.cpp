// Builds the spell checker's compressed word list from plain word files, one
// word a line (Debian's /usr/share/dict lists):
//   make_word_list OUTPUT INPUT...
// Upper-case ASCII letters are folded, empty lines dropped, the words sorted
// by unsigned bytes and made unique. The text is every word followed by a TAB,
// then one zero byte; the output is its length (u32 little-endian, counting
// the zero byte) followed by the zlib stream of the text.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

constexpr std::uint32_t kMaximumTextLength = 8'000'000;

bool read_words(const char* path, std::vector<std::string>& words)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "make_word_list: cannot read %s\n", path);
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        if (line.find_first_of(std::string("\t\0", 2)) != std::string::npos) {
            std::fprintf(stderr, "make_word_list: %s holds a TAB or NUL inside a word\n", path);
            return false;
        }
        for (char& c : line)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        words.push_back(std::move(line));
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_word_list OUTPUT INPUT...\n");
        return 2;
    }
    std::vector<std::string> words;
    for (int i = 2; i < argc; ++i)
        if (!read_words(argv[i], words))
            return 1;
    // std::string compares through char_traits<char>, which orders bytes as
    // unsigned values: the order the checker's binary search expects.
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());

    std::string text;
    for (const std::string& word : words) {
        text += word;
        text += '\t';
    }
    text += '\0';
    if (text.size() > kMaximumTextLength) {
        std::fprintf(stderr, "make_word_list: the text is %zu bytes, above %u\n", text.size(),
                     kMaximumTextLength);
        return 1;
    }

    uLongf packed_size = compressBound(static_cast<uLong>(text.size()));
    std::vector<unsigned char> packed(4 + packed_size);
    const auto length = static_cast<std::uint32_t>(text.size());
    for (int i = 0; i < 4; ++i)
        packed[static_cast<std::size_t>(i)] = static_cast<unsigned char>(length >> (8 * i));
    if (compress2(packed.data() + 4, &packed_size, reinterpret_cast<const Bytef*>(text.data()),
                  static_cast<uLong>(text.size()), Z_BEST_COMPRESSION) != Z_OK) {
        std::fprintf(stderr, "make_word_list: compression failed\n");
        return 1;
    }
    packed.resize(4 + packed_size);

    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
    if (!out.flush()) {
        std::fprintf(stderr, "make_word_list: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("make_word_list: %zu words, text %zu bytes, resource %zu bytes\n", words.size(), text.size(),
                packed.size());
    return 0;
}
