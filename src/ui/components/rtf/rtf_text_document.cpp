/*
 * Moves rich text between a QTextDocument and the Qt-free RtfDocument, and joins those conversions
 * to ReadRtf and WriteRtf so that bytes go straight in or out. Going in, a paragraph becomes a
 * text block and its runs become inserted text; going out, the blocks and their fragments are
 * walked in order and rebuilt as paragraphs and runs. The format helpers work in pairs, one per
 * direction, so a field handled in one needs its counterpart in the other. Unset sizes and colours
 * stay unset both ways instead of turning into explicit values.
 */
#include "ui/components/rtf/rtf_text_document.h"

#include "ui/components/rtf/rtf_writer.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QStringList>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

namespace {

constexpr double kTwipsPerPixel = 15.0;

QColor ToQColor(const RtfColor& color)
{
    return QColor(color.red, color.green, color.blue);
}

// Going through rgb() converts a colour held in another model, such as HSV, to red, green and blue
// first. Alpha is not carried over.
RtfColor FromQColor(const QColor& color)
{
    const QRgb rgb = color.rgb();
    return RtfColor{static_cast<std::uint8_t>(qRed(rgb)), static_cast<std::uint8_t>(qGreen(rgb)),
                    static_cast<std::uint8_t>(qBlue(rgb))};
}

// The divisions are done in doubles, so part pixels survive. A left indent of 720 with a first
// line indent of -360 gives a margin of 48, a text indent of -24 and a tab stop at 24.
QTextBlockFormat ToBlockFormat(const RtfParagraphFormat& format)
{
    QTextBlockFormat block;
    switch (format.alignment) {
    case RtfAlignment::Left:
        block.setAlignment(Qt::AlignLeft);
        break;
    case RtfAlignment::Center:
        block.setAlignment(Qt::AlignHCenter);
        break;
    case RtfAlignment::Right:
        block.setAlignment(Qt::AlignRight);
        break;
    case RtfAlignment::Justify:
        block.setAlignment(Qt::AlignJustify);
        break;
    }
    block.setLeftMargin(format.left_indent / kTwipsPerPixel);
    block.setRightMargin(format.right_indent / kTwipsPerPixel);
    block.setTextIndent(format.first_line_indent / kTwipsPerPixel);
    // A hanging indent (a bullet or number before the text): as in word
    // processors, the first tab ends at the left indent, where the wrapped
    // lines start, rather than at the next default stop. Qt measures tab
    // stops from where the first line starts, the hanging part before it.
    if (format.first_line_indent < 0 && format.left_indent > 0)
        block.setTabPositions(
            {QTextOption::Tab(-format.first_line_indent / kTwipsPerPixel, QTextOption::LeftTab)});
    block.setTopMargin(format.space_before / kTwipsPerPixel);
    block.setBottomMargin(format.space_after / kTwipsPerPixel);
    return block;
}

int ToTwips(double pixels)
{
    // Rounds to the nearest twip: 24.5 pixels are 367.5 twips and give 368. The range test is
    // written negated so that NaN fails it too; casting NaN or a value beyond int would be
    // undefined behaviour, so these become 0.
    const double twips = std::round(pixels * kTwipsPerPixel);
    if (!(twips > -1e9 && twips < 1e9))
        return 0;
    return static_cast<int>(twips);
}

RtfParagraphFormat FromBlockFormat(const QTextBlockFormat& block)
{
    RtfParagraphFormat format;
    // The mask drops the vertical alignment bits. Anything but centre, justify or right keeps the
    // alignment a new RtfParagraphFormat starts with.
    const Qt::Alignment horizontal = block.alignment() & Qt::AlignHorizontal_Mask;
    if (horizontal & Qt::AlignHCenter)
        format.alignment = RtfAlignment::Center;
    else if (horizontal & Qt::AlignJustify)
        format.alignment = RtfAlignment::Justify;
    else if (horizontal & Qt::AlignRight)
        format.alignment = RtfAlignment::Right;
    format.left_indent = ToTwips(block.leftMargin());
    format.right_indent = ToTwips(block.rightMargin());
    format.first_line_indent = ToTwips(block.textIndent());
    format.space_before = ToTwips(block.topMargin());
    format.space_after = ToTwips(block.bottomMargin());
    return format;
}

// Sets a property only where the RTF has a value, since FromCharFormat uses hasProperty to tell a
// chosen size or colour from an inherited one.
QTextCharFormat ToCharFormat(const RtfCharacterFormat& format, const std::string& default_font)
{
    QTextCharFormat characters;
    if (format.bold)
        characters.setFontWeight(QFont::Bold);
    if (format.italic)
        characters.setFontItalic(true);
    if (format.underline)
        characters.setFontUnderline(true);
    if (format.strike)
        characters.setFontStrikeOut(true);
    if (format.half_points > 0)
        characters.setFontPointSize(format.half_points / 2.0);
    const std::string& font = format.font.empty() ? default_font : format.font;
    if (!font.empty())
        characters.setFontFamilies(QStringList{QString::fromStdString(font)});
    if (format.color)
        characters.setForeground(ToQColor(*format.color));
    if (format.highlight)
        characters.setBackground(ToQColor(*format.highlight));
    return characters;
}

// The first name of the family list wins, then the single family property. An empty result means
// that the text names no font of its own.
std::string FontOf(const QTextCharFormat& characters)
{
    const QVariant families = characters.fontFamilies();
    if (families.isValid()) {
        const QStringList list = families.toStringList();
        if (!list.isEmpty())
            return list.front().toStdString();
    }
    if (characters.hasProperty(QTextFormat::FontFamily))
        return characters.stringProperty(QTextFormat::FontFamily).toStdString();
    return {};
}

RtfCharacterFormat FromCharFormat(const QTextCharFormat& characters)
{
    RtfCharacterFormat format;
    // RTF bold is on or off, so weights from DemiBold up count as bold and Medium does not.
    format.bold = characters.fontWeight() >= QFont::DemiBold;
    format.italic = characters.fontItalic();
    format.underline = characters.fontUnderline();
    format.strike = characters.fontStrikeOut();
    if (characters.hasProperty(QTextFormat::FontPointSize)) {
        // Rounds to whole half-points: 10.3 points are 20.6 and give 21, which is 10.5 points.
        // Sizes outside the range leave half_points as it was.
        const double half_points = std::round(characters.fontPointSize() * 2);
        if (half_points >= 1 && half_points < 1e6)
            format.half_points = static_cast<int>(half_points);
    }
    format.font = FontOf(characters);
    // Both tests matter: a brush that is absent or has no style still reports black as its colour,
    // which would otherwise be written as a chosen colour.
    if (characters.hasProperty(QTextFormat::ForegroundBrush) &&
        characters.foreground().style() != Qt::NoBrush)
        format.color = FromQColor(characters.foreground().color());
    if (characters.hasProperty(QTextFormat::BackgroundBrush) &&
        characters.background().style() != Qt::NoBrush)
        format.highlight = FromQColor(characters.background().color());
    return format;
}

} // namespace

