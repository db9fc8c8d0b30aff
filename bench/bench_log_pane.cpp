// The log pane under a stream of lines, beside a plain reference:
//   one by one  100,000 lines, each posted through CHostLogView::PostLogLine
//               and delivered before the next (a quiet engine)
//   burst       100,000 lines posted at once, then delivered (a chatty one)
//   reference   a plain QListWidget given the same lines directly, scrolled
//               to the end and trimmed alike (above 1100 items the oldest
//               101 go)
//   one post    one text of N lines (a document name of many lines), and of
//               4 N: the pane keeps its last 1100 lines, so the time grows
//               with the text alone (a ratio of about 4)
// Both lists are shown (offscreen), so scrolling and layout count. Goal: the
// log pane within 2 times the reference. Figures in milliseconds, the best
// of three runs.
#include "support/stopwatch.h"
#include "ui/shell/frame_parts/host_log_view.h"

#include <QApplication>
#include <QListWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

using vc::test::Stopwatch;

// A first argument gives another line count (for profiling).
int g_lines = 100000;
constexpr int kRuns = 3;

std::vector<QString> MakeLines()
{
    std::vector<QString> lines;
    lines.reserve(g_lines);
    for (int line = 0; line < g_lines; ++line)
        lines.push_back(QStringLiteral("Downloaded document %1 of the quarterly report (%2 KB)")
                            .arg(line)
                            .arg(line % 977));
    return lines;
}

double OneByOne(const std::vector<QString>& lines)
{
    vc::shell::CHostLogView view;
    view.resize(800, 200);
    view.show();
    Stopwatch watch;
    for (const QString& line : lines) {
        vc::shell::CHostLogView::PostLogLine(line, std::nullopt, &view);
        QCoreApplication::sendPostedEvents();
    }
    QCoreApplication::processEvents();
    return watch.milliseconds();
}

double Burst(const std::vector<QString>& lines)
{
    vc::shell::CHostLogView view;
    view.resize(800, 200);
    view.show();
    Stopwatch watch;
    for (const QString& line : lines)
        vc::shell::CHostLogView::PostLogLine(line, std::nullopt, &view);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return watch.milliseconds();
}

double Reference(const std::vector<QString>& lines)
{
    QListWidget list;
    list.setUniformItemSizes(true);
    list.resize(800, 200);
    list.show();
    Stopwatch watch;
    for (const QString& line : lines) {
        list.addItem(line);
        list.scrollToBottom();
        if (list.count() > 1100) {
            for (int item = 100; item >= 0; --item)
                delete list.takeItem(item);
        }
    }
    QCoreApplication::processEvents();
    return watch.milliseconds();
}

double OnePost(int lines)
{
    const QString text =
        QStringLiteral("Document created by bob: ") + QStringLiteral("name line\n").repeated(lines);
    vc::shell::CHostLogView view;
    view.resize(800, 200);
    view.show();
    Stopwatch watch;
    vc::shell::CHostLogView::PostLogLine(text, std::nullopt, &view);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return watch.milliseconds();
}

double BestOnePost(int lines)
{
    double best = std::numeric_limits<double>::max();
    for (int run_index = 0; run_index < kRuns; ++run_index)
        best = std::min(best, OnePost(lines));
    return best;
}

double Best(double (*run)(const std::vector<QString>&), const std::vector<QString>& lines)
{
    double best = std::numeric_limits<double>::max();
    for (int run_index = 0; run_index < kRuns; ++run_index)
        best = std::min(best, run(lines));
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc > 1)
        g_lines = std::max(1, std::atoi(argv[1]));
    const std::vector<QString> lines = MakeLines();

    const double reference = Best(&Reference, lines);
    const double one_by_one = Best(&OneByOne, lines);
    const double burst = Best(&Burst, lines);
    std::printf("log pane, %d lines (best of %d, ms)\n", g_lines, kRuns);
    std::printf("  reference QListWidget  %9.1f\n", reference);
    std::printf("  one by one             %9.1f  (%.2f x reference)\n", one_by_one, one_by_one / reference);
    std::printf("  burst                  %9.1f  (%.2f x reference)\n", burst, burst / reference);
    std::printf("  goal: within 2 x reference\n");
    const double one_post = BestOnePost(g_lines);
    const double one_post_4n = BestOnePost(4 * g_lines);
    std::printf("  one post, N and 4 N     %9.1f %9.1f  ratio %.2f (goal: about 4 or less)\n", one_post,
                one_post_4n, one_post_4n / std::max(one_post, 0.001));
    return 0;
}
