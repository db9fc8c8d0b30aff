// vellumcrest-profile: see app/profile_tool.h.
#include "app/profile_tool.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QTextStream errors(stderr);
    QStringList arguments = QCoreApplication::arguments();
    // The first entry is the program's own path; left in, it would shift the option and value
    // pairs by one.
    arguments.removeFirst();
    return vc::app::RunProfileTool(arguments, errors);
}
