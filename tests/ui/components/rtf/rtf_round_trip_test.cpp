// The RTF writer: a document using every supported format is written, read
// and written again to the same bytes and the same text, through the text
// document and through the plain model; the bytes are 7-bit and escaped.
#include "ui/components/rtf/rtf_reader.h"
#include "ui/components/rtf/rtf_text_document.h"
#include "ui/components/rtf/rtf_writer.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// A text document with every paragraph and character format the RTF keeps,
// and text that needs each kind of escape.
void FillWithEveryFormat(QTextDocument& document)
{
    // A new document already has one empty block, which the first setBlockFormat changes in place.
    // With the four insertBlock calls the document ends up with five blocks, numbered 0 to 4.
    QTextCursor cursor(&document);
    // Margins and indents are in the document's own units, and one unit is written as 15 twips:
    // the centred block's 48, 24, -16, 8 and 4 become \li720, \ri360, \fi-240, \sb120 and \sa60.
    const auto block = [](Qt::Alignment alignment, double left, double right, double indent, double top,
                          double bottom) {
        QTextBlockFormat format;
        format.setAlignment(alignment);
        format.setLeftMargin(left);
        format.setRightMargin(right);
        format.setTextIndent(indent);
        format.setTopMargin(top);
        format.setBottomMargin(bottom);
        return format;
    };
    cursor.setBlockFormat(block(Qt::AlignLeft, 0, 0, 0, 0, 0));
    cursor.insertText("plain ");
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText("bold ", bold);
    QTextCharFormat italic;
    italic.setFontItalic(true);
    cursor.insertText("italic ", italic);
    // Underline and strike-out share one run, so the two must survive together.
    QTextCharFormat underline;
    underline.setFontUnderline(true);
    underline.setFontStrikeOut(true);
    cursor.insertText("underline strike", underline);

    cursor.insertBlock(block(Qt::AlignHCenter, 48, 24, -16, 8, 4));
    QTextCharFormat sized;
    // 15.5 points are 31 half points, a size that would be lost if it were rounded to whole
    // points.
    sized.setFontPointSize(15.5);
    sized.setFontFamilies({"Courier New"});
    cursor.insertText("sized font ", sized);
    QTextCharFormat coloured;
    coloured.setForeground(QColor(200, 10, 20));
    coloured.setBackground(QColor(255, 255, 0));
    // The name needs escapes of its own inside the font table: \'f4 for the accented letter, and a
    // backslash before each brace so that it does not open or close a group.
    coloured.setFontFamilies({"Fant\u00f4me {Sans}"});
    cursor.insertText("coloured", coloured);

    cursor.insertBlock(block(Qt::AlignRight, 0, 0, 0, 0, 0));
    cursor.insertText(QString::fromUtf8("caf\u00e9 \u20ac \u4e2d \U0001F600 \\{}\ttab"), QTextCharFormat());
    // A line separator stays within the block, unlike a newline, which would start a new one; it
    // is written as \line.
    cursor.insertText(QString(QChar::LineSeparator) + "next line");

    // Left empty by the insertBlock that follows, to show that a paragraph without text keeps its
    // place and its alignment.
    cursor.insertBlock(block(Qt::AlignJustify, 0, 0, 0, 0, 0));
    cursor.insertBlock(block(Qt::AlignLeft, 0, 0, 0, 0, 0));
    cursor.insertText("after an empty paragraph");
}

TEST(RtfRoundTrip, TextDocumentWritesReadsAndWritesTheSameBytes)
{
    QTextDocument original;
    FillWithEveryFormat(original);
    const std::string first = WriteRtfFromDocument(original);

    QTextDocument read;
    const RtfReadResult result = ReadRtfIntoDocument(first, read);
    EXPECT_FALSE(result.truncated);
    const std::string second = WriteRtfFromDocument(read);
    EXPECT_EQ(first, second);
    // Raw text keeps U+2028 apart from the paragraph separator. toPlainText turns both into
    // newlines and would hide a mix-up of the two.
    EXPECT_EQ(read.toRawText(), original.toRawText());
    EXPECT_EQ(read.blockCount(), original.blockCount());
    EXPECT_EQ(WriteRtfFromDocument(original), first); // deterministic
}

