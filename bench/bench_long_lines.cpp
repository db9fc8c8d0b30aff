// Lines from other users with no place to break, and warning texts with more
// structure than any real one, at N and 4 N:
//   log pane      one chat line of N letters without a space, then the next
//                 short line (shown, offscreen, 300 pixels wide)
//   message view  a body of N letters without a space
//   RTF reader    N paragraphs, and N changes of format, read into a text
//                 document
// Goal: each grows linearly, a ratio of about 4 from N to 4 N (a run without
// a break once grew with the square of its length: 16). Figures in
// milliseconds, the best of three runs; a first argument gives another N.
#include "support/stopwatch.h"
#include "ui/chat/model/vellumcrest_chat.h"
#include "ui/chat/panes/chat_text_field.h"
#include "ui/chat/panes/log_pane.h"
#include "ui/components/rtf/rtf_text_document.h"
#include "ui/messages/pane/msg_edit_view.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTextDocument>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using vc::test::best_seconds;

constexpr int kRuns = 3;

double LogPaneLine(int letters)
{
    return best_seconds(kRuns,
                        [&] {
                            CLogPane pane;
                            pane.resize(300, 200);
                            pane.show();
                            pane.ShowMessage(
                                VellumcrestChat("bob", std::string(letters, 'x'), VellumcrestChat::kMessage),
                                0);
                            pane.AppendLine(QStringLiteral("the next line"), true);
                            QCoreApplication::processEvents();
                        }) *
           1000;
}

double MessageBody(int letters)
{
    return best_seconds(kRuns,
                        [&] {
                            vc::messages::CMsgEditView body;
                            body.resize(300, 200);
                            body.show();
                            body.SetText(QString(letters, u'x'));
                            QCoreApplication::processEvents();
                        }) *
           1000;
}

double ReadIntoDocument(const std::string& rtf)
{
    return best_seconds(kRuns,
                        [&] {
                            QTextDocument document;
                            document.setTextWidth(300);
                            ReadRtfIntoDocument(rtf, document);
                            document.documentLayout()->documentSize();
                        }) *
           1000;
}

std::string Repeated(const std::string& piece, int count)
{
    std::string text = "{\\rtf1 ";
    for (int i = 0; i < count; ++i)
        text += piece;
    return text + "}";
}

void Row(const char* what, double (*measure)(int), int n)
{
    const double small = measure(n);
    const double large = measure(4 * n);
    std::printf("  %-26s %9.1f %9.1f  ratio %5.2f\n", what, small, large, large / small);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 65536;
    std::printf("long lines and hostile texts (best of %d, ms)      N=%d      4 N\n", kRuns, n);
    Row("log pane, one line", &LogPaneLine, n);
    Row("message view, one body", &MessageBody, n);
    Row(
        "RTF, paragraphs", [](int count) { return ReadIntoDocument(Repeated("p\\par ", count)); }, n);
    Row(
        "RTF, format changes", [](int count) { return ReadIntoDocument(Repeated("\\b a\\b0 a", count / 2)); },
        n);
    std::printf("  goal: each ratio about 4\n");
    return 0;
}
