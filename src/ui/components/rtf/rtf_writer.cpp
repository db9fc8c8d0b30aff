/*
 * Turns paragraphs into RTF in one pass, collecting the fonts and colours they use on the way.
 * Writer appends each paragraph to a body buffer and replaces font names and colours with table
 * indexes; Document then writes the header and tables from what was collected and puts the body
 * after them. The body therefore has to be written before the tables are, although it follows them
 * in the result. WriteRtf runs a Writer over a whole document, while RtfWriter keeps one alive
 * between calls. Output does the escaping and remembers whether the next plain character needs a
 * space before it.
 */
#include "ui/components/rtf/rtf_writer.h"

#include "platform/vc_secure_memory.h"
#include "ui/components/rtf/rtf_characters.h"
#include "ui/components/rtf/windows_1252.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

using namespace rtf_limits;

// A font name as the reader keeps it: no control characters or ';', no
// leading or trailing spaces, at most kMaxFontNameBytes bytes.
std::string KeptFontName(std::string_view name)
{
    std::string kept;
    for (std::size_t at = 0; at < name.size();) {
        const char32_t code_point = KeptCharacter(NextUtf8(name, at));
        if (code_point == 0 || code_point == '\t' || code_point == ';' || code_point == kParagraphSeparator ||
            (code_point == ' ' && kept.empty()))
            continue;
        // Stops before a character that would not fit whole, so the cut never splits a UTF-8
        // sequence. Trailing spaces are trimmed after the cut, which may itself have left one at
        // the end.
        if (kept.size() + Utf8Length(code_point) > kMaxFontNameBytes)
            break;
        AppendUtf8(kept, code_point);
    }
    while (!kept.empty() && kept.back() == ' ')
        kept.pop_back();
    return kept;
}

// Uses the same filter as Output::Text, so a run that passes here writes at least one character
// and a run that fails would write none.
bool HasKeptText(std::string_view text)
{
    for (std::size_t at = 0; at < text.size();)
        if (KeptCharacter(NextUtf8(text, at)) != 0)
            return true;
    return false;
}

// The text written so far, and whether it ended with a control word, so
// that text after it needs a space first. Every body may hold another
// user's text: it is zeroed before a larger block takes it.
struct Output
{
    std::string text;
    bool delimit = false;

    // Room for at least `more` bytes, so that no append moves the text.
    void Reserve(std::size_t more)
    {
        // Growing by hand, not through the string's own reallocation, is what lets the old block
        // be zeroed before it is freed. With 90 of 100 bytes used and 30 more asked for, 120 are
        // needed and 200 reserved; the doubling keeps repeated growth cheap.
        if (text.capacity() - text.size() >= more)
            return;
        std::string grown;
        grown.reserve(std::max(2 * text.capacity(), text.size() + more));
        grown = text;
        Wipe();
        text.swap(grown);
    }

    void Wipe()
    {
        // Covers the whole capacity, not just the size, so that bytes left beyond the current end
        // are zeroed too.
        if (text.capacity() != 0)
            vc::platform::secure_zero(text.data(), text.capacity());
        text.clear();
    }

    void Word(std::string_view word, int value)
    {
        text += word;
        text += std::to_string(value);
        delimit = true;
    }

    void Word(std::string_view word)
    {
        text += word;
        delimit = true;
    }

    void Raw(char c)
    {
        // The space ends the control word and is not part of the text. Without it, "\fs24"
        // followed by the digit 5 would read as size 245, and "\b" followed by "a" as another
        // word.
        if (delimit)
            text += ' ';
        delimit = false;
        text += c;
    }

    // An escape starts with a backslash, which already ends a control word before it, so no space
    // is added.
    void Escaped(std::string_view escape)
    {
        text += escape;
        delimit = false;
    }

    void Unicode(char32_t unit)
    {
        const int value = unit > 0x7FFF ? static_cast<int>(unit) - 0x10000 : static_cast<int>(unit);
        text += "\\u";
        text += std::to_string(value);
        text += '?';
        delimit = false;
    }

