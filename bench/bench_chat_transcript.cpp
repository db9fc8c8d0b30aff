// The chat transcript under a long chat, beside plain references:
//   transcript  20,000 lines (system and message lines in turn) through
//               CLogPane::AppendLine, the pane shown (offscreen) and scrolled
//               to the end after each line
//   reference   QTextEdit::append of the same texts, also scrolled to the end
//   RTF         CLogPane::GetRtfText of the whole transcript, beside WriteRtf
//               of an RtfDocument with the same paragraphs and formats
// Goals: appending within 2 times the reference; the last 1,000 lines no
// slower than 1.5 times the first 1,000 (no growth with the log); the RTF
// within 1.5 times WriteRtf. Figures in milliseconds, the best of three runs.
#include "support/stopwatch.h"
#include "ui/chat/panes/chat_text_field.h"
#include "ui/chat/panes/log_pane.h"
#include "ui/components/rtf/rtf_writer.h"

#include <QApplication>
#include <QScrollBar>
#include <QTextEdit>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

using vc::test::Stopwatch;

// The minor page faults of the process so far: fresh memory costs a fault a
// page, and on some machines each one costs more than writing the page.
long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// A first argument gives another line count (for profiling).
int g_lines = 20000;
constexpr int kRuns = 3;
constexpr int kWindow = 1000;

bool IsSystem(int line)
{
    return line % 2 == 0;
}

std::vector<QString> MakeLines()
{
    std::vector<QString> lines;
    lines.reserve(static_cast<std::size_t>(g_lines));
    for (int line = 0; line < g_lines; ++line)
        lines.push_back(IsSystem(line)
                            ? QStringLiteral("bob says (10:%1:00):").arg(line % 60, 2, 10, QChar('0'))
                            : QStringLiteral("Line %1 of the chat about the quarterly report").arg(line));
    return lines;
}

struct TranscriptRun
{
    double total = 0;
    double first = 0;
    double last = 0;
    // The final processEvents, counted in the last lines: what Qt queued
    // for every append (its scroll bars' queued show-or-hide call, and the
    // change notice each text change posts to the parent).
    double drain = 0;
    double rtf = 0;
    long rtf_faults = 0;
    double warm_rtf = 0;
    long warm_rtf_faults = 0;
};

TranscriptRun Transcript(const std::vector<QString>& lines)
{
    TranscriptRun run;
    CLogPane pane;
    pane.resize(400, 300);
    pane.show();
    Stopwatch watch;
    for (std::size_t line = 0; line < lines.size(); ++line) {
        if (line == kWindow)
            run.first = watch.milliseconds();
        if (line == lines.size() - kWindow)
            run.last = watch.milliseconds();
        pane.AppendLine(lines[line], IsSystem(static_cast<int>(line)));
    }
    const double appended = watch.milliseconds();
    QCoreApplication::processEvents();
    run.total = watch.milliseconds();
    run.drain = run.total - appended;
    run.last = run.total - run.last;
    // The first write after the appends pays for the heap they left; the
    // figure is the steady one, as a session end writes after a quiet spell.
    std::string rtf = pane.GetRtfText();
    const long faults = MinorFaults();
    watch.restart();
    rtf = pane.GetRtfText();
    run.rtf = watch.milliseconds();
    run.rtf_faults = MinorFaults() - faults;
    // The same write once the last one's memory is back with the allocator:
    // what is left of the difference to WriteRtf is then the writer's own.
    rtf = std::string();
    const long warm_faults = MinorFaults();
    watch.restart();
    rtf = pane.GetRtfText();
    run.warm_rtf = watch.milliseconds();
    run.warm_rtf_faults = MinorFaults() - warm_faults;
    if (rtf.empty())
        std::abort();
    return run;
}

