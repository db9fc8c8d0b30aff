// The program: one QApplication and the application object; no options.
#include "app/client_app.h"
#include "engine/vellumcrest_engine.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    vellumcrest_engine_init();
    vc::app::CClientApp client;
    const int exit_code = client.InitInstance() ? QApplication::exec() : 1;
    return client.ExitInstance(exit_code);
}
