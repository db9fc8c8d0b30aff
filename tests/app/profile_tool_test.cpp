// vellumcrest-profile: the profile it writes is the last one, as the connect
// dialog reads it; arguments it cannot use change nothing.
#include "app/profile_tool.h"
#include "ui/shell/connect/connect_settings.h"
#include "ui/shell/connect/connection_parameters.h"

#include <gtest/gtest.h>

namespace vc::app {
namespace {

// Calls RunProfileTool with argument lists and checks its exit code, its error text and the
// profile stored afterwards. A usable list returns 0 and is read back through ReadProfileValues;
// an unusable one returns 2, says why and leaves no last profile name.
TEST(ProfileTool, WritesTheLocalOfficeAsTheLastProfile)
{
    QString errors_text;
    QTextStream errors(&errors_text);
    ASSERT_EQ(RunProfileTool({"--name", "Local office", "--host", "127.0.0.1", "--port", "2222", "--user",
                              "ada", "--office", "local", "--data-directory", "/tmp/vc-data"},
                             errors),
              0);
    EXPECT_TRUE(errors_text.isEmpty());
    EXPECT_EQ(shell::GetLastProfileName(), "Local office");
    shell::connection_parameters profile;
    shell::ReadProfileValues("Local office", profile);
    EXPECT_EQ(profile.user_name, "ada");
    EXPECT_EQ(profile.office_name, "local");
    // The single --host fills both the intranet and the internet server.
    EXPECT_EQ(profile.intranet_server_host, "127.0.0.1");
    EXPECT_EQ(profile.internet_server_host, "127.0.0.1");
    EXPECT_EQ(profile.server_port, "2222");
    // The tool adds the closing slash; "/tmp/vc-data" was passed in.
    EXPECT_EQ(profile.data_directory, "/tmp/vc-data/");
    // The connect dialog refuses a profile without one.
    EXPECT_EQ(profile.keep_alive_timeout, "30");
}

TEST(ProfileTool, RefusesArgumentsItCannotUseAndWritesNothing)
{
    // This list has every option the tool requires, so a case built from it fails for its one
    // change alone.
    const QStringList complete{"--name", "P",      "--host", "h",        "--port",
                               "2222",   "--user", "u",      "--office", "o"};
    struct Case
    {
        const char* name;
        QStringList arguments;
        const char* told;
    };
    // complete already holds --user, so a second one is refused even though it has a value.
    // replaceInStrings changes the list it is called on, so the port cases work on copies.
    const Case cases[] = {
        {"unknown option", complete + QStringList{"--password", "x"}, "unexpected argument: --password"},
        {"option without value", complete + QStringList{"--data-directory"}, "unexpected argument"},
        {"option twice", complete + QStringList{"--user", "v"}, "unexpected argument: --user"},
        {"missing user", QStringList{"--name", "P", "--host", "h", "--port", "1", "--office", "o"},
         "--user is missing"},
        {"port zero", QStringList(complete).replaceInStrings("2222", "0"), "not a port: 0"},
        {"port not a number", QStringList(complete).replaceInStrings("2222", "http"), "not a port: http"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString errors_text;
        QTextStream errors(&errors_text);
        EXPECT_EQ(RunProfileTool(c.arguments, errors), 2);
        errors.flush();
        EXPECT_TRUE(errors_text.contains(c.told)) << errors_text.toStdString();
        // This also relies on a store that starts empty, without the profile the test above
        // writes.
        EXPECT_TRUE(shell::GetLastProfileName().isEmpty());
    }
}

} // namespace
} // namespace vc::app
