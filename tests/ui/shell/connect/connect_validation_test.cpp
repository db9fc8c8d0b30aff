// What OK refuses, in order, where it points, and what it stores.
#include "connect_fixture.h"

#include "ui/components/profile/profile.h"
#include "ui/components/warnings/warning_kinds.h"
#include "ui/shell/connect/connect_settings.h"

#include <gtest/gtest.h>

namespace connect_validation_test {
namespace {

using vc::shell::CConnectDlg;
using vc::shell::connection_parameters;
using vc::test::ConnectFixture;
using vc::test::Edit;
using vc::test::TypePassword;

const QString kNameList = "\\ / : * ? \" < > | , ;";

void WriteProfile(const QString& folder)
{
    Profile store;
    const QString section = vc::shell::ProfileSection("alpha");
    store.WriteProfileString(section, "User Name", "alice");
    store.WriteProfileString(section, "Office Name", "acme");
    store.WriteProfileString(section, "Data Directory", folder);
    store.WriteProfileString(section, "Internet Server Host", "vault.example.org");
    store.WriteProfileString(section, "Intranet Server Host", "10.0.0.1");
}

void SetText(CConnectDlg& dialog, int id, const QString& text)
{
    Edit(dialog, id)->setText(text);
}

void ChooseProxy(CConnectDlg& dialog, int index)
{
    auto* proxy = vc::test::Control<QComboBox>(dialog, CConnectDlg::kIdProxyType);
    proxy->setCurrentIndex(index);
    emit proxy->activated(index);
}

TEST(ConnectValidation, EachCheckRefusesWithItsBalloonAtItsField)
{
    struct Case
    {
        const char* name;
        std::function<void(CConnectDlg&)> edit;
        QString title;
        QString text;
        int field;
        bool in_settings;
        std::vector<std::uint32_t> addresses = {0x7F000001};
        PromptAnswer create_folder = PromptAnswer::Ok; // Ok: not asked
    };
    const QString user_list = "The user name cannont contain any of the following characters:\n" + kNameList;
    const QString office_list =
        "The office name cannont contain any of the following characters:\n" + kNameList;
    const Case cases[] = {
        {"no user", [](CConnectDlg& d) { SetText(d, CConnectDlg::kIdUserName, ""); }, "Invalid User Name",
         "Please enter a valid user name", CConnectDlg::kIdUserName, false},
        {"user colon", [](CConnectDlg& d) { SetText(d, CConnectDlg::kIdUserName, "a:b"); },
         "Invalid User Name", user_list, CConnectDlg::kIdUserName, false},
        {"user dot dot", [](CConnectDlg& d) { SetText(d, CConnectDlg::kIdUserName, ".."); },
         "Invalid User Name", user_list, CConnectDlg::kIdUserName, false},
        {"user control", [](CConnectDlg& d) { SetText(d, CConnectDlg::kIdUserName, "a\tb"); },
         "Invalid User Name", user_list, CConnectDlg::kIdUserName, false},
        {"no password", [](CConnectDlg& d) { TypePassword(d, CConnectDlg::kIdPassword, ""); },
         "Invalid Password", "Please enter a valid user password", CConnectDlg::kIdPassword, false},
        {"no office", [](CConnectDlg& d) { SetText(d, CConnectDlg::kIdOfficeName, ""); },
         "Invalid Office Name", "Please enter a valid office name", CConnectDlg::kIdOfficeName, false},
        {"office semicolon", [](CConnectDlg& d) { SetText(d, CConnectDlg::kIdOfficeName, "x;y"); },
         "Invalid Office Name", office_list, CConnectDlg::kIdOfficeName, false},
        {"office dot", [](CConnectDlg& d) { SetText(d, CConnectDlg::kIdOfficeName, "."); },
         "Invalid Office Name", office_list, CConnectDlg::kIdOfficeName, false},
        {"path backslash", [](CConnectDlg& d) { SetText(d, CConnectDlg::kIdDatabasePath, "/tmp\\db"); },
         "Invalid Database Path", "Please enter a valid database path", CConnectDlg::kIdDatabasePath, true},
        {"path missing, not created",
         [](CConnectDlg& d) { SetText(d, CConnectDlg::kIdDatabasePath, "/nonexistent/vellumcrest/db"); },
         "Invalid Database Path",
         "Please enter a valid database path",
         CConnectDlg::kIdDatabasePath,
         true,
         {0x7F000001},
         PromptAnswer::No},
        {"intranet host unset", [](CConnectDlg& d) { SetText(d, CConnectDlg::kIdIntranetHost, "0.0.0.0"); },
         "Invalid Intranet Server Host", "Please enter a valid intranet server host",
         CConnectDlg::kIdIntranetHost, true},
        {"internet host empty outside",
         [](CConnectDlg& d) { SetText(d, CConnectDlg::kIdInternetHost, ""); },
         "Invalid Internet Server Host",
         "Please enter a valid internet server host",
         CConnectDlg::kIdInternetHost,
         true,
         {0x7F000001, 0x08080808}},
        {"no port", [](CConnectDlg& d) { SetText(d, CConnectDlg::kIdServerPort, ""); }, "Invalid Server Port",
         "Please enter a valid server port", CConnectDlg::kIdServerPort, true},
        {"no keep alive", [](CConnectDlg& d) { SetText(d, CConnectDlg::kIdKeepAlive, ""); },
         "Invalid Keep Alive Timeout", "Please enter a valid keep alive timeout", CConnectDlg::kIdKeepAlive,
         true},
        {"socks without host", [](CConnectDlg& d) { ChooseProxy(d, 1); }, "Invalid Proxy Server Host",
         "Please enter a valid proxy server host", CConnectDlg::kIdProxyHost, true},
        {"http without port",
         [](CConnectDlg& d) {
             ChooseProxy(d, 2);
             SetText(d, CConnectDlg::kIdProxyHost, "proxy");
             SetText(d, CConnectDlg::kIdProxyPort, "");
         },
         "Invalid Proxy Server Port", "Please enter a valid proxy server port", CConnectDlg::kIdProxyPort,
         true},
    };
    for (const Case& c : cases) {
        ConnectFixture fixture;
        fixture.addresses = c.addresses;
        if (c.create_folder != PromptAnswer::Ok)
            fixture.prompter.Answer(c.create_folder);
        WriteProfile(fixture.data.path());
        connection_parameters record;
        fixture.Run(record, [&](CConnectDlg& dialog) {
            TypePassword(dialog, CConnectDlg::kIdPassword, "pass phrase");
            c.edit(dialog);
            dialog.accept();
            EXPECT_TRUE(dialog.isVisible()) << c.name;
            EXPECT_EQ(dialog.LastRefusalTitle(), c.title) << c.name;
            EXPECT_EQ(dialog.LastRefusalText(), c.text) << c.name;
            ASSERT_NE(dialog.focusWidget(), nullptr) << c.name;
            EXPECT_EQ(dialog.focusWidget()->objectName(), QString::number(c.field)) << c.name;
            EXPECT_EQ(dialog.SettingsShown(), c.in_settings) << c.name;
        });
        EXPECT_TRUE(vc::shell::GetLastProfileName().isEmpty()) << c.name << ": a refused OK saves nothing";
    }
}

TEST(ConnectValidation, NamesAreStoredLowerCaseAndRelativePathsStartAtTheProgramFolder)
{
    struct Case
    {
        const char* typed_path;
        const char* resolved; // below the program folder; null: refused
    };
    const Case cases[] = {{"./db", "/db"}, {".", "/"}, {"../db", nullptr}, {"./db/../../x", nullptr}};
    for (const Case& c : cases) {
        ConnectFixture fixture;
        ASSERT_TRUE(QDir(fixture.program.path()).mkdir("db"));
        WriteProfile(fixture.data.path());
        if (c.resolved == nullptr)
            fixture.prompter.Answer(PromptAnswer::Ok);
        connection_parameters record;
        const int result = fixture.Run(record, [&](CConnectDlg& dialog) {
            TypePassword(dialog, CConnectDlg::kIdPassword, "pass phrase");
            SetText(dialog, CConnectDlg::kIdUserName, "Alice");
            SetText(dialog, CConnectDlg::kIdOfficeName, "ACME Office");
            SetText(dialog, CConnectDlg::kIdDatabasePath, c.typed_path);
            dialog.accept();
        });
        if (c.resolved == nullptr) {
            EXPECT_NE(result, 1) << c.typed_path;
            ASSERT_EQ(fixture.prompter.asked().size(), 1u);
            EXPECT_EQ(fixture.prompter.asked()[0].text, "You can use '.' but not '..' in the database path.");
            continue;
        }
        EXPECT_EQ(result, 1) << c.typed_path;
        EXPECT_EQ(record.user_name, "alice");
        EXPECT_EQ(record.office_name, "acme office");
        EXPECT_EQ(record.data_directory, fixture.program.path() + c.resolved) << c.typed_path;
        connection_parameters stored;
        vc::shell::ReadProfileValues("alpha", stored);
        EXPECT_EQ(stored.user_name, "alice");
        EXPECT_EQ(stored.office_name, "acme office");
        EXPECT_EQ(stored.data_directory, fixture.program.path() + c.resolved);
    }
}

TEST(ConnectValidation, AnUnsafeLocationIsUsedOnlyAfterTheWarningAndAYes)
{
    struct Case
    {
        bool secure;
        bool wipeable;
        std::vector<PromptAnswer> answers;
        bool accepted;
    };
    const Case cases[] = {
        {false, true, {PromptAnswer::Yes}, true},
        {false, true, {PromptAnswer::No}, false},
        {true, false, {PromptAnswer::Yes}, true},
        {false, false, {PromptAnswer::Yes, PromptAnswer::No}, false},
    };
    for (const Case& c : cases) {
        ConnectFixture fixture;
        fixture.secure = c.secure;
        fixture.wipeable = c.wipeable;
        for (const PromptAnswer answer : c.answers)
            fixture.prompter.Answer(answer);
        WriteProfile(fixture.data.path());
        connection_parameters record;
        const int result = fixture.Run(
            record,
            [&](CConnectDlg& dialog) {
                TypePassword(dialog, CConnectDlg::kIdPassword, "pass phrase");
                dialog.accept();
                if (!c.accepted) {
                    EXPECT_TRUE(dialog.SettingsShown());
                    EXPECT_EQ(dialog.focusWidget()->objectName(),
                              QString::number(CConnectDlg::kIdDatabasePath));
                }
            },
            [](vc::test::ModalScript& script) {
                script.Expect(WarningTitle(kWarningDatabasePath, "test")).Press("OK");
            });
        EXPECT_EQ(result == 1, c.accepted);
        EXPECT_EQ(fixture.prompter.asked().size(), c.answers.size());
    }
}

} // namespace

} // namespace connect_validation_test
