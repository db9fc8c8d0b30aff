// The notifier's fit of a text taller than its box (180 pixels by three
// lines), at N and 4 N UTF-16 units of
//   words         a line of short words
//   short lines   lines of one letter
//   emoji         characters beyond the basic plane, with no blank
// and the notifier window itself shown over an announcement of a name of N
// and 4 N units, then painted at each of 100 steps of its slide.
// The fit lays out no more than about twice what the box shows, so its time
// hardly grows with the text: a ratio of about 1 from N to 4 N, and at most
// about 4 (cutting one character at a time and laying out the rest each
// time grew with the square: 16). The window keeps a label's bound of the
// text, so its ratio is about 1.
// Figures in milliseconds, the best of three runs; a first argument gives
// another N.
#include "support/stopwatch.h"
#include "ui/components/notifier/notifier_text_fit.h"
#include "ui/components/notifier/taskbar_notifier.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPixmap>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

using vc::test::best_seconds;

constexpr int kRuns = 3;
constexpr int kPaintedSteps = 100;

QString Repeated(const QString& piece, int units)
{
    return piece.repeated(std::max(1, units / static_cast<int>(piece.size())));
}

double Fit(const QString& text)
{
    const QFontMetrics metrics(QGuiApplication::font());
    const QRect box(10, 20, 180, 3 * metrics.lineSpacing());
    return best_seconds(kRuns, [&] { (void)FitNotifierText(metrics, box, text); }) * 1000;
}

double ShownAndPainted(int units)
{
    QImage skin(200, 100, QImage::Format_RGB32);
    skin.fill(Qt::white);
    const QString text = QStringLiteral("Document created by bob: ") + Repeated(QStringLiteral("ab "), units);
    return best_seconds(kRuns,
                        [&] {
                            CTaskbarNotifier notifier;
                            notifier.SetSkin(QPixmap::fromImage(skin));
                            notifier.Show(text, 1, 2, 0, 0, 10, 60000, 10);
                            notifier.resize(skin.size());
                            QImage painted(skin.size(), QImage::Format_RGB32);
                            for (int step = 0; step < kPaintedSteps; ++step)
                                notifier.render(&painted);
                            notifier.Hide();
                        }) *
           1000;
}

void Row(const char* what, double (*measure)(int), int n)
{
    const double small = measure(n);
    const double large = measure(4 * n);
    std::printf("  %-26s %9.2f %9.2f  ratio %5.2f\n", what, small, large, large / std::max(small, 0.001));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 16384;
    std::printf("notifier text (best of %d, ms)                     N=%d      4 N\n", kRuns, n);
    Row(
        "fit, words", [](int units) { return Fit(Repeated(QStringLiteral("word "), units)); }, n);
    Row(
        "fit, short lines", [](int units) { return Fit(Repeated(QStringLiteral("x\n"), units)); }, n);
    Row(
        "fit, emoji", [](int units) { return Fit(Repeated(QString::fromUtf8("\xF0\x9F\x91\xA9"), units)); },
        n);
    Row("shown and painted 100 times", &ShownAndPainted, n);
    std::printf("  goal: each fit's ratio about 4 or less, the window's about 1\n");
    return 0;
}