TranscriptRun Reference(const std::vector<QString>& lines)
{
    TranscriptRun run;
    QTextEdit edit;
    edit.setReadOnly(true);
    edit.resize(400, 300);
    edit.show();
    Stopwatch watch;
    for (std::size_t line = 0; line < lines.size(); ++line) {
        if (line == kWindow)
            run.first = watch.milliseconds();
        if (line == lines.size() - kWindow)
            run.last = watch.milliseconds();
        edit.append(lines[line]);
        edit.verticalScrollBar()->setValue(edit.verticalScrollBar()->maximum());
    }
    const double appended = watch.milliseconds();
    QCoreApplication::processEvents();
    run.total = watch.milliseconds();
    run.drain = run.total - appended;
    run.last = run.total - run.last;
    return run;
}

struct WriteRun
{
    double milliseconds = std::numeric_limits<double>::max();
    long faults = 0;
};

WriteRun WriteReference(const std::vector<QString>& lines)
{
    RtfDocument document;
    for (std::size_t line = 0; line < lines.size(); ++line) {
        RtfParagraph paragraph;
        RtfRun run{lines[line].toStdString(), {}};
        if (IsSystem(static_cast<int>(line)))
            run.format.color = RtfColor{128, 128, 128};
        else
            paragraph.format.left_indent = 150;
        paragraph.runs.push_back(std::move(run));
        document.paragraphs.push_back(std::move(paragraph));
    }
    const long faults = MinorFaults();
    Stopwatch watch;
    const std::string rtf = WriteRtf(document);
    const WriteRun run{watch.milliseconds(), MinorFaults() - faults};
    if (rtf.empty())
        std::abort();
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc > 1)
        g_lines = std::max(2 * kWindow, std::atoi(argv[1]));
    const std::vector<QString> lines = MakeLines();

    TranscriptRun reference{std::numeric_limits<double>::max(), 0, 0, 0};
    WriteRun write_reference;
    TranscriptRun best;
    best.total = best.rtf = best.warm_rtf = std::numeric_limits<double>::max();
    for (int run_index = 0; run_index < kRuns; ++run_index) {
        if (const TranscriptRun run = Reference(lines); run.total < reference.total)
            reference = run;
        if (const WriteRun run = WriteReference(lines); run.milliseconds < write_reference.milliseconds)
            write_reference = run;
        const TranscriptRun run = Transcript(lines);
        if (run.total < best.total) {
            best.total = run.total;
            best.first = run.first;
            best.last = run.last;
            best.drain = run.drain;
        }
        if (run.rtf < best.rtf) {
            best.rtf = run.rtf;
            best.rtf_faults = run.rtf_faults;
        }
        if (run.warm_rtf < best.warm_rtf) {
            best.warm_rtf = run.warm_rtf;
            best.warm_rtf_faults = run.warm_rtf_faults;
        }
    }
    std::printf("chat transcript, %d lines (best of %d, ms)\n", g_lines, kRuns);
    std::printf("  reference QTextEdit::append  %9.1f  (last %d lines %.2f x the first)\n", reference.total,
                kWindow, reference.last / reference.first);
    std::printf("  AppendLine                   %9.1f  (%.2f x reference; goal within 2)\n", best.total,
                best.total / reference.total);
    std::printf("  first %d lines             %9.1f\n", kWindow, best.first);
    std::printf("  last %d lines              %9.1f  (%.2f x the first; goal within 1.5)\n", kWindow,
                best.last, best.last / best.first);
    std::printf("    of which the final event drain %9.1f  (reference %.1f)\n", best.drain, reference.drain);
    std::printf("  last %d lines, drain left out %7.1f  (%.2f x the first; reference %.2f x)\n", kWindow,
                best.last - best.drain, (best.last - best.drain) / best.first,
                (reference.last - reference.drain) / reference.first);
    std::printf("  reference WriteRtf           %9.1f  (%ld page faults)\n", write_reference.milliseconds,
                write_reference.faults);
    std::printf("  GetRtfText                   %9.1f  (%.2f x WriteRtf; goal within 1.5; %ld page faults)\n",
                best.rtf, best.rtf / write_reference.milliseconds, best.rtf_faults);
    std::printf("  GetRtfText, last one freed   %9.1f  (%.2f x WriteRtf; %ld page faults)\n", best.warm_rtf,
                best.warm_rtf / write_reference.milliseconds, best.warm_rtf_faults);
    return 0;
}
