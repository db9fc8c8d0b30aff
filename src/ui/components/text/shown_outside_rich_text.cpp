/*
 * Trims an RTF document in place to one budget of lines and characters shared by its runs.
 * BoundOutsideRichText walks them in order and gives BoundOutsideText what remains of the budget;
 * after the first cut, text is only counted.
 */
#include "ui/components/text/shown_outside_rich_text.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace {

// What a run's UTF-8 text adds to the left-out counts: its characters and
// its line breaks (U+2028, the only break inside a run).
void CountLeftOut(std::string_view text, ShownText& left_out)
{
    for (std::size_t at = 0; at < text.size(); ++at) {
        // UTF-8 continuation bytes look like 10xxxxxx, so counting the others counts code points:
        // a three-byte character adds one.
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80)
            ++left_out.left_out_characters;
        if (text.substr(at, 3) == "\xE2\x80\xA8")
            ++left_out.left_out_lines;
    }
}

qsizetype LineEnds(const QString& text)
{
    return std::count(text.begin(), text.end(), QChar(QChar::LineSeparator));
}

} // namespace

ShownText BoundOutsideRichText(RtfDocument& document, ShownTextBound bound)
{
    ShownText left_out;
    qsizetype lines = std::max<qsizetype>(bound.lines, 1);
    qsizetype characters = std::max<qsizetype>(bound.characters, 0);
    bool cut = false;
    std::size_t kept_paragraphs = 0;
    for (RtfParagraph& paragraph : document.paragraphs) {
        if (cut || lines == 0) {
            // The first paragraph dropped starts a line; so does each after it.
            ++left_out.left_out_lines;
            for (const RtfRun& run : paragraph.runs)
                CountLeftOut(run.text, left_out);
            cut = true;
            continue;
        }
        ++kept_paragraphs;
        std::size_t kept_runs = 0;
        for (RtfRun& run : paragraph.runs) {
            if (cut) {
                CountLeftOut(run.text, left_out);
                continue;
            }
            // Counted before bounding, so the run in which the cut falls stays, with its shortened
            // and possibly empty text.
            ++kept_runs;
            const QString text = QString::fromStdString(run.text);
            ShownText shown = BoundOutsideText(text, {lines, characters});
            // BoundOutsideText lets through fewer line ends than `lines`, so at least one line
            // remains for the decrement after the runs. With 5 left, a paragraph holding two
            // U+2028 takes 3 and leaves 2.
            lines -= LineEnds(shown.text);
            characters -= shown.text.size();
            if (shown.Cut()) {
                left_out.left_out_characters += shown.left_out_characters;
                left_out.left_out_lines += shown.left_out_lines;
                cut = true;
            }
            if (shown.text.size() != text.size() || shown.text != text)
                run.text = shown.text.toStdString();
        }
        paragraph.runs.resize(kept_runs);
        --lines;
    }
    document.paragraphs.resize(kept_paragraphs);
    return left_out;
}
