// A fatal error's notice when the build names no support desk: the failing
// program asks a new run of itself, by one option and the log's path, to say
// where the trace log keeps the report; nothing else on a command line asks
// for it.
#include "app/fatal_report_notice.h"

#include "support/ui/modal_script.h"

#include <QMessageBox>

#include <gtest/gtest.h>

namespace vc::app {
namespace {

TEST(FatalReportNotice, OnlyTheOptionAndOnePathAskForTheNotice)
{
    struct Case
    {
        QStringList arguments;
        std::optional<QString> path;
    };
    const Case cases[] = {
        {{"vellumcrest"}, std::nullopt},
        {{"vellumcrest", "--fatal-error-notice", "/home/a/log.txt"}, "/home/a/log.txt"},
        {{"vellumcrest", "--fatal-error-notice", ""}, ""},
        {{"vellumcrest", "--fatal-error-notice"}, std::nullopt},
        {{"vellumcrest", "--fatal-error-notice", "/a", "/b"}, std::nullopt},
        {{"vellumcrest", "/home/a/log.txt", "--fatal-error-notice"}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FatalNoticeRequest(c.arguments), c.path) << c.arguments.join(' ').toStdString();
}

TEST(FatalReportNotice, SaysWhereTheTraceLogIs)
{
    for (const QString& path : {QStringLiteral("/home/a/.local/share/x/vellumcrest_log.txt"), QString()}) {
        QString shown;
        test::ModalScript script;
        script.Expect("Fatal Error")
            .Run([&](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                ASSERT_NE(box, nullptr);
                shown = box->text();
            })
            .Press("OK");
        EXPECT_EQ(ShowFatalReportNotice(path), 0);
        EXPECT_TRUE(script.finished());
        EXPECT_EQ(shown, FatalReportNoticeText(path));
    }
    EXPECT_EQ(FatalReportNoticeText("/x/vellumcrest_log.txt"),
              "Vellumcrest has encountered a fatal error and has ended.\n\nThe details are in the trace "
              "log:\n/x/vellumcrest_log.txt");
    EXPECT_EQ(
        FatalReportNoticeText(QString()),
        "Vellumcrest has encountered a fatal error and has ended.\n\nNo trace log file was open, so its "
        "details were not kept.");
}

} // namespace
} // namespace vc::app
