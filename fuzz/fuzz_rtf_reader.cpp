// The RTF reader on arbitrary bytes: it returns a document within its limits,
// the writer turns that into RTF, and reading that again gives the same plain
// text, untruncated, which writes to the same bytes.
#include "fatal_input_capture.h"
#include "ui/components/rtf/rtf_reader.h"
#include "ui/components/rtf/rtf_writer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// UTF-16 units of the text plus one mark per paragraph, as a text document counts.
std::size_t CharacterCount(const RtfDocument& document)
{
    std::size_t count = document.paragraphs.size();
    for (const RtfParagraph& paragraph : document.paragraphs)
        for (const RtfRun& run : paragraph.runs)
            for (const char c : run.text) {
                const auto byte = static_cast<unsigned char>(c);
                count += (byte & 0xC0) != 0x80 ? 1 : 0;
                count += (byte & 0xF8) == 0xF0 ? 1 : 0; // a pair beyond the first plane
            }
    return count;
}

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FatalInputCapture capture(data, size);
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const RtfReadResult first = ReadRtf(bytes);
    if (CharacterCount(first.document) > rtf_limits::kMaxCharacters)
        Fail("the document holds more characters than the cap");

    const std::string written = WriteRtf(first.document);
    for (const char c : written)
        if ((static_cast<unsigned char>(c) & 0x80) != 0)
            Fail("the writer wrote a byte beyond 7 bits");
    const RtfReadResult second = ReadRtf(written);
    if (second.truncated)
        Fail("the written document was truncated when read back");
    if (second.document.PlainText() != first.document.PlainText())
        Fail("the plain text changed through the writer");
    if (WriteRtf(second.document) != written)
        Fail("the document read back writes different bytes");
    return 0;
}
