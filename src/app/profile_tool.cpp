/*
 * Turns option and value pairs into one stored profile. The arguments are collected into a map,
 * then checked for the required options and a usable port, and only then copied into the profile
 * and written, so a refused call writes nothing.
 */
#include "app/profile_tool.h"

#include "ui/shell/connect/connect_settings.h"
#include "ui/shell/connect/connection_parameters.h"

#include <QMap>

namespace vc::app {
namespace {

constexpr int kUsage = 2;

bool IsPort(const QString& text)
{
    bool ok = false;
    const int port = text.toInt(&ok);
    // Accepts 1 to 65535; text that is no number clears ok, so "0", "65536" and "http" are all
    // refused.
    return ok && port > 0 && port < 65536;
}

} // namespace

int RunProfileTool(const QStringList& arguments, QTextStream& errors)
{
    static const QStringList kOptions{"--name", "--host", "--port", "--user", "--office", "--data-directory"};
    QMap<QString, QString> values;
    for (qsizetype i = 0; i < arguments.size(); i += 2) {
        const QString& option = arguments[i];
        // Refuses an unknown name, a repeated one and a name with no value after it: with five
        // arguments the last name sits at 4, and 4 + 1 reaches the size.
        if (!kOptions.contains(option) || i + 1 >= arguments.size() || values.contains(option)) {
            errors << "vellumcrest-profile: unexpected argument: " << option << "\n";
            return kUsage;
        }
        values.insert(option, arguments[i + 1]);
    }
    for (const char* required : {"--name", "--host", "--port", "--user", "--office"}) {
        // Blank values count as missing, but the trimmed text serves this test alone: what is
        // stored keeps its spaces.
        if (values.value(required).trimmed().isEmpty()) {
            errors << "vellumcrest-profile: " << required << " is missing\n";
            return kUsage;
        }
    }
    if (!IsPort(values.value("--port"))) {
        errors << "vellumcrest-profile: not a port: " << values.value("--port") << "\n";
        return kUsage;
    }
    shell::connection_parameters profile;
    profile.user_name = values.value("--user");
    profile.office_name = values.value("--office");
    // The same host either way: the dialog picks one by where this machine is.
    profile.intranet_server_host = values.value("--host");
    profile.internet_server_host = values.value("--host");
    profile.server_port = values.value("--port");
    // The connect dialog's own default: it refuses a profile without one.
    profile.keep_alive_timeout = QStringLiteral("30");
    const QString folder = values.value("--data-directory");
    profile.data_directory = shell::CompleteDataDirectory(folder);
    shell::WriteProfileValues(values.value("--name"), profile);
    return 0;
}

} // namespace vc::app
