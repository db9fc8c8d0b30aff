// The RTF reader: short texts to their plain text and the formats at chosen
// places, and hostile texts that must still give a document within the
// reader's limits.
#include "support/log_capture.h"
#include "ui/components/rtf/rtf_reader.h"
#include "ui/components/rtf/rtf_text_document.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace rtf_limits;

// The run that holds the probe text, or null.
const RtfRun* RunHolding(const RtfDocument& document, const std::string& probe)
{
    // The search runs in document order and the first run with the probe wins, so a probe must not
    // occur in an earlier run. It must also lie within one run: a text split by a format change is
    // not found. The result points into the document, which has to outlive it.
    for (const RtfParagraph& paragraph : document.paragraphs)
        for (const RtfRun& run : paragraph.runs)
            if (run.text.find(probe) != std::string::npos)
                return &run;
    return nullptr;
}

RtfCharacterFormat Bold()
{
    RtfCharacterFormat format;
    format.bold = true;
    return format;
}

// Rows fill these fields by position and may stop after plain. An empty probe skips the check of a
// run's format, and an absent first_paragraph skips the check of the paragraph, so a new field
// belongs at the end with a default that means "not checked".
struct KnownAnswer
{
    const char* name;
    std::string rtf;
    std::string plain;
    std::string probe = {};                                 // a text whose run's format is checked
    RtfCharacterFormat format = {};                         // the format that run must have
    // Optional because the default format can itself be the expected answer: pard_resets wants
    // RtfParagraphFormat{}, which has to differ from a row that expects nothing.
    std::optional<RtfParagraphFormat> first_paragraph = {}; // the first paragraph's format
};

const RtfColor kRed{255, 0, 0};
const RtfColor kBlue{0, 0, 255};