    void Text(std::string_view run)
    {
        static constexpr char kHex[] = "0123456789abcdef";
        for (std::size_t at = 0; at < run.size();) {
            char32_t code_point = KeptCharacter(NextUtf8(run, at));
            if (code_point == kParagraphSeparator)
                code_point = kLineSeparator; // a run never ends its paragraph
            if (code_point == 0)
                continue;
            if (code_point == '\\' || code_point == '{' || code_point == '}') {
                const char escape[] = {'\\', static_cast<char>(code_point), '\0'};
                Escaped(escape);
            } else if (code_point >= 0x20 && code_point < 0x7F) {
                Raw(static_cast<char>(code_point));
            } else if (code_point == '\t') {
                Word("\\tab");
            } else if (code_point == kLineSeparator) {
                Word("\\line");
            } else if (const auto byte = EncodeWindows1252(code_point)) {
                const char escape[] = {'\\', '\'', kHex[*byte >> 4], kHex[*byte & 0xF], '\0'};
                Escaped(escape);
            } else if (code_point > 0xFFFF) {
                Unicode(0xD800 + ((code_point - 0x10000) >> 10));
                Unicode(0xDC00 + ((code_point - 0x10000) & 0x3FF));
            } else {
                Unicode(code_point);
            }
        }
    }
};

// The most a paragraph's RTF can take beside its text: its control words, and
// per run a format change.
constexpr std::size_t kParagraphWords = 64;
constexpr std::size_t kRunWords = 96;
// The most RTF one byte of text can become: a stray byte is U+FFFD, "\u-3?".
constexpr std::size_t kBytesPerTextByte = 5;

} // namespace

class RtfWriter::Writer
{
public:
    explicit Writer(std::string_view default_font)
    {
        fonts_.push_back(KeptFontName(default_font));
        font_index_.emplace(fonts_.front(), 0);
    }

    ~Writer() { body_.Wipe(); }

    void SetDefaultFont(std::string_view name)
    {
        // The body refers to fonts by index, so replacing the name in entry 0 is enough for text
        // already written. The old name leaves the index so that a later run naming it is no
        // longer taken for the default.
        font_index_.erase(fonts_.front());
        fonts_.front() = KeptFontName(name);
        font_index_.emplace(fonts_.front(), 0);
    }

    void Paragraph(const RtfParagraph& paragraph)
    {
        // An upper bound, counting even runs that are skipped below. Reserving it up front keeps
        // the appends that follow from reallocating the string, which would free a block that
        // still holds text.
        std::size_t bound = kParagraphWords;
        for (const RtfRun& run : paragraph.runs)
            bound += kRunWords + kBytesPerTextByte * run.text.size();
        body_.Reserve(bound);

        const RtfParagraphFormat& format = paragraph.format;
        body_.text += "\n";
        body_.Word("\\pard");
        switch (format.alignment) {
        case RtfAlignment::Left:
            break;
        case RtfAlignment::Center:
            body_.Word("\\qc");
            break;
        case RtfAlignment::Right:
            body_.Word("\\qr");
            break;
        case RtfAlignment::Justify:
            body_.Word("\\qj");
            break;
        }
        // Zero is left out because \pard has just reset the paragraph's values. The lower limit of
        // 0 for spacing turns negative space into none.
        const auto indent = [&](std::string_view word, int value, int low) {
            const int kept = std::clamp(value, low, kMaxIndent);
            if (kept != 0)
                body_.Word(word, kept);
        };
        indent("\\li", format.left_indent, -kMaxIndent);
        indent("\\ri", format.right_indent, -kMaxIndent);
        indent("\\fi", format.first_line_indent, -kMaxIndent);
        indent("\\sb", format.space_before, 0);
        indent("\\sa", format.space_after, 0);
        for (const RtfRun& run : paragraph.runs) {
            // Skipped before Written is called, since that call adds the run's font and colours to
            // the tables even if nothing is written in them.
            if (!HasKeptText(run.text))
                continue;
            const WrittenFormat written = Written(run.format);
            // current_ carries over from one paragraph to the next, as \pard resets paragraph
            // formatting but not character formatting.
            if (written != current_)
                FormatChange(written);
            body_.Text(run.text);
        }
        body_.Word("\\par");
    }

    // The tables of the fonts and colours the body uses, then the body.
    std::string Document() const
    {
        Output out;
        out.text = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
        for (std::size_t i = 0; i < fonts_.size(); ++i) {
            out.text += "{\\f" + std::to_string(i) + "\\fnil";
            out.delimit = true;
            out.Text(fonts_[i]);
            out.text += ";}";
        }
        // The lone ';' is the automatic entry 0, which puts colors_[0] at index 1.
        out.text += "}\n{\\colortbl ;";
        for (const RtfColor& color : colors_)
            out.text += "\\red" + std::to_string(color.red) + "\\green" + std::to_string(color.green) +
                        "\\blue" + std::to_string(color.blue) + ";";
        out.text += "}\n\\uc1";
        std::string document;
        document.reserve(out.text.size() + body_.text.size() + 2);
        document += out.text;
        document += body_.text;
        document += "}\n";
        return document;
    }

private:
    // A run's format as it reaches the RTF, after clamping and table lookup. Comparing these
    // values joins runs whose differences are not written, such as one with no font name and one
    // naming the default font.
    struct WrittenFormat
    {
        bool bold = false;
        bool italic = false;
        bool underline = false;
        bool strike = false;
        int half_points = 0;
        std::size_t font = 0;
        std::size_t color = 0;
        std::size_t highlight = 0;
        bool operator==(const WrittenFormat&) const = default;
    };

