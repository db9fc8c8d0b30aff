/*
 * Turns bytes into an RtfDocument, after a look at the first five decides between RTF and plain
 * text. In RTF, braces push and pop group states, control words change the state on top, and text
 * gathers in a pending buffer until a format change, group border or paragraph break resolves its
 * format and puts it in a run. Decoded characters first have surrogate halves joined, then go to
 * the body, the font table or the colour table as the current group says. The character cap and
 * the close of the outermost group set one stop flag that ends the read loops.
 */
#include "ui/components/rtf/rtf_reader.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "platform/vc_secure_memory.h"
#include "ui/components/rtf/rtf_characters.h"
#include "ui/components/rtf/windows_1252.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using namespace rtf_limits;

// Where the current group's characters go. A group copies it from its parent, and control words do
// nothing under Skip, so all that is nested in a skipped group stays skipped until that group
// closes.
enum class Destination : std::uint8_t {
    Text,
    FontTable,
    ColorTable,
    Skip,
};

enum class Word : std::uint8_t {
    Unknown,
    Par,
    Line,
    Tab,
    Pard,
    Plain,
    Bold,
    Italic,
    Underline,
    UnderlineNone,
    Strike,
    FontSize,
    Font,
    DefaultFont,
    Color,
    Highlight,
    AlignLeft,
    AlignCenter,
    AlignRight,
    AlignJustify,
    LeftIndent,
    RightIndent,
    FirstLineIndent,
    SpaceBefore,
    SpaceAfter,
    Unicode,
    UnicodeSkip,
    Binary,
    CodePage,
    FontTable,
    ColorTable,
    Red,
    Green,
    Blue,
    SkippedDestination,
};

// Matching is case-sensitive, so "PAR" is Unknown. The string_view keys point at literals, which
// outlive the map.
Word LookUp(std::string_view name)
{
    static const std::unordered_map<std::string_view, Word> words = {
        {"par", Word::Par},
        {"line", Word::Line},
        {"tab", Word::Tab},
        {"pard", Word::Pard},
        {"plain", Word::Plain},
        {"b", Word::Bold},
        {"i", Word::Italic},
        {"ul", Word::Underline},
        {"ulnone", Word::UnderlineNone},
        {"strike", Word::Strike},
        {"fs", Word::FontSize},
        {"f", Word::Font},
        {"deff", Word::DefaultFont},
        {"cf", Word::Color},
        {"highlight", Word::Highlight},
        {"ql", Word::AlignLeft},
        {"qc", Word::AlignCenter},
        {"qr", Word::AlignRight},
        {"qj", Word::AlignJustify},
        {"li", Word::LeftIndent},
        {"ri", Word::RightIndent},
        {"fi", Word::FirstLineIndent},
        {"sb", Word::SpaceBefore},
        {"sa", Word::SpaceAfter},
        {"u", Word::Unicode},
        {"uc", Word::UnicodeSkip},
        {"bin", Word::Binary},
        {"ansicpg", Word::CodePage},
        {"fonttbl", Word::FontTable},
        {"colortbl", Word::ColorTable},
        {"red", Word::Red},
        {"green", Word::Green},
        {"blue", Word::Blue},
        // Destinations whose text is never shown. A field shows its result,
        // so only its instruction is skipped.
        {"stylesheet", Word::SkippedDestination},
        {"info", Word::SkippedDestination},
        {"pict", Word::SkippedDestination},
        {"object", Word::SkippedDestination},
        {"header", Word::SkippedDestination},
        {"headerl", Word::SkippedDestination},
        {"headerr", Word::SkippedDestination},
        {"headerf", Word::SkippedDestination},
        {"footer", Word::SkippedDestination},
        {"footerl", Word::SkippedDestination},
        {"footerr", Word::SkippedDestination},
        {"footerf", Word::SkippedDestination},
        {"fldinst", Word::SkippedDestination},
    };
    const auto found = words.find(name);
    return found == words.end() ? Word::Unknown : found->second;
}

// A longer name is still consumed whole, but counts as Unknown without being looked up.
constexpr std::size_t kMaxWordLetters = 32;