std::vector<KnownAnswer> KnownAnswers()
{
    RtfCharacterFormat all_on;
    all_on.bold = all_on.italic = all_on.underline = all_on.strike = true;
    // The format of x in the "tables" row, after \f1\fs30\cf1\highlight2. The colour table starts
    // with an empty entry 0, so red is entry 1 and blue entry 2. Sizes stay in half points, 30 for
    // 15 points.
    RtfCharacterFormat table_format;
    table_format.font = "Times New Roman";
    table_format.half_points = 30;
    table_format.color = kRed;
    table_format.highlight = kBlue;
    RtfCharacterFormat pair_in_font_name;
    pair_in_font_name.font = "\U0001F600 Sans";
    // \fs0 and \fs99999 are moved to the nearer end of the size range, not ignored, so these two
    // rows expect the limits themselves.
    RtfCharacterFormat clamped_small;
    clamped_small.half_points = kMinHalfPoints;
    RtfCharacterFormat clamped_large;
    clamped_large.half_points = kMaxHalfPoints;
    return {
        {"bold_run", R"({\rtf1 plain {\b bold} after})", "plain bold after", "bold", Bold()},
        {"text_after_group_drops_bold", R"({\rtf1 {\b bold} after})", "bold after", "after", {}},
        {"switches_off_with_zero",
         R"({\rtf1\b\i\ul\strike on\b0\i0\ulnone\strike0 off})",
         "onoff",
         "off",
         {}},
        {"switches_on", R"({\rtf1\b\i\ul\strike on\b0\i0\ulnone\strike0 off})", "onoff", "on", all_on},
        {"plain_resets", R"({\rtf1\b\fs40 a\plain b})", "ab", "b", {}},
        {"hex_escape_in_1252", R"({\rtf1\ansi\ansicpg1252 caf\'e9 \'80})", "caf\u00e9 \u20ac"},
        {"other_code_page_gives_question_mark", R"({\rtf1\ansi\ansicpg1251 \'e9\'41})", "?A"},
        {"unicode_with_fallback", R"({\rtf1 \u8364?5})", "\u20ac5"},
        {"uc0_has_no_fallback", R"({\rtf1\uc0\u8364 5})", "\u20ac5"},
        {"uc2_skips_two", R"({\rtf1\uc2\u8364 xyz\u8364\'80\'80z})", "\u20acz\u20acz"},
        {"negative_unicode", R"({\rtf1\u-3971?})", "\uf07d"},
        {"surrogate_pair_joined", R"({\rtf1\u-10179?\u-8704?})", "\U0001F600"},
        {"lone_surrogate_replaced", R"({\rtf1\u-10179?x})", "\ufffdx"},
        {"field_shows_result", R"({\rtf1{\field{\*\fldinst HYPERLINK "http://x"}{\fldrslt link}}})", "link"},
        {"field_instruction_without_star", R"({\rtf1{\field{\fldinst PAGE}{\fldrslt 7}}})", "7"},
        {"skipped_destinations",
         R"({\rtf1{\*\generator G;}{\info{\title T}}{\stylesheet{\s0 N;}}{\pict 0a0b}{\object o}{\header h}{\footer f}x})",
         "x"},
        {"bin_data_is_skipped", "{\\rtf1 a{\\pict\\bin3 }{}}b}", "ab"},
        {"unknown_words_ignored", R"({\rtf1\foo\bar12 x\zzz-5 y})", "xy"},
        {"par_against_line", R"({\rtf1 a\line b\par c})", "a\u2028b\nc"},
        {"tab", R"({\rtf1 a\tab b})", "a\tb"},
        {"trailing_par_ends_the_paragraph", R"({\rtf1 a\par})", "a"},
        {"empty_paragraphs_kept", R"({\rtf1 a\par\par b})", "a\n\nb"},
        {"symbols", R"({\rtf1 a\\b\{c\}d\~e\-f\_g})", "a\\b{c}d\u00a0e\u00adf\u2011g"},
        {"line_ends_in_source_ignored", "{\\rtf1 a\r\nb}", "ab"},
        {"backslash_newline_is_par", "{\\rtf1 a\\\nb}", "a\nb"},
        {"tables",
         R"({\rtf1\deff0{\fonttbl{\f0\fnil Arial;}{\f1\froman{\*\panose 0}Times New Roman;}})"
         R"({\colortbl ;\red255\green0\blue0;\red0\green0\blue255;}\f1\fs30\cf1\highlight2 x\f0 y})",
         "xy", "x", table_format},
        {"surrogate_pair_in_font_name", R"({\rtf1{\fonttbl{\f1 \u-10179?\u-8704? Sans;}}\f1 x})", "x", "x",
         pair_in_font_name},
        {"default_font_is_empty_font", R"({\rtf1\deff1{\fonttbl{\f0 A;}{\f1 B;}}\f1 x})", "x", "x", {}},
        {"unknown_colour_is_automatic", R"({\rtf1{\colortbl ;\red1\green2\blue3;}\cf7 x})", "x", "x", {}},
        {"size_clamped_low", R"({\rtf1\fs0 x})", "x", "x", clamped_small},
        {"size_clamped_high", R"({\rtf1\fs99999 x})", "x", "x", clamped_large},
        {"paragraph_format",
         R"({\rtf1\pard\qc\li720\ri-360\fi-240\sb120\sa60 x\par})",
         "x",
         "",
         {},
         RtfParagraphFormat{RtfAlignment::Center, 720, -360, -240, 120, 60}},
        {"paragraph_format_clamped",
         R"({\rtf1\pard\qj\li99999\ri-99999\sb-5 x})",
         "x",
         "",
         {},
         RtfParagraphFormat{RtfAlignment::Justify, kMaxIndent, -kMaxIndent, 0, 0, 0}},
        {"pard_resets", R"({\rtf1\qr\li100\pard x})", "x", "", {}, RtfParagraphFormat{}},
        {"plain_text_lines", "hello\r\nworld\rand\nmore\n", "hello\nworld\nand\nmore\n"},
        {"plain_text_not_utf8_is_1252", "caf\xe9", "caf\u00e9"},
        {"plain_text_utf8", "caf\u00e9 \\b{", "caf\u00e9 \\b{"},
    };
}

class RtfKnownAnswer : public testing::TestWithParam<KnownAnswer>
{
};

TEST_P(RtfKnownAnswer, GivesThePlainTextAndFormats)
{
    const KnownAnswer& answer = GetParam();
    // Kept in a local for the whole test, because the run found below points into its document.
    const RtfReadResult result = ReadRtf(answer.rtf);
    EXPECT_EQ(result.document.PlainText(), answer.plain);
    EXPECT_FALSE(result.truncated);
    if (!answer.probe.empty()) {
        const RtfRun* run = RunHolding(result.document, answer.probe);
        // ASSERT rather than EXPECT: it leaves the test here, before a null run is dereferenced.
        ASSERT_NE(run, nullptr) << answer.probe;
        EXPECT_EQ(run->format, answer.format);
    }
    if (answer.first_paragraph) {
        // Calling front() on an empty vector is undefined, so an empty document has to end the
        // test first.
        ASSERT_FALSE(result.document.paragraphs.empty());
        EXPECT_EQ(result.document.paragraphs.front().format, *answer.first_paragraph);
    }
}

// The row's name becomes part of the test's name, so it must be unique in the table and made of
// ASCII letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, RtfKnownAnswer, testing::ValuesIn(KnownAnswers()),
                         [](const testing::TestParamInfo<KnownAnswer>& info) { return info.param.name; });