    std::size_t FontIndex(const std::string& name)
    {
        std::string kept = KeptFontName(name);
        if (kept.empty())
            return 0;
        if (const auto found = font_index_.find(kept); found != font_index_.end())
            return found->second;
        // A full table sends further new fonts to the default; names already in it are still found
        // above.
        if (fonts_.size() >= kMaxTableEntries)
            return 0;
        font_index_.emplace(kept, fonts_.size());
        fonts_.push_back(std::move(kept));
        return fonts_.size() - 1;
    }

    // Entry 0 of the table is "automatic", so colours start at 1.
    std::size_t ColorIndex(const std::optional<RtfColor>& color)
    {
        if (!color)
            return 0;
        // Packs the channels into one number: 255, 128, 0 becomes 0xFF8000.
        const std::uint32_t key =
            static_cast<std::uint32_t>(color->red) << 16 | color->green << 8 | color->blue;
        if (const auto found = color_index_.find(key); found != color_index_.end())
            return found->second;
        // The added 1 counts the automatic entry. Once the table is full, new colours fall back to
        // automatic.
        if (colors_.size() + 1 >= kMaxTableEntries)
            return 0;
        colors_.push_back(*color);
        // The size is taken after the push, so the first colour gets index 1.
        color_index_.emplace(key, colors_.size());
        return colors_.size();
    }

    WrittenFormat Written(const RtfCharacterFormat& format)
    {
        WrittenFormat written;
        written.bold = format.bold;
        written.italic = format.italic;
        written.underline = format.underline;
        written.strike = format.strike;
        if (format.half_points > 0)
            written.half_points = std::clamp(format.half_points, kMinHalfPoints, kMaxHalfPoints);
        written.font = format.font.empty() ? 0 : FontIndex(format.font);
        written.color = ColorIndex(format.color);
        written.highlight = ColorIndex(format.highlight);
        return written;
    }

    void FormatChange(const WrittenFormat& format)
    {
        // \plain clears the earlier character formatting, so only what is on has to follow and
        // nothing is ever switched off by name.
        body_.Word("\\plain");
        if (format.bold)
            body_.Word("\\b");
        if (format.italic)
            body_.Word("\\i");
        if (format.underline)
            body_.Word("\\ul");
        if (format.strike)
            body_.Word("\\strike");
        if (format.font != 0)
            body_.Word("\\f", static_cast<int>(format.font));
        if (format.half_points != 0)
            body_.Word("\\fs", format.half_points);
        if (format.color != 0)
            body_.Word("\\cf", static_cast<int>(format.color));
        if (format.highlight != 0)
            body_.Word("\\highlight", static_cast<int>(format.highlight));
        current_ = format;
    }

    Output body_;
    // Starts out as the default format, so text with no formatting at the top needs no \plain.
    WrittenFormat current_;
    std::vector<std::string> fonts_;
    std::unordered_map<std::string, std::size_t> font_index_;
    std::vector<RtfColor> colors_;
    std::unordered_map<std::uint32_t, std::size_t> color_index_;
};

RtfWriter::RtfWriter(std::string_view default_font) : writer_(std::make_unique<Writer>(default_font)) {}

// Defaulted here because unique_ptr needs the complete Writer type to destroy it.
RtfWriter::~RtfWriter() = default;

void RtfWriter::SetDefaultFont(std::string_view name)
{
    writer_->SetDefaultFont(name);
}

void RtfWriter::AddParagraph(const RtfParagraph& paragraph)
{
    writer_->Paragraph(paragraph);
}

std::string RtfWriter::Document() const
{
    return writer_->Document();
}

std::string WriteRtf(const RtfDocument& document)
{
    // The body first: it decides which fonts and colours the tables hold.
    RtfWriter::Writer writer(document.default_font);
    for (const RtfParagraph& paragraph : document.paragraphs)
        writer.Paragraph(paragraph);
    return writer.Document();
}
