#pragma once
// The rich text that RTF carries here, as plain data without Qt: paragraphs
// with alignment and indents, each a list of runs of UTF-8 text with one
// character format. The reader fills it from outside bytes and the writer
// turns it back into RTF, so both can be tested and fuzzed without a window;
// rtf_text_document.h moves it into and out of a QTextDocument.
//
// Inside a run, '\t' is a tab and U+2028 a line break within the paragraph;
// there are no other control characters and no paragraph separators.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct RtfColor
{
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const RtfColor&) const = default;
};

struct RtfCharacterFormat
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int half_points = 0;               // 0: the default size
    std::string font;                  // empty: the document's default font
    std::optional<RtfColor> color;     // none: automatic
    std::optional<RtfColor> highlight; // none: no highlight
    bool operator==(const RtfCharacterFormat&) const = default;
};

enum class RtfAlignment {
    Left,
    Center,
    Right,
    Justify,
};

// Indents and spacing in twips (1/1440 inch).
struct RtfParagraphFormat
{
    RtfAlignment alignment = RtfAlignment::Left;
    int left_indent = 0;
    int right_indent = 0;
    int first_line_indent = 0;
    int space_before = 0;
    int space_after = 0;
    bool operator==(const RtfParagraphFormat&) const = default;
};

struct RtfRun
{
    std::string text;
    RtfCharacterFormat format;
    bool operator==(const RtfRun&) const = default;
};

struct RtfParagraph
{
    RtfParagraphFormat format;
    std::vector<RtfRun> runs;
    bool operator==(const RtfParagraph&) const = default;
};

struct RtfDocument
{
    std::string default_font; // the font of runs whose font is empty
    std::vector<RtfParagraph> paragraphs;

    // The text of the paragraphs joined by '\n'.
    std::string PlainText() const;
    bool operator==(const RtfDocument&) const = default;
};

// The ranges the reader keeps values in, shared with the writer so that what
// it writes reads back unchanged.
namespace rtf_limits {
inline constexpr int kMinHalfPoints = 2;    // 1 point
inline constexpr int kMaxHalfPoints = 3276; // 1638 points
inline constexpr int kMaxIndent = 31680;    // twips, either sign
inline constexpr std::size_t kMaxCharacters = 1'048'576;
inline constexpr std::size_t kMaxTableEntries = 1024;
inline constexpr std::size_t kMaxFontNameBytes = 128; // face names are at most 31 characters
inline constexpr int kMaxGroupDepth = 100;
// What a text may build: a QTextDocument's blocks and format ranges cost time
// and memory each, so a text with more paragraphs or character formats than
// any real one is shown with the rest of its text kept and its structure not.
inline constexpr std::size_t kMaxParagraphs = 65'536;
inline constexpr std::size_t kMaxRuns = 65'536;
} // namespace rtf_limits