// A bullet list's hanging indent: the tab after the bullet ends at the left
// indent, so the first line's text starts where its wrapped lines do.
TEST(RtfReader, TheTabAfterABulletEndsAtTheHangingIndent)
{
    // \'95 is the bullet in code page 1252. The left indent is 360 twips and the first line starts
    // 240 to the left of it, at 120, so the tab has to cover what remains up to 360 after the
    // bullet. The long words make the paragraph wrap.
    const std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard\\li360\\fi-240 \\'95\\tab " +
                            std::string(60, 'w') + " " + std::string(60, 'w') + " " + std::string(60, 'w') +
                            "\\par}";
    QTextDocument document;
    ReadRtfIntoDocument(rtf, document);
    // Without a text width the paragraph would stay on one line, and there would be no wrapped
    // line to compare with.
    document.setTextWidth(300);
    const QTextBlock block = document.firstBlock();
    // The layout belongs to the document and has no lines until the document's layout has worked
    // on the block, which the blockBoundingRect call below brings about.
    QTextLayout* layout = block.layout();
    ASSERT_NE(layout, nullptr);
    document.documentLayout()->blockBoundingRect(block); // lays the block out
    ASSERT_GE(layout->lineCount(), 2);
    // The bullet and the tab come first, so this is position 2, the place right after the tab.
    const int text_start = static_cast<int>(block.text().indexOf(QLatin1Char('w')));
    // cursorToX and x() both measure in the coordinates of the block's layout, so the two values
    // can be compared directly.
    const double first_line_text_x = layout->lineAt(0).cursorToX(text_start);
    EXPECT_NEAR(first_line_text_x, layout->lineAt(1).x(), 1.0);
}

TEST(RtfReader, DefaultFontNamesTheDocumentFont)
{
    // \deff1 comes before the font table, so the number can be turned into a name only once the
    // table has been read. The space in "B ;" must not become part of the name.
    const RtfReadResult result = ReadRtf(R"({\rtf1\deff1{\fonttbl{\f0 A;}{\f1 B ;}}\f0 x\f1 y})");
    EXPECT_EQ(result.document.default_font, "B");
    EXPECT_EQ(RunHolding(result.document, "x")->format.font, "A");
    // Font 1 is the document's default, so the run stores an empty name instead of repeating "B";
    // font 0 differs and keeps its own.
    EXPECT_EQ(RunHolding(result.document, "y")->format.font, "");
}

// Hostile texts: the reader returns a document within its limits.
struct Hostile
{
    const char* name;
    std::string rtf;
    // Only the start is compared, since some of these texts come out hundreds of thousands of
    // characters long.
    std::string plain_prefix; // what the plain text starts with
    // Groups opened deeper than kMaxGroupDepth. Their content is still read, but they get no level
    // of their own.
    std::size_t flattened_groups = 0;
    std::size_t dropped_colors = 0;
    std::size_t dropped_fonts = 0;
    bool truncated = false;
    bool merges_paragraphs = false; // breaks beyond kMaxParagraphs become line breaks
    bool merges_runs = false;       // format changes beyond kMaxRuns are ignored
    // Shows that merging paragraphs or runs loses structure and not text.
    std::size_t letters = 0;        // when not 0: the ASCII letters the text keeps
};

