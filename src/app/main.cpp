// The program: one QApplication and the application object. The command
// line is read for one thing only: a fatal error's notice, which a failing
// run of the program asks a new one to show.
#include "app/client_app.h"
#include "app/fatal_report_notice.h"
#include "engine/vellumcrest_engine.h"
#include "platform/vc_child_signal.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // The program waits for the helpers it starts (the mail program, the
    // desktop's answers), whoever started it.
    vc::platform::restore_default_child_signal();
    QApplication application(argc, argv);
    if (const std::optional<QString> log_path = vc::app::FatalNoticeRequest(QApplication::arguments()))
        return vc::app::ShowFatalReportNotice(*log_path);
    vellumcrest_engine_init();
    vc::app::CClientApp client;
    const int exit_code = client.InitInstance() ? QApplication::exec() : 1;
    return client.ExitInstance(exit_code);
}
