// The secure rich edit holding a message view's worth of text (250,000
// characters: words, one unlisted word in eight, one web link per line), beside
// a plain QTextEdit with the same text:
//   keystroke  one character typed at the end: the link scan, the cleared
//              marks and the restarted timer that every change costs
//   check      the whole text spell-checked once (as one second after typing)
//   rtf out    GetRtfText of the whole text
// Figures in milliseconds, the best of three. Both fields stay hidden.
#include "support/stopwatch.h"
#include "ui/components/rich_edit/secure_rich_edit.h"
#include "ui/components/spelling/spell_checker.h"

#include <QApplication>
#include <QTextEdit>

#include <algorithm>
#include <cstdio>

namespace {

using vc::test::Stopwatch;

constexpr int kCharacters = 250000;
constexpr int kKeystrokes = 200;
constexpr int kRepetitions = 3;

QString MakeText()
{
    static const char* const kWords[] = {"the", "message", "was", "sent", "to", "every", "member", "helo"};
    QString text;
    int word = 0;
    while (text.size() < kCharacters) {
        if (word % 40 == 39)
            text += QStringLiteral("https://example.org/page/%1\n").arg(word);
        text += QString::fromLatin1(kWords[word % 8]);
        text += u' ';
        ++word;
    }
    text.truncate(kCharacters);
    return text;
}

template <class Type> double Keystrokes(Type& edit)
{
    double best = 1e9;
    for (int round = 0; round < kRepetitions; ++round) {
        QTextCursor cursor = edit.textCursor();
        cursor.movePosition(QTextCursor::End);
        edit.setTextCursor(cursor);
        const Stopwatch watch;
        for (int i = 0; i < kKeystrokes; ++i)
            edit.insertPlainText(QStringLiteral("x"));
        best = std::min(best, watch.milliseconds() / kKeystrokes);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QString text = MakeText();
    SpellChecker checker;
    checker.Initialize();

    CSecureRichEditCtrl rich;
    rich.SetLimitText(kCharacters * 2);
    rich.SetSpellChecker(&checker);
    rich.SetSpellCheck(true);
    rich.setPlainText(text);
    QTextEdit plain;
    plain.setPlainText(text);

    std::printf("secure rich edit, %d characters (best of %d)\n", kCharacters, kRepetitions);
    const double ours_key = Keystrokes(rich);
    const double plain_key = Keystrokes(plain);
    std::printf("    %-28s %9.3f ms   plain QTextEdit %9.3f ms   (x%.1f)\n", "one keystroke", ours_key,
                plain_key, plain_key > 0 ? ours_key / plain_key : 0.0);

    double check = 1e9;
    for (int round = 0; round < kRepetitions; ++round) {
        const Stopwatch watch;
        rich.CheckSpelling();
        check = std::min(check, watch.milliseconds());
    }
    std::printf("    %-28s %9.2f ms   (%zu words marked)\n", "spell check, whole text", check,
                rich.MisspelledRanges().size());

    double rtf = 1e9;
    std::size_t bytes = 0;
    for (int round = 0; round < kRepetitions; ++round) {
        const Stopwatch watch;
        bytes = rich.GetRtfText().size();
        rtf = std::min(rtf, watch.milliseconds());
    }
    std::printf("    %-28s %9.2f ms   (%zu bytes)\n", "GetRtfText", rtf, bytes);
    return 0;
}