std::string Repeated(const std::string& piece, std::size_t count)
{
    std::string text;
    text.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

// NumberedFonts(2) gives {\fonttbl{\f0 F0;}{\f1 F1;}}, so the number of entries over the limit is
// known exactly.
std::string NumberedFonts(std::size_t count)
{
    std::string table = "{\\fonttbl";
    for (std::size_t i = 0; i < count; ++i)
        table += "{\\f" + std::to_string(i) + " F" + std::to_string(i) + ";}";
    return table + "}";
}

std::vector<Hostile> HostileTexts()
{
    // The length is given because the literal holds a zero byte, at which the constructor without
    // a length would stop. Both the raw zero and \'00 must vanish from the text, leaving abc.
    const std::string nul_text("{\\rtf1 a\0b\\'00c}", 16);
    return {
        {"unclosed_groups", "{\\rtf1 {{{a", "a"},
        {"extra_closing_braces", "{\\rtf1 a}}}} b", "a"},
        {"closing_before_opening", "{\\rtf1 a}{\\b b}", "a"},
        {"deep_nesting_read_flat", "{\\rtf1" + std::string(100'000, '{') + "\\b x", "x",
         100'001 - static_cast<std::size_t>(kMaxGroupDepth)},
        {"deep_nesting_closed", "{\\rtf1" + std::string(200, '{') + "x" + std::string(200, '}') + "y}", "xy",
         201 - static_cast<std::size_t>(kMaxGroupDepth)},
        {"unicode_minus_one", "{\\rtf1\\u-1?}", "\ufffd"},
        {"unicode_huge", "{\\rtf1\\u99999999999?x}", "\ufffdx"},
        {"unicode_most_negative", "{\\rtf1\\u-99999999999?x}", "\ufffdx"},
        {"bad_hex_escape", "{\\rtf1 a\\'zz}", "azz"},
        {"short_hex_escape_at_end", "{\\rtf1 a\\'4", "a"},
        {"bin_beyond_the_end", "{\\rtf1 a\\bin2147483647 bbbb}", "a"},
        {"bin_negative", "{\\rtf1 a\\bin-5 b}", "ab"},
        {"control_word_cut_at_end", "{\\rtf1 a\\strike", "a"},
        {"backslash_at_end", "{\\rtf1 a\\", "a"},
        {"long_control_word", "{\\rtf1 a\\" + std::string(100'000, 'b') + "1 c}", "ac"},
        {"long_number", "{\\rtf1\\fs" + std::string(100'000, '9') + " c}", "c"},
        {"nul_bytes", nul_text, "abc"},
        {"huge_uc_skips_to_group_end", "{\\rtf1{\\uc2147483647\\u65 xyz}b}", "Ab"},
        {"colour_table_of_5000",
         "{\\rtf1{\\colortbl" + Repeated("\\red1\\green2\\blue3;", 5000) + "}\\cf4999 x}", "x", 0,
         5000 - kMaxTableEntries},
        {"font_table_of_2000", "{\\rtf1" + NumberedFonts(2000) + "\\f7 x}", "x", 0, 0,
         2000 - kMaxTableEntries},
        {"two_mebibytes_of_text", "{\\rtf1 " + std::string(2 << 20, 'a') + "}", "aaaa", 0, 0, 0, true},
        {"two_mebibytes_of_paragraphs",
         "{\\rtf1 " + Repeated("\\par ", 1 << 19) + Repeated("b", 1 << 20) + "}", "\n\n", 0, 0, 0, true,
         true},
        {"two_mebibytes_of_plain_text", std::string(2 << 20, '\n'), "\n\n", 0, 0, 0, true, true},
        // Structure beyond what any real text has: all of the text, little of the structure.
        {"many_paragraphs", "{\\rtf1 " + Repeated("p\\par ", 300'000) + "}", "p\np\n", 0, 0, 0, false, true,
         false, 300'000},
        {"many_plain_lines", Repeated("line\n", 200'000), "line\nline\n", 0, 0, 0, false, true, false,
         800'000},
        {"many_format_changes", "{\\rtf1 " + Repeated("\\b a\\b0 a", 300'000) + "}", "aa", 0, 0, 0, false,
         false, true, 600'000},
        {"many_format_groups", "{\\rtf1 " + Repeated("{\\i a}{\\ul a}", 300'000) + "}", "aa", 0, 0, 0, false,
         false, true, 600'000},
        {"many_formatted_paragraphs", "{\\rtf1 " + Repeated("{\\b a}a\\par ", 200'000) + "}", "aa\naa", 0, 0,
         0, false, true, true, 400'000},
        {"deep_groups_of_paragraphs",
         "{\\rtf1" + Repeated("{\\b p\\par ", 100'000) + std::string(100'000, '}') + "}", "p\np",
         100'001 - static_cast<std::size_t>(kMaxGroupDepth), 0, 0, false, true, false, 100'000},
    };
}

class RtfHostile : public testing::TestWithParam<Hostile>
{
};

TEST_P(RtfHostile, GivesADocumentWithinTheLimits)
{
    const Hostile& hostile = GetParam();
    // Must exist before ReadRtf runs, or the reader's messages would not be captured.
    vc::test::LogCapture log;
    const RtfReadResult result = ReadRtf(hostile.rtf);
    // Dropping text and reading structure flat are each worth a line.
    std::vector<std::string> expected_log;
    // The lines are compared in order: runs, paragraphs, then dropped text. The limits are spelled
    // out as numbers, so a change to one of these constants needs a change here as well. Rows that
    // just flatten groups or drop table entries expect an empty log.
    if (hostile.merges_runs)
        expected_log.push_back("ReadRtf: format changes beyond 65536 runs ignored");
    if (hostile.merges_paragraphs)
        expected_log.push_back("ReadRtf: paragraphs beyond 65536 read as line breaks");
    if (hostile.truncated)
        expected_log.push_back("ReadRtf: text beyond 1048576 characters dropped");
    // Checked before the second read further down, whose messages could otherwise be added to the
    // list.
    EXPECT_EQ(log.messages(), expected_log);
    const std::string plain = result.document.PlainText();
    EXPECT_EQ(plain.substr(0, hostile.plain_prefix.size()), hostile.plain_prefix);
    EXPECT_EQ(result.flattened_groups, hostile.flattened_groups);
    EXPECT_EQ(result.dropped_colors, hostile.dropped_colors);
    EXPECT_EQ(result.dropped_fonts, hostile.dropped_fonts);
    EXPECT_EQ(result.truncated, hostile.truncated);
    // The table records only whether merging happens, so the exact count is left open.
    EXPECT_EQ(result.merged_paragraphs > 0, hostile.merges_paragraphs);
    EXPECT_EQ(result.merged_runs > 0, hostile.merges_runs);
    // Partial() must agree with the six kinds of loss together: true as soon as one occurred,
    // false when none did.
    EXPECT_EQ(result.Partial(), hostile.truncated || hostile.merges_paragraphs || hostile.merges_runs ||
                                    hostile.flattened_groups > 0 || hostile.dropped_colors > 0 ||
                                    hostile.dropped_fonts > 0);
    // PlainText gives UTF-8, in which the bytes of a non-ASCII character lie outside a to z. The
    // line breaks that replace surplus paragraphs therefore do not disturb the count.
    if (hostile.letters != 0) {
        EXPECT_EQ(static_cast<std::size_t>(
                      std::count_if(plain.begin(), plain.end(), [](char c) { return c >= 'a' && c <= 'z'; })),
                  hostile.letters);
    }

    // What is built stays within the bounds: paragraphs, runs of changed
    // format (and the first of each paragraph), characters.
    EXPECT_LE(result.document.paragraphs.size(), kMaxParagraphs);
    std::size_t runs = 0;
    for (const RtfParagraph& paragraph : result.document.paragraphs)
        runs += paragraph.runs.size();
    // A paragraph's first run needs no format change and does not count against kMaxRuns, so one
    // more run per paragraph is allowed.
    EXPECT_LE(runs, kMaxRuns + result.document.paragraphs.size());

    // The text document holds at most the cap, counting one mark per paragraph.
    QTextDocument document;
    ReadRtfIntoDocument(hostile.rtf, document);
    EXPECT_LE(static_cast<std::size_t>(document.characterCount()), kMaxCharacters);
    EXPECT_LE(static_cast<std::size_t>(document.blockCount()), kMaxParagraphs);
    // A truncated text must also fill the document up to the cap or one character short of it, so
    // a reader that drops far too much fails here.
    if (hostile.truncated) {
        EXPECT_GE(static_cast<std::size_t>(document.characterCount()), kMaxCharacters - 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RtfHostile, testing::ValuesIn(HostileTexts()),
                         [](const testing::TestParamInfo<Hostile>& info) { return info.param.name; });

} // namespace
