#pragma once
// An output stream that looks for a text in the content passing through it
// and sets the caller's flag once the text occurs. Sixteen positions at a
// time are screened by their first and last bytes where the processor has
// 16-byte vectors; the positions left over go to a quick search (a 256-entry
// shift table, n + 1 for bytes not in the text, n - j for the last position j
// of a byte in it). A match may span any number of chunks: the stream carries
// the last n - 1 bytes seen into the next chunk.
//
// Without regard to case only the ASCII letters are folded, in the table and
// the comparison alike; bytes 0x80 and above compare exactly, so the result
// does not depend on a locale or code page. An empty text matches at the
// first non-empty chunk. After a match later chunks are accepted unread.
#include "engine/storage/streams/vellumcrest_data_streams.h"

#include <array>
#include <cstdint>

class SearchOutputStream : public OutputStream
{
public:
    // `found` must outlive the stream; it is set to false here.
    SearchOutputStream(std::uint32_t pattern_size, const std::uint8_t* pattern, bool case_sensitive,
                       bool* found);
    // Wipes the table, the text and the carried bytes.
    ~SearchOutputStream() override;

    // Always true.
    bool AppendData(const std::uint8_t* data, std::uint32_t size, bool is_last_chunk) override;
    bool SetEndOfData() override { return true; }
    void Abort() override {}

private:
    std::uint8_t Fold(std::uint8_t c) const;
    // Quick search of the whole of [text, text + size); true on a match.
    bool Search(const std::uint8_t* text, std::size_t size) const;

    std::array<std::uint32_t, 256> shift_{};
    // The text as compared: lower-cased ASCII letters when the case does not
    // matter, as given otherwise.
    vc::platform::SecureBytes folded_pattern_;
    std::uint32_t n_;
    // The last min(n - 1, bytes seen) bytes, for matches that span chunks.
    vc::platform::SecureBytes tail_;
    std::uint32_t tail_size_ = 0;
    // Room for the carried bytes and the first n - 1 bytes of a chunk.
    vc::platform::SecureBytes boundary_;
    bool case_sensitive_;
    bool* found_;
};
