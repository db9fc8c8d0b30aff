// The RTF reader and writer on a formatted document of about 1 MiB of RTF
// (paragraphs of words in bold, italic, underline, colours, fonts and sizes,
// with accented, euro and CJK characters), beside QTextDocument's own HTML
// path on the same document: setHtml against reading RTF into a document,
// toHtml against writing it. The plain model's reader and writer are timed
// too. Goal: each direction at least as fast as the HTML path (time ratio
// HTML over RTF at least 1). Figures are the best of three runs; MB/s are
// over each format's own bytes.
#include "support/stopwatch.h"
#include "ui/components/rtf/rtf_reader.h"
#include "ui/components/rtf/rtf_text_document.h"
#include "ui/components/rtf/rtf_writer.h"

#include <QApplication>
#include <QTextDocument>

#include <cstdio>
#include <string>

namespace {

using vc::test::best_seconds;
using vc::test::megabytes_per_second;

constexpr int kRepetitions = 3;
// Aimed at through an estimate while building; the real size of the written RTF is printed by
// main.
constexpr std::size_t kTargetBytes = 1 << 20;

// Every choice comes from a running counter and remainders, with no randomness, so each run of the
// benchmark measures the same document.
RtfDocument FormattedDocument()
{
    // Braces and the tab are here because RTF cannot carry them as plain text: the writer has to
    // escape them and the reader has to undo it.
    static const char* const words[] = {"alpha",   "caf\u00e9",  "delta",        "\u20ac12",
                                        "gamma",   "na\u00efve", "\u4e2d\u6587", "omega",
                                        "{brace}", "tab\tbed",   "sigma",        "theta"};
    static const char* const fonts[] = {"", "Arial", "Times New Roman", "Courier New"};
    RtfDocument document;
    document.default_font = "Calibri";
    std::size_t estimate = 0;
    // The estimate counts text bytes plus 12 for the control words of each piece. The loop stops
    // at 93 percent of the target, 975,175 estimated bytes, checked only between paragraphs, so
    // the last one may overshoot.
    for (unsigned paragraph_number = 0; estimate < kTargetBytes * 93 / 100; ++paragraph_number) {
        RtfParagraph paragraph;
        paragraph.format.alignment = static_cast<RtfAlignment>(paragraph_number % 4);
        paragraph.format.left_indent = static_cast<int>(paragraph_number % 3) * 360;
        paragraph.format.space_after = 120;
        for (unsigned i = 0; i < 48; ++i) {
            // The counter runs on across paragraphs. As 48 is a multiple of 12, the words, sizes
            // and coloured places repeat in each paragraph, while the remainders by 5, 7, 11, 13,
            // 17 and 29 shift, so the mix of formats keeps changing.
            const unsigned n = paragraph_number * 48 + i;
            RtfCharacterFormat format;
            format.bold = n % 5 == 0;
            format.italic = n % 7 == 0;
            format.underline = n % 11 == 0;
            format.strike = n % 29 == 0;
            // Every third piece gets 20, 24, 28 or 32 half points: n = 9 gives 20 + 1 * 4 = 24,
            // which is 12 points. The others keep 0.
            format.half_points = n % 3 == 0 ? 20 + static_cast<int>(n % 4) * 4 : 0;
            format.font = fonts[n % 13 % 4];
            // Multiples of 6 taken modulo 200 give the even values 0 to 198, so the text uses up
            // to 100 different colours.
            if (n % 6 == 0)
                format.color = RtfColor{static_cast<std::uint8_t>(n % 200), 40, 90};
            if (n % 17 == 0)
                format.highlight = RtfColor{255, 255, 0};
            std::string text = std::string(words[n % 12]) + " plain words follow here ";
            estimate += text.size() + 12;
            // Equal neighbours are joined so that a run ends only where the format changes. This
            // is rare, since the font changes at nearly every step: pieces 103 and 104 both have
            // the empty font and no other attribute, and become one run.
            if (!paragraph.runs.empty() && paragraph.runs.back().format == format)
                paragraph.runs.back().text += text;
            else
                paragraph.runs.push_back(RtfRun{std::move(text), std::move(format)});
        }
        document.paragraphs.push_back(std::move(paragraph));
    }
    return document;
}

// A reference of 0 leaves out the ratio, as for the HTML rows themselves. A ratio above 1 means
// RTF was faster: 30 ms of HTML against 20 ms of RTF prints 1.50.
void Row(const char* what, double bytes, double seconds, double reference_seconds)
{
    std::printf("%-34s %8.2f ms %8.1f MB/s", what, seconds * 1000, megabytes_per_second(bytes, seconds));
    if (reference_seconds > 0)
        std::printf("   HTML time / RTF time %.2f", reference_seconds / seconds);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before the QApplication, which picks its platform plugin when constructed. A
    // platform set by the caller is kept; otherwise no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    const RtfDocument model = FormattedDocument();
    const std::string rtf = WriteRtf(model);
    QTextDocument document;
    // The HTML is taken from the document the RTF reader filled, so both formats describe the same
    // content.
    ReadRtfIntoDocument(rtf, document);
    const std::string html = document.toHtml().toStdString();
    // Converted ahead of the timing so that setHtml is not charged for it. The UTF-8 string is
    // kept for its byte count, which the MB/s figures use.
    const QString html_text = QString::fromStdString(html);
    std::printf("document: %zu paragraphs, %d characters; RTF %zu bytes, HTML %zu bytes\n",
                model.paragraphs.size(), document.characterCount(), rtf.size(), html.size());

    // Collects something from every timed result and is printed at the end, so the work cannot be
    // optimised away.
    std::size_t sink = 0;
    // Each run builds and destroys its own document inside the timed part, here and in the RTF
    // case below, so both carry the same overhead.
    const double set_html = best_seconds(kRepetitions, [&] {
        QTextDocument target;
        target.setHtml(html_text);
        sink += target.characterCount();
    });
    const double read_rtf = best_seconds(kRepetitions, [&] {
        QTextDocument target;
        ReadRtfIntoDocument(rtf, target);
        sink += target.characterCount();
    });
    const double to_html = best_seconds(kRepetitions, [&] { sink += document.toHtml().size(); });
    const double write_rtf =
        best_seconds(kRepetitions, [&] { sink += WriteRtfFromDocument(document).size(); });
    const double read_model =
        best_seconds(kRepetitions, [&] { sink += ReadRtf(rtf).document.paragraphs.size(); });
    const double write_model = best_seconds(kRepetitions, [&] { sink += WriteRtf(model).size(); });

    Row("HTML setHtml (floor)", static_cast<double>(html.size()), set_html, 0);
    Row("RTF read into QTextDocument", static_cast<double>(rtf.size()), read_rtf, set_html);
    Row("HTML toHtml (floor)", static_cast<double>(html.size()), to_html, 0);
    Row("RTF write from QTextDocument", static_cast<double>(rtf.size()), write_rtf, to_html);
    Row("RTF read, plain model only", static_cast<double>(rtf.size()), read_model, 0);
    Row("RTF write, plain model only", static_cast<double>(rtf.size()), write_model, 0);
    std::printf("(checksum %zu)\n", sink);
    return 0;
}
