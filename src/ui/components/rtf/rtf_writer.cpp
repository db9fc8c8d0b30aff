#include "ui/components/rtf/rtf_writer.h"

#include "ui/components/rtf/rtf_characters.h"
#include "ui/components/rtf/windows_1252.h"

#include <algorithm>
#include <cstdint>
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
        if (kept.size() + Utf8Length(code_point) > kMaxFontNameBytes)
            break;
        AppendUtf8(kept, code_point);
    }
    while (!kept.empty() && kept.back() == ' ')
        kept.pop_back();
    return kept;
}

bool HasKeptText(std::string_view text)
{
    for (std::size_t at = 0; at < text.size();)
        if (KeptCharacter(NextUtf8(text, at)) != 0)
            return true;
    return false;
}

class Writer
{
public:
    explicit Writer(const RtfDocument& document) : document_(document)
    {
        fonts_.push_back(KeptFontName(document.default_font));
        font_index_.emplace(fonts_.front(), 0);
    }

    std::string Write()
    {
        // The body first: it decides which fonts and colours the tables hold.
        for (const RtfParagraph& paragraph : document_.paragraphs)
            Paragraph(paragraph);
        std::string body = std::move(out_);

        out_ = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
        for (std::size_t i = 0; i < fonts_.size(); ++i) {
            out_ += "{\\f" + std::to_string(i) + "\\fnil";
            delimit_ = true;
            Text(fonts_[i]);
            out_ += ";}";
        }
        out_ += "}\n{\\colortbl ;";
        for (const RtfColor& color : colors_)
            out_ += "\\red" + std::to_string(color.red) + "\\green" + std::to_string(color.green) + "\\blue" +
                    std::to_string(color.blue) + ";";
        out_ += "}\n\\uc1";
        out_ += body;
        out_ += "}\n";
        return std::move(out_);
    }

private:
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
        const std::uint32_t key =
            static_cast<std::uint32_t>(color->red) << 16 | color->green << 8 | color->blue;
        if (const auto found = color_index_.find(key); found != color_index_.end())
            return found->second;
        if (colors_.size() + 1 >= kMaxTableEntries)
            return 0;
        colors_.push_back(*color);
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

    void Word(std::string_view word, int value)
    {
        out_ += word;
        out_ += std::to_string(value);
        delimit_ = true;
    }

    void Word(std::string_view word)
    {
        out_ += word;
        delimit_ = true;
    }

    void Paragraph(const RtfParagraph& paragraph)
    {
        const RtfParagraphFormat& format = paragraph.format;
        out_ += "\n";
        Word("\\pard");
        switch (format.alignment) {
        case RtfAlignment::Left:
            break;
        case RtfAlignment::Center:
            Word("\\qc");
            break;
        case RtfAlignment::Right:
            Word("\\qr");
            break;
        case RtfAlignment::Justify:
            Word("\\qj");
            break;
        }
        const auto indent = [&](std::string_view word, int value, int low) {
            const int kept = std::clamp(value, low, kMaxIndent);
            if (kept != 0)
                Word(word, kept);
        };
        indent("\\li", format.left_indent, -kMaxIndent);
        indent("\\ri", format.right_indent, -kMaxIndent);
        indent("\\fi", format.first_line_indent, -kMaxIndent);
        indent("\\sb", format.space_before, 0);
        indent("\\sa", format.space_after, 0);
        for (const RtfRun& run : paragraph.runs) {
            if (!HasKeptText(run.text))
                continue;
            const WrittenFormat written = Written(run.format);
            if (written != current_)
                FormatChange(written);
            Text(run.text);
        }
        Word("\\par");
    }

    void FormatChange(const WrittenFormat& format)
    {
        Word("\\plain");
        if (format.bold)
            Word("\\b");
        if (format.italic)
            Word("\\i");
        if (format.underline)
            Word("\\ul");
        if (format.strike)
            Word("\\strike");
        if (format.font != 0)
            Word("\\f", static_cast<int>(format.font));
        if (format.half_points != 0)
            Word("\\fs", format.half_points);
        if (format.color != 0)
            Word("\\cf", static_cast<int>(format.color));
        if (format.highlight != 0)
            Word("\\highlight", static_cast<int>(format.highlight));
        current_ = format;
    }

    void Raw(char c)
    {
        if (delimit_)
            out_ += ' ';
        delimit_ = false;
        out_ += c;
    }

    void Escaped(std::string_view escape)
    {
        out_ += escape;
        delimit_ = false;
    }

    void Unicode(char32_t unit)
    {
        const int value = unit > 0x7FFF ? static_cast<int>(unit) - 0x10000 : static_cast<int>(unit);
        out_ += "\\u";
        out_ += std::to_string(value);
        out_ += '?';
        delimit_ = false;
    }

    void Text(std::string_view text)
    {
        static constexpr char kHex[] = "0123456789abcdef";
        for (std::size_t at = 0; at < text.size();) {
            char32_t code_point = KeptCharacter(NextUtf8(text, at));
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

    const RtfDocument& document_;
    std::string out_;
    bool delimit_ = false; // the last thing written was a control word, so text needs a space first
    WrittenFormat current_;
    std::vector<std::string> fonts_;
    std::unordered_map<std::string, std::size_t> font_index_;
    std::vector<RtfColor> colors_;
    std::unordered_map<std::uint32_t, std::size_t> color_index_;
};

} // namespace

std::string WriteRtf(const RtfDocument& document)
{
    return Writer(document).Write();
}