void FillTextDocument(const RtfDocument& rich_text, QTextDocument& document)
{
    // Undo is off while filling, so the fill cannot be undone step by step, and turning it off
    // also clears the earlier history. The caller's setting is restored after the edit block has
    // ended.
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    document.clear();
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    bool first = true;
    for (const RtfParagraph& paragraph : rich_text.paragraphs) {
        const QTextBlockFormat block = ToBlockFormat(paragraph.format);
        // A cleared document still has one empty block, so the first paragraph formats that block
        // and later ones insert theirs. Inserting for the first as well would leave an empty
        // paragraph at the top. With no paragraphs, the one empty block remains.
        if (first)
            cursor.setBlockFormat(block);
        else
            cursor.insertBlock(block, QTextCharFormat());
        first = false;
        for (const RtfRun& run : paragraph.runs)
            cursor.insertText(QString::fromStdString(run.text),
                              ToCharFormat(run.format, rich_text.default_font));
    }
    cursor.endEditBlock();
    document.setUndoRedoEnabled(undo);
}

RtfDocument RichTextFromDocument(const QTextDocument& document)
{
    RtfDocument rich_text;
    rich_text.default_font = document.defaultFont().family().toStdString();
    for (QTextBlock block = document.begin(); block != document.end(); block = block.next()) {
        RtfParagraph paragraph;
        paragraph.format = FromBlockFormat(block.blockFormat());
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment piece = fragment.fragment();
            if (!piece.isValid())
                continue;
            RtfRun run{piece.text().toStdString(), FromCharFormat(piece.charFormat())};
            // An empty name stands for the document's default font, so text that merely repeats
            // the default follows font 0 in the written RTF.
            if (run.format.font == rich_text.default_font)
                run.format.font.clear();
            paragraph.runs.push_back(std::move(run));
        }
        rich_text.paragraphs.push_back(std::move(paragraph));
    }
    return rich_text;
}

RtfReadResult ReadRtfIntoDocument(std::string_view bytes, QTextDocument& document)
{
    RtfReadResult result = ReadRtf(bytes);
    FillTextDocument(result.document, document);
    return result;
}

std::string WriteRtfFromDocument(const QTextDocument& document)
{
    return WriteRtf(RichTextFromDocument(document));
}