// Fonts and colours stay table numbers here; ResolvedFormat turns them into names and values when
// text is flushed.
struct CharacterState
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int half_points = 0;
    int font = -1; // -1: the default font
    int color = 0;
    int highlight = 0;
};

// What '{' saves and '}' restores. The code page, the default font and the tables are fields of
// Reader instead, so a change to them outlasts the group it was read in.
struct GroupState
{
    CharacterState characters;
    RtfParagraphFormat paragraph;
    Destination destination = Destination::Text;
    int unicode_skip = 1;
};

// Compares ASCII ranges, so the locale plays no part and a negative char from a byte above 0x7F is
// simply not a letter.
bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

int HexValue(char c)
{
    if (IsDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The text read is often another user's: when a text outgrows its block, the
// old block is zeroed before it goes.
void RoomForText(std::string& text, std::size_t more)
{
    if (text.capacity() - text.size() >= more)
        return;
    std::string grown;
    // At least doubling keeps many small appends linear overall: a full block of 100 bytes grows
    // to 200 when 1 more is needed, and to 250 when 150 more are.
    grown.reserve(std::max(2 * text.capacity(), text.size() + more));
    grown.append(text);
    // The copy must be complete before the old block is zeroed. The swap then leaves the zeroed
    // block in grown, which frees it on return.
    vc::platform::secure_zero(text.data(), text.capacity());
    text.swap(grown);
}

// Holds the state of one reading. Text waits in pending_ under a single character format, so code
// that changes that format or pops its group must call FlushText first, or the waiting text would
// take on the new format.
class Reader
{
public:
    Reader(std::string_view bytes, const RtfReadLimits& limits) : input_(bytes), limits_(limits)
    {
        // One state lies beneath every group, so State() is valid with no group open; plain text
        // is read in it from start to end.
        stack_.emplace_back();
    }
    // Clearing pending_ between runs leaves old text in its block, so the whole capacity is wiped
    // rather than the current size.
    ~Reader() { vc::platform::secure_zero(pending_.data(), pending_.capacity()); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    RtfReadResult ReadRtf()
    {
        // Each turn consumes at least one byte, which bounds the loop by the length of the input.
        while (at_ < input_.size() && !stopped_) {
            const char c = input_[at_++];
            switch (c) {
            case '{':
                OpenGroup();
                break;
            case '}':
                CloseGroup();
                break;
            case '\\':
                ControlSequence();
                break;
            case '\r':
            case '\n':
                // A bare line break carries no text and uses up no fallback unit.
                break;
            default:
                TextByte(static_cast<std::uint8_t>(c));
                break;
            }
        }
        FlushText();
        // Groups still open here mean that the input ended early or the cap stopped the reading,
        // so CloseGroup had no chance to save the paragraph format.
        if (depth_ > 0)
            paragraph_.format = State().paragraph;
        // Text that ends in \par leaves no run open and so adds no empty paragraph: "a\par b" and
        // "a\par b\par" both give two.
        if (!paragraph_.runs.empty())
            result_.document.paragraphs.push_back(std::move(paragraph_));
        // Looked up last, because \deff can stand before the font table that names its font.
        const auto default_font = fonts_.find(default_font_);
        if (default_font != fonts_.end())
            result_.document.default_font = default_font->second;
        return std::move(result_);
    }

    RtfReadResult ReadPlainText()
    {
        plain_ = true;
        bool valid = true;
        // A single bad sequence makes the whole input Windows-1252, so the two encodings are never
        // mixed. This has to be known before the first character is taken.
        for (std::size_t at = 0; at < input_.size() && valid;)
            NextUtf8(input_, at, &valid);
        for (std::size_t at = 0; at < input_.size() && !stopped_;) {
            const char32_t code_point =
                valid ? NextUtf8(input_, at) : DecodeWindows1252(static_cast<std::uint8_t>(input_[at++]));
            if (code_point == '\r' || code_point == '\n') {
                // A "\r\n" pair is one break, so "a\r\nb" gives two paragraphs, not three.
                if (code_point == '\r' && at < input_.size() && input_[at] == '\n')
                    ++at;
                ParagraphBreak();
            } else {
                AppendCharacter(code_point);
            }
        }
        FlushText();
        // Pushed even when empty: "a\n" gives "a" and an empty paragraph, and empty input gives
        // one empty paragraph.
        result_.document.paragraphs.push_back(std::move(paragraph_));
        return std::move(result_);
    }

private:
    GroupState& State() { return stack_.back(); }

    void OpenGroup()
    {
        FlushText();
        // A fallback does not reach past a brace, so what is left of the count lapses here and in
        // CloseGroup.
        pending_skip_ = 0;
        ++depth_;
        // Groups up to 100 deep get a copy of their parent's state. Deeper ones share the state at
        // the limit, so what they change stays in force after their '}'. depth_ goes on counting
        // them to keep the braces paired: closing group 101 pops nothing, closing group 100 does.
        if (depth_ <= static_cast<std::size_t>(kMaxGroupDepth))
            stack_.push_back(stack_.back());
        else
            ++result_.flattened_groups;
    }

    void CloseGroup()
    {
        // Must come before the pop, since ResolvedFormat reads the state on top of the stack.
        FlushText();
        pending_skip_ = 0;
        if (depth_ <= static_cast<std::size_t>(kMaxGroupDepth) && stack_.size() > 1) {
            // An entry such as {\f1 Sans} may lack its ';'. After a ';' the name is already empty,
            // so nothing is committed twice.
            if (State().destination == Destination::FontTable && !font_name_.empty())
                CommitFont();
            if (depth_ == 1)
                paragraph_.format = State().paragraph; // the last paragraph needs no \par

            stack_.pop_back();
        }
        if (depth_ > 0 && --depth_ == 0)
            stopped_ = true; // the document's own group has closed; what follows is not part of it
    }

    // Takes one unit of a \uN fallback, which is skipped rather than read.
    bool SkipFallback()
    {
        // Callers ask this before they act on a text byte, a symbol or a control word; each of
        // these counts as one unit.
        if (pending_skip_ == 0)
            return false;
        --pending_skip_;
        return true;
    }

    void ControlSequence()
    {
        if (at_ >= input_.size())
            return;
        const char first = input_[at_];
        if (!IsLetter(first)) {
            ++at_;
            ControlSymbol(first);
            return;
        }
        const std::size_t start = at_;
        while (at_ < input_.size() && IsLetter(input_[at_]))
            ++at_;
        const std::string_view name = input_.substr(start, at_ - start);
        bool negative = false;
        // A '-' is a sign only before a digit. Otherwise it stays in the input and is read as
        // text, as in "\b-x".
        if (at_ + 1 < input_.size() && input_[at_] == '-' && IsDigit(input_[at_ + 1])) {
            negative = true;
            ++at_;
        }
        bool has_number = false;
        std::int64_t value = 0;
        while (at_ < input_.size() && IsDigit(input_[at_])) {
            has_number = true;
            // Digits stop adding up once the value passes the 32-bit maximum, so it stays below
            // 21,474,836,480 and cannot overflow 64 bits. "99999999999" becomes 9,999,999,999 here
            // and 2,147,483,647 after the clamp; the digits left over are still consumed.
            if (value <= std::numeric_limits<std::int32_t>::max())
                value = value * 10 + (input_[at_] - '0');
            ++at_;
        }
        if (negative)
            value = -value;
        value = std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                         std::numeric_limits<std::int32_t>::max());
        // One space ends the control word and belongs to it; a second one is text.
        if (at_ < input_.size() && input_[at_] == ' ')
            ++at_;
        const Word word = name.size() <= kMaxWordLetters ? LookUp(name) : Word::Unknown;
        ControlWord(word, has_number, static_cast<int>(value));
    }

    void ControlSymbol(char symbol)
    {
        if (symbol == '\'') {
            const int high = at_ < input_.size() ? HexValue(input_[at_]) : -1;
            const int low = at_ + 1 < input_.size() ? HexValue(input_[at_ + 1]) : -1;
            if (high < 0 || low < 0)
                return; // not an escape; what follows is read as it stands
            // The digits are consumed before the fallback test, because the whole escape is one
            // unit. "\'e9" gives 14 and 9, joined to 0xE9.
            at_ += 2;
            if (!SkipFallback())
                Character(DecodeByte(static_cast<std::uint8_t>(high << 4 | low)));
            return;
        }
        if (SkipFallback())
            return;
        switch (symbol) {
        case '\\':
        case '{':
        case '}':
            Character(static_cast<unsigned char>(symbol));
            break;
        case '~':
            Character(0x00A0);
            break;
        case '-':
            Character(0x00AD);
            break;
        case '_':
            Character(0x2011);
            break;
        case '*':
            // Hides the rest of the group, including the destination word that usually follows
            // "\*".
            FlushText();
            State().destination = Destination::Skip;
            break;
        case '\r':
        case '\n':
            // A backslash before a line end acts as \par, but not inside a table or a skipped
            // group. With "\r\n" the '\n' is then passed over by ReadRtf, so the pair makes one
            // break.
            if (State().destination == Destination::Text)
                ParagraphBreak();
            break;
        default:
            break;
        }
    }

    void ControlWord(Word word, bool has_number, int value)
    {
        // Tested ahead of the fallback and Skip checks, which return early and would leave the
        // data to be parsed.
        if (word == Word::Binary) {
            // The data is skipped wherever it stands, so bytes such as '}' in
            // it never count as structure.
            SkipFallback();
            // Cut to the bytes that remain, so at_ cannot pass the end of the input.
            if (has_number && value > 0)
                at_ += std::min<std::size_t>(static_cast<std::size_t>(value), input_.size() - at_);
            return;
        }
        if (SkipFallback())
            return;
        GroupState& state = State();
        if (state.destination == Destination::Skip)
            return;
        switch (word) {
        case Word::FontTable:
            FlushText();
            state.destination = Destination::FontTable;
            return;
        case Word::ColorTable:
            FlushText();
            state.destination = Destination::ColorTable;
            return;
        case Word::SkippedDestination:
            FlushText();
            state.destination = Destination::Skip;
            return;
        case Word::DefaultFont:
            default_font_ = has_number ? value : 0;
            return;
        case Word::CodePage:
            code_page_1252_ = !has_number || value == 1252 || value == 0;
            return;
        case Word::UnicodeSkip:
            state.unicode_skip = has_number ? std::clamp(value, 0, 0xFFFF) : 1;
            return;
        case Word::Unicode:
            if (has_number)
                UnicodeCharacter(value);
            return;
        default:
            break;
        }
        // Inside a table the words for body text have no effect: \f names the entry being defined
        // rather than the font of text, and \par makes no paragraph.
        if (state.destination == Destination::FontTable) {
            if (word == Word::Font)
                font_number_ = has_number ? value : 0;
            return;
        }
        if (state.destination == Destination::ColorTable) {
            const int component = std::clamp(has_number ? value : 0, 0, 255);
            if (word == Word::Red)
                color_.red = static_cast<std::uint8_t>(component);
            else if (word == Word::Green)
                color_.green = static_cast<std::uint8_t>(component);
            else if (word == Word::Blue)
                color_.blue = static_cast<std::uint8_t>(component);
            else
                return;
            // Marks the entry as a real colour: \red0\green0\blue0; is black, while a bare ';' is
            // the automatic colour.
            color_set_ = true;
            return;
        }
        TextControlWord(word, has_number, value);
    }

    void TextControlWord(Word word, bool has_number, int value)
    {
        // \b and \b1 switch on, \b0 switches off.
        const bool on = !has_number || value != 0;
        const int number = has_number ? value : 0;
        RtfParagraphFormat& paragraph = State().paragraph;
        switch (word) {
        case Word::Par:
            ParagraphBreak();
            return;
        case Word::Line:
            Character(kLineSeparator);
            return;
        case Word::Tab:
            Character('\t');
            return;
        // Paragraph properties need no flush: they are taken from the state when the paragraph
        // ends, so a \qc in the middle centres all of it if its group is still open by then.
        case Word::Pard:
            paragraph = RtfParagraphFormat{};
            return;
        case Word::AlignLeft:
            paragraph.alignment = RtfAlignment::Left;
            return;
        case Word::AlignCenter:
            paragraph.alignment = RtfAlignment::Center;
            return;
        case Word::AlignRight:
            paragraph.alignment = RtfAlignment::Right;
            return;
        case Word::AlignJustify:
            paragraph.alignment = RtfAlignment::Justify;
            return;
        case Word::LeftIndent:
            paragraph.left_indent = std::clamp(number, -kMaxIndent, kMaxIndent);
            return;
        case Word::RightIndent:
            paragraph.right_indent = std::clamp(number, -kMaxIndent, kMaxIndent);
            return;
        case Word::FirstLineIndent:
            paragraph.first_line_indent = std::clamp(number, -kMaxIndent, kMaxIndent);
            return;
        case Word::SpaceBefore:
            paragraph.space_before = std::clamp(number, 0, kMaxIndent);
            return;
        case Word::SpaceAfter:
            paragraph.space_after = std::clamp(number, 0, kMaxIndent);
            return;
        default:
            break;
        }
        // The rest change the character format: the text read so far keeps
        // the format it was read with.
        FlushText();
        CharacterState& characters = State().characters;
        switch (word) {
        case Word::Plain:
            characters = CharacterState{};
            break;
        case Word::Bold:
            characters.bold = on;
            break;
        case Word::Italic:
            characters.italic = on;
            break;
        case Word::Underline:
            characters.underline = on;
            break;
        case Word::UnderlineNone:
            characters.underline = false;
            break;
        case Word::Strike:
            characters.strike = on;
            break;
        case Word::FontSize:
            // \fs24 is 12 points. A bare \fs returns to the default size, while \fs0 is raised to
            // the minimum of 2.
            characters.half_points = has_number ? std::clamp(value, kMinHalfPoints, kMaxHalfPoints) : 0;
            break;
        case Word::Font:
            characters.font = number;
            break;
        case Word::Color:
            characters.color = number;
            break;
        case Word::Highlight:
            characters.highlight = number;
            break;
        // An unknown word gets here after the flush, yet splits no run: FlushText joins the next
        // text to the last run when their formats match.
        default:
            break;
        }
    }

    void UnicodeCharacter(int value)
    {
        std::int64_t code = value;
        // RTF writes N as a signed 16-bit number, so -10179 stands for 55357 (0xD83D). A value
        // below -65536 is still negative after the shift and gives U+FFFD.
        if (code < 0)
            code += 65536;
        Character(code < 0 ? kReplacementCharacter : static_cast<char32_t>(code));
        pending_skip_ = State().unicode_skip;
    }

    char32_t DecodeByte(std::uint8_t byte) const
    {
        if (byte < 0x80 || code_page_1252_)
            return DecodeWindows1252(byte);
        return '?';
    }

    void TextByte(std::uint8_t byte)
    {
        if (SkipFallback())
            return;
        // The common case first: plain ASCII text in the body.
        if (byte >= 0x20 && byte < 0x7F && high_surrogate_ == 0 && State().destination == Destination::Text) {
            // Nothing needs converting or filtering: these bytes are their own UTF-8 and
            // KeptCharacter would keep them all. A waiting surrogate half rules this path out,
            // since Character has to settle it first.
            if (Reserve(1)) {
                RoomForText(pending_, 1);
                pending_ += static_cast<char>(byte);
            }
            return;
        }
        Character(DecodeByte(byte));
    }

    // One character of text, whichever destination it belongs to. The halves
    // of a pair read by \uN are joined first; a half on its own is U+FFFD.
    void Character(char32_t code_point)
    {
        if (high_surrogate_ != 0) {
            const char32_t high = high_surrogate_;
            high_surrogate_ = 0;
            // For example, 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            if (code_point >= 0xDC00 && code_point <= 0xDFFF)
                code_point = 0x10000 + ((high - 0xD800) << 10) + (code_point - 0xDC00);
            else
                Dispatch(kReplacementCharacter);
        } else if (code_point >= 0xD800 && code_point <= 0xDBFF) {
            // Held back until the next character shows whether it completes the pair.
            high_surrogate_ = code_point;
            return;
        }
        Dispatch(code_point);
    }

    // Table text does not count against the character cap, as Reserve is called for the body
    // alone.
    void Dispatch(char32_t code_point)
    {
        switch (State().destination) {
        case Destination::Text:
            AppendCharacter(code_point);
            break;
        case Destination::FontTable:
            if (code_point == ';') {
                CommitFont();
            } else if (const char32_t kept = KeptCharacter(code_point);
                       kept > 0x20 || (kept == ' ' && !font_name_.empty())) {
                // A character that does not fit whole is left out, so a name cannot end inside a
                // UTF-8 sequence. Leading spaces are refused by the condition above; CommitFont
                // trims trailing ones.
                if (kept != kParagraphSeparator && font_name_.size() + Utf8Length(kept) <= kMaxFontNameBytes)
                    AppendUtf8(font_name_, kept);
            }
            break;
        case Destination::ColorTable:
            if (code_point == ';')
                CommitColor();
            break;
        case Destination::Skip:
            break;
        }
    }

    // Room for characters of text, keeping one for the mark that ends their
    // paragraph; the first refusal ends the reading.
    bool Reserve(std::size_t units)
    {
        // With 1,048,574 taken, one more unit fits and leaves room for the mark. A character
        // beyond U+FFFF counts as two, as in UTF-16, and would be refused.
        if (characters_ + units + 1 > kMaxCharacters) {
            Truncate();
            return false;
        }
        characters_ += units;
        return true;
    }

    void Truncate()
    {
        if (!result_.truncated)
            LogMessageFormat("ReadRtf: text beyond %zu characters dropped", kMaxCharacters);
        result_.truncated = true;
        stopped_ = true;
    }

    // A character of the body's text.
    void AppendCharacter(char32_t code_point)
    {
        // Keeps U+2029 out of the runs. ParagraphBreak calls back with U+FFFD or U+2028, never
        // with this character, so the two functions cannot recurse without end.
        if (code_point == kParagraphSeparator) {
            ParagraphBreak();
            return;
        }
        const char32_t kept = KeptCharacter(code_point);
        if (kept == 0 || !Reserve(kept > 0xFFFF ? 2 : 1))
            return;
        // Four bytes is the longest sequence AppendUtf8 writes. Making room first keeps the append
        // from reallocating, which would free the old block without zeroing it.
        RoomForText(pending_, 4);
        AppendUtf8(pending_, kept);
    }

    void ParagraphBreak()
    {
        FlushText();
        // A half still waiting belongs to this paragraph, so it is settled here and cannot join a
        // character of the next one.
        if (high_surrogate_ != 0) {
            high_surrogate_ = 0;
            AppendCharacter(kReplacementCharacter);
            FlushText();
        }
        // The U+FFFD just added may have hit the cap.
        if (stopped_)
            return;
        // The paragraph that is still open counts too.
        if (result_.document.paragraphs.size() + 1 >= limits_.paragraphs) {
            // With a limit of 3, two breaks store paragraphs and the third lands here; the open
            // paragraph becomes the third when the reading ends.
            if (result_.merged_paragraphs++ == 0)
                LogMessageFormat("ReadRtf: paragraphs beyond %zu read as line breaks", limits_.paragraphs);
            AppendCharacter(kLineSeparator);
            return;
        }
        // Plain text always ends with a paragraph, even an empty one, so a
        // break there keeps room for the next paragraph's mark too.
        if (characters_ + (plain_ ? 2 : 1) > kMaxCharacters) {
            Truncate();
            return;
        }
        // The mark counts as a character, like the '\n' that PlainText puts between paragraphs.
        ++characters_;
        paragraph_.format = State().paragraph;
        result_.document.paragraphs.push_back(std::move(paragraph_));
        // A moved-from paragraph has no dependable content, so a fresh one takes its place.
        paragraph_ = RtfParagraph{};
    }

    // Uses the tables as read so far. A number they do not hold leaves the font or colour unset
    // instead of failing.
    RtfCharacterFormat ResolvedFormat() const
    {
        const CharacterState& state = stack_.back().characters;
        RtfCharacterFormat format;
        format.bold = state.bold;
        format.italic = state.italic;
        format.underline = state.underline;
        format.strike = state.strike;
        format.half_points = state.half_points;
        const int number = state.font < 0 ? default_font_ : state.font;
        // The font stays empty when it equals the default by number or by name. With \deff0 and
        // both \f0 and \f1 named Sans, text in \f1 can share a run with text in \f0.
        if (number != default_font_) {
            const auto font = fonts_.find(number);
            const auto default_font = fonts_.find(default_font_);
            if (font != fonts_.end() &&
                (default_font == fonts_.end() || default_font->second != font->second))
                format.font = font->second;
        }
        // Number 0 is looked up like the others, so text without \cf takes the table's first
        // entry, which is automatic when written as a bare ';'.
        if (state.color >= 0 && static_cast<std::size_t>(state.color) < colors_.size())
            format.color = colors_[state.color];
        if (state.highlight >= 0 && static_cast<std::size_t>(state.highlight) < colors_.size())
            format.highlight = colors_[state.highlight];
        return format;
    }

    void FlushText()
    {
        if (pending_.empty())
            return;
        RtfCharacterFormat format = ResolvedFormat();
        if (!paragraph_.runs.empty() && paragraph_.runs.back().format == format) {
            RoomForText(paragraph_.runs.back().text, pending_.size());
            paragraph_.runs.back().text += pending_;
        } else if (!paragraph_.runs.empty() && runs_ >= limits_.runs) {
            // A paragraph without runs has none to join, so its first run is built even past the
            // limit.
            if (result_.merged_runs++ == 0)
                LogMessageFormat("ReadRtf: format changes beyond %zu runs ignored", limits_.runs);
            RoomForText(paragraph_.runs.back().text, pending_.size());
            paragraph_.runs.back().text += pending_;
        } else {
            // Copied, not moved, so pending_ keeps its block for reuse and for the destructor to
            // wipe.
            paragraph_.runs.push_back(RtfRun{pending_, std::move(format)});
            ++runs_;
        }
        pending_.clear();
    }

    void CommitFont()
    {
        while (!font_name_.empty() && font_name_.back() == ' ')
            font_name_.pop_back();
        // The first entry for a number wins, as try_emplace leaves an existing name alone. Once
        // the table is full, a repeated number counts as dropped too.
        if (fonts_.size() < kMaxTableEntries)
            fonts_.try_emplace(font_number_, font_name_);
        else
            ++result_.dropped_fonts;
        font_name_.clear();
    }

    // An entry's position is the number \cf and \highlight use, so one without a colour must be
    // stored as well: ";\red255;" makes entry 0 automatic and entry 1 red.
    void CommitColor()
    {
        if (colors_.size() < kMaxTableEntries)
            colors_.push_back(color_set_ ? std::optional<RtfColor>(color_) : std::nullopt);
        else
            ++result_.dropped_colors;
        // Reset so that a component missing from the next entry is 0, not a leftover from this
        // one.
        color_ = RtfColor{};
        color_set_ = false;
    }

    // A view, so the caller's bytes must outlive the reader.
    std::string_view input_;
    RtfReadLimits limits_;
    std::size_t at_ = 0;
    bool stopped_ = false;
    bool plain_ = false;
    std::vector<GroupState> stack_; // the state outside every group, then one per open group up to the limit
    std::size_t depth_ = 0;         // open groups, counting those read flat
    RtfReadResult result_;

    std::unordered_map<int, std::string> fonts_;
    int default_font_ = 0;
    // The entry being defined; its name gathers in font_name_ until ';' or '}'.
    int font_number_ = 0;
    std::string font_name_;
    std::vector<std::optional<RtfColor>> colors_;
    RtfColor color_;
    bool color_set_ = false;
    bool code_page_1252_ = true;

    int pending_skip_ = 0;        // \uN fallback units still to skip
    char32_t high_surrogate_ = 0; // the first half of a pair read by \uN
    std::string pending_;         // text read in the current character format
    RtfParagraph paragraph_;
    std::size_t characters_ = 0; // text and paragraph marks taken so far
    std::size_t runs_ = 0;       // runs built so far
};

} // namespace

RtfReadResult ReadRtf(std::string_view bytes, const RtfReadLimits& limits)
{
    Reader reader(bytes, limits);
    // The match is at the very first byte, so even a space before the '{' makes the input plain
    // text. substr shortens to what is there, so input under five bytes is plain text too.
    if (bytes.substr(0, 5) == "{\\rtf")
        return reader.ReadRtf();
    return reader.ReadPlainText();
}