TEST(RtfRoundTrip, FormatsArriveInTheTextDocument)
{
    QTextDocument original;
    FillWithEveryFormat(original);
    QTextDocument read;
    ReadRtfIntoDocument(WriteRtfFromDocument(original), read);

    // find selects the first match, and charFormat describes the character before the cursor, here
    // the last one of the match. Each searched word therefore has to occur first in the run it is
    // meant to test.
    const auto format_at = [&](const QString& text) {
        QTextCursor cursor = read.find(text);
        // EXPECT, because the fatal ASSERT macros cannot be used in a function that returns a
        // value.
        EXPECT_FALSE(cursor.isNull()) << text.toStdString();
        return cursor.charFormat();
    };
    EXPECT_EQ(format_at("bold").fontWeight(), QFont::Bold);
    EXPECT_TRUE(format_at("italic").fontItalic());
    EXPECT_TRUE(format_at("underline").fontUnderline());
    EXPECT_TRUE(format_at("strike").fontStrikeOut());
    // The neighbouring run is bold, so this shows that its weight does not spread to the text
    // before it.
    EXPECT_FALSE(format_at("plain").fontWeight() == QFont::Bold);
    EXPECT_DOUBLE_EQ(format_at("sized").fontPointSize(), 15.5);
    EXPECT_EQ(format_at("sized").fontFamilies().toStringList(), QStringList{"Courier New"});
    EXPECT_EQ(format_at("coloured").fontFamilies().toStringList(), QStringList{"Fant\u00f4me {Sans}"});
    EXPECT_EQ(format_at("coloured").foreground().color(), QColor(200, 10, 20));
    EXPECT_EQ(format_at("coloured").background().color(), QColor(255, 255, 0));

    const QTextBlockFormat centred = read.findBlockByNumber(1).blockFormat();
    // The mask removes the vertical flags, which may share the value with the horizontal
    // alignment.
    EXPECT_EQ(centred.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // These lengths are whole numbers of twips, so they come back without rounding.
    EXPECT_DOUBLE_EQ(centred.leftMargin(), 48);
    EXPECT_DOUBLE_EQ(centred.rightMargin(), 24);
    EXPECT_DOUBLE_EQ(centred.textIndent(), -16);
    EXPECT_DOUBLE_EQ(centred.topMargin(), 8);
    EXPECT_DOUBLE_EQ(centred.bottomMargin(), 4);
    EXPECT_EQ(read.findBlockByNumber(2).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(read.findBlockByNumber(3).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignJustify);
}

TEST(RtfRoundTrip, OutputIsSevenBitWithEscapes)
{
    QTextDocument original;
    FillWithEveryFormat(original);
    const std::string rtf = WriteRtfFromDocument(original);
    EXPECT_TRUE(std::all_of(rtf.begin(), rtf.end(), [](char c) { return (c & 0x80) == 0; }));
    // rfind with position 0 can match only at the very start, which makes this a test of the
    // prefix.
    EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil", 0), 0u);
    // The numbers follow from the text: U+4E2D is 20013, and U+1F600 is the pair 0xD83D 0xDE00,
    // written as signed values, 55357 - 65536 = -10179 and 56832 - 65536 = -8704. The font is \f2
    // because the default font and Courier New come before it.
    for (const char* piece :
         {"caf\\'e9 \\'80 \\u20013? \\u-10179?\\u-8704? \\\\\\{\\}\\tab tab\\line next line",
          "{\\f2\\fnil Fant\\'f4me \\{Sans\\};}", "\\red200\\green10\\blue20;",
          "\\pard\\qc\\li720\\ri360\\fi-240\\sb120\\sa60"})
        EXPECT_NE(rtf.find(piece), std::string::npos) << piece << "\n" << rtf;
}

// Texts from elsewhere settle after one pass through a text document: what it
// writes reads back and writes to the same bytes.
TEST(RtfRoundTrip, ForeignTextsSettleThroughATextDocument)
{
    // The sources include two font numbers with one name, sizes and an indent out of range, and
    // plain text.
    for (const char* rtf : {
             R"({\rtf1\ansi\deff0{\fonttbl{\f0\fnil\fcharset0 Tahoma;}{\f1\fswiss Arial;}})"
             R"({\colortbl ;\red255\green0\blue0;}\viewkind4\uc1\pard\qc\b\f0\fs40 WARNING!\b0\par)"
             R"(\pard\li360\fi-360\f1\fs20\cf1\highlight1 Keep \ul this\ulnone{\i  safe}.\par})",
             R"({\rtf1\deff3{\fonttbl{\f3 Same;}{\f4 Same;}}\f4 x\f3 y\u-10179?\u-8704?\par\par\qr z})",
             R"({\rtf1\fs1\fs99999\li-99999 tiny\par\fs0 zero})",
             "plain\ntext\r\nwith a tab\tand caf\xc3\xa9\n",
         }) {
        QTextDocument first;
        ReadRtfIntoDocument(rtf, first);
        const std::string written = WriteRtfFromDocument(first);
        QTextDocument second;
        ReadRtfIntoDocument(written, second);
        // The comparison is with the first written text and not with the source, since the first
        // pass may renumber fonts, clamp values or turn plain text into RTF.
        EXPECT_EQ(WriteRtfFromDocument(second), written) << rtf;
        EXPECT_EQ(second.toRawText(), first.toRawText()) << rtf;
    }
}

TEST(RtfRoundTrip, ModelComesBackEqual)
{
    RtfDocument document;
    document.default_font = "Arial";
    RtfCharacterFormat every;
    every.bold = every.italic = every.underline = every.strike = true;
    every.half_points = 21;
    every.font = "Georgia";
    every.color = RtfColor{1, 2, 3};
    every.highlight = RtfColor{4, 5, 6};
    RtfCharacterFormat sized;
    sized.half_points = 48;
    // The numbers all differ, so two swapped fields would show. The second run needs a tab, a line
    // break, two characters of code page 1252 and one surrogate pair.
    document.paragraphs.push_back({RtfParagraphFormat{RtfAlignment::Right, -100, 200, 300, 400, 500},
                                   {{"every format", every}, {"\t\u2028\u00e9\u0153\U00010348", {}}}});
    // A paragraph without runs must come back without runs, not with an empty one.
    document.paragraphs.push_back({});
    document.paragraphs.push_back({RtfParagraphFormat{}, {{"big", sized}, {"{}\\", every}}});

    const std::string written = WriteRtf(document);
    const RtfReadResult read = ReadRtf(written);
    EXPECT_EQ(read.document, document);
    EXPECT_EQ(WriteRtf(read.document), written);
}

TEST(RtfRoundTrip, KnownOutput)
{
    RtfDocument document;
    RtfCharacterFormat bold;
    bold.bold = true;
    // The run "1" starts with a digit: without the space after \plain, the reader would take it as
    // that control word's number and the text would lose it.
    document.paragraphs.push_back({RtfParagraphFormat{}, {{"a ", {}}, {"b", bold}, {"1", {}}}});
    // With no default font name, entry 0 of the font table has an empty name, and the colour table
    // holds just its automatic entry. \plain appears where a run's format differs from the one
    // before, not at the start of the paragraph.
    EXPECT_EQ(WriteRtf(document), "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil;}}\n"
                                  "{\\colortbl ;}\n\\uc1\n\\pard a \\plain\\b b\\plain 1\\par}\n");
}

} // namespace
