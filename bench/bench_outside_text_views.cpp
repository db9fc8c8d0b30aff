// Every view that shows another user's or the office's text (the table of
// support/ui/outside_text_views.h), opened over each hostile shape of that
// text at N and 4 N bytes:
//   long line     one line without a blank
//   words         one line of words
//   short lines   lines of one letter
//   RTF           paragraphs of RTF
//   marks         a letter under marks
//   joiners       emoji joined into one character
// Each view shows at most the rule's bound of a text and reads the rest once
// (to count it, and to keep it whole), so the time grows at most linearly: a
// ratio of at most about 4 from N to 4 N, less where the bounded layout
// costs more than the reading. Before the rule, views grew with the square
// of the text (a ratio of 16) or did not finish. The C library keeps the
// memory freed by one run for the next: a text of megabytes and its copies
// would otherwise come as fresh pages every run, whose first touch costs
// per byte several times more for 4 N than for N on a virtual machine, a
// cost of the machine's memory and not of the views. Figures in milliseconds,
// the best of three runs; a first argument gives another N in bytes, a
// second the views to run (those whose name holds it, for profiling).
#include "support/stopwatch.h"
#include "support/ui/outside_text_views.h"

#include <QApplication>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

using vc::test::OutsideTextView;
using vc::test::Stopwatch;

constexpr int kRuns = 3;

std::string Repeated(const std::string& piece, std::size_t bytes)
{
    std::string text;
    text.reserve(bytes + piece.size());
    while (text.size() + piece.size() <= bytes)
        text += piece;
    return text;
}

struct Shape
{
    const char* name;
    std::string (*make)(std::size_t bytes);
};

const Shape kShapes[] = {
    {"long line", [](std::size_t bytes) { return std::string(bytes, 'x'); }},
    {"words", [](std::size_t bytes) { return Repeated("lorem ipsum ", bytes); }},
    {"short lines", [](std::size_t bytes) { return Repeated("x\n", bytes); }},
    {"RTF", [](std::size_t bytes) { return "{\\rtf1 " + Repeated("p\\par ", bytes) + "}"; }},
    {"marks", [](std::size_t bytes) { return "a" + Repeated("\xCC\x81", bytes); }},
    {"joiners", [](std::size_t bytes) { return Repeated("\xF0\x9F\x91\xA9\xE2\x80\x8D", bytes); }},
};

double BestMilliseconds(const OutsideTextView& view, const std::string& text)
{
    double best = std::numeric_limits<double>::max();
    for (int run = 0; run < kRuns; ++run) {
        Stopwatch watch;
        view.show(text);
        best = std::min(best, watch.milliseconds());
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const std::size_t n =
        argc > 1 ? static_cast<std::size_t>(std::max(1L, std::atol(argv[1]))) : std::size_t{2} << 20;
    std::printf("outside text in every view (best of %d, ms)        N=%zu bytes, 4 N\n", kRuns, n);
    const std::string only = argc > 2 ? argv[2] : "";
    double worst = 0;
    for (const OutsideTextView& view : vc::test::OutsideTextViews()) {
        if (std::string(view.name).find(only) == std::string::npos)
            continue;
        std::printf("%s\n", view.name);
        for (const Shape& shape : kShapes) {
            const double small = BestMilliseconds(view, shape.make(n));
            const double large = BestMilliseconds(view, shape.make(4 * n));
            const double ratio = large / std::max(small, 0.001);
            worst = std::max(worst, ratio);
            std::printf("  %-12s %9.1f %9.1f  ratio %5.2f\n", shape.name, small, large, ratio);
        }
    }
    std::printf("  worst ratio %.2f; goal: each ratio at most about 4\n", worst);
    return 0;
}
