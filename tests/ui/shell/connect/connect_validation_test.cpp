// What OK refuses, in order, where it points, and what it stores.
#include "connect_fixture.h"

#include "support/log_capture.h"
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

// Each test writes a profile named alpha, runs the connect dialog through a ConnectFixture, and
// edits fields and calls accept() inside the callback given to Run. A refusal is read back from
// the dialog: it stays visible, reports the title and text of its last refusal, and focuses the
// field at fault. An acceptance is read from the result 1, the filled record and the stored
// profile. The password has to be typed each time, because the written profile holds none.
// Prompter answers are queued before Run, since questions come up while accept() is working.
const QString kNameList = "\\ / : * ? \" < > | , ;";

// Fills the alpha section with valid names, an existing folder and both hosts, so that a case only
// has to spoil one value to reach the check it is about. Port and keep-alive are not written;
// cases that leave those fields alone run on what the dialog shows for a profile without them.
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

// Selects a proxy type as a user would. QComboBox emits activated only for a user's choice and not
// for setCurrentIndex, so the signal is emitted by hand; without it, whatever the dialog does on
// activated would not run.
void ChooseProxy(CConnectDlg& dialog, int index)
{
    auto* proxy = vc::test::Control<QComboBox>(dialog, CConnectDlg::kIdProxyType);
    proxy->setCurrentIndex(index);
    emit proxy->activated(index);
}

// Every row starts from a form that would be accepted and breaks one thing, so the title, text and
// focus identify the single check that fired. A new fixture for each row keeps queued answers,
// addresses and field texts from carrying over to the next one.
TEST(ConnectValidation, EachCheckRefusesWithItsBalloonAtItsField)
{
    struct Case
    {
        const char* name;
        std::function<void(CConnectDlg&)> edit;
        QString title;
        QString text;
        // The control id of the field expected to have the focus. The dialog's controls carry
        // their id as a decimal object name, which is how the focused widget is compared with it
        // below.
        int field;
        // Whether the settings part must be showing after the refusal. It is true for the path,
        // host, port, keep-alive and proxy fields, which have to be revealed before the user can
        // correct them, and false for the user name, password and office name.
        bool in_settings;
        std::vector<std::uint32_t> addresses = {0x7F000001};
        PromptAnswer create_folder = PromptAnswer::Ok; // Ok: not asked
    };
    // The refusals of \"..\" and of a name with a tab use this same text, although neither is
    // among the characters it lists. The office name does likewise for a single dot.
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
             // The type comes first and the two fields after it, so the texts set here are the
             // ones OK reads. The host is filled in because a missing host is refused before a
             // missing port, as the SOCKS row shows.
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
        // Only the missing folder leads to a question, whether to create it. Ok serves as the mark
        // for rows that expect no question, so nothing is queued for them.
        if (c.create_folder != PromptAnswer::Ok)
            fixture.prompter.Answer(c.create_folder);
        WriteProfile(fixture.data.path());
        connection_parameters record;
        fixture.Run(record, [&](CConnectDlg& dialog) {
            TypePassword(dialog, CConnectDlg::kIdPassword, "pass phrase");
            // The edit runs after the password is typed; in the other order the row that empties
            // the password would have its blank overwritten and the dialog would accept.
            c.edit(dialog);
            dialog.accept();
            EXPECT_TRUE(dialog.isVisible()) << c.name;
            EXPECT_EQ(dialog.LastRefusalTitle(), c.title) << c.name;
            EXPECT_EQ(dialog.LastRefusalText(), c.text) << c.name;
            // A failed ASSERT leaves only this callback, not the test, so the dereference below is
            // guarded while the check after Run still takes place.
            ASSERT_NE(dialog.focusWidget(), nullptr) << c.name;
            EXPECT_EQ(dialog.focusWidget()->objectName(), QString::number(c.field)) << c.name;
            EXPECT_EQ(dialog.SettingsShown(), c.in_settings) << c.name;
        });
        // The last profile name is written only by a successful OK, so an empty one shows that the
        // refusal came before anything was saved.
        EXPECT_TRUE(vc::shell::GetLastProfileName().isEmpty()) << c.name << ": a refused OK saves nothing";
    }
}

// Values the transport cannot use, typed or read from a hand-edited profile:
// refused at their field, never cast to something else.
TEST(ConnectValidation, HostileServerAndProxyValuesAreRefusedAtTheirField)
{
    struct Case
    {
        int field;
        QString text;
        int proxy_index; // 0 none, 2 HTTP
        QString title;
        QString balloon;
    };
    const QString port_title = "Invalid Server Port";
    const QString port_text = "Please enter a valid server port";
    const QString keep_title = "Invalid Keep Alive Timeout";
    const QString keep_text = "Please enter a valid keep alive timeout";
    const QString host_title = "Invalid Intranet Server Host";
    const QString host_text = "Please enter a valid intranet server host";
    const QString proxy_host_title = "Invalid Proxy Server Host";
    const QString proxy_host_text = "Please enter a valid proxy server host";
    const QString proxy_port_title = "Invalid Proxy Server Port";
    const QString proxy_port_text = "Please enter a valid proxy server port";
    // The port 4294969518 is 4294967296 + 2222, so a conversion that kept only the low 32 bits
    // would read it as the valid port 2222. The row passes only if the range is checked before any
    // narrowing. The keep-alive 99999999999 also exceeds 32 bits.
    const Case cases[] = {
        {CConnectDlg::kIdServerPort, "70000", 0, port_title, port_text},
        {CConnectDlg::kIdServerPort, "65536", 0, port_title, port_text},
        {CConnectDlg::kIdServerPort, "-1", 0, port_title, port_text},
        {CConnectDlg::kIdServerPort, "0", 0, port_title, port_text},
        {CConnectDlg::kIdServerPort, "abc", 0, port_title, port_text},
        {CConnectDlg::kIdServerPort, "22 22", 0, port_title, port_text},
        {CConnectDlg::kIdServerPort, "+2222", 0, port_title, port_text},
        {CConnectDlg::kIdServerPort, "4294969518", 0, port_title, port_text},
        {CConnectDlg::kIdKeepAlive, "0", 0, keep_title, keep_text},
        {CConnectDlg::kIdKeepAlive, "-30", 0, keep_title, keep_text},
        {CConnectDlg::kIdKeepAlive, "thirty", 0, keep_title, keep_text},
        {CConnectDlg::kIdKeepAlive, "4", 0, keep_title, keep_text},
        {CConnectDlg::kIdKeepAlive, "3601", 0, keep_title, keep_text},
        {CConnectDlg::kIdKeepAlive, "99999999999", 0, keep_title, keep_text},
        {CConnectDlg::kIdIntranetHost, "10.0.0.1\r\nX-Injected: yes", 0, host_title, host_text},
        {CConnectDlg::kIdIntranetHost, "vault example", 0, host_title, host_text},
        {CConnectDlg::kIdIntranetHost, "vault\x1b.example", 0, host_title, host_text},
        {CConnectDlg::kIdIntranetHost, QString("vault") + QChar(0x2028) + "x", 0, host_title, host_text},
        // Format characters beyond the basic plane come as surrogate pairs:
        // tag characters and a musical format control.
        {CConnectDlg::kIdIntranetHost, QString::fromUcs4(U"vault\U000E0041.example"), 0, host_title,
         host_text},
        {CConnectDlg::kIdIntranetHost, QString::fromUcs4(U"vault\U000E0001.example"), 0, host_title,
         host_text},
        {CConnectDlg::kIdIntranetHost, QString::fromUcs4(U"vault\U0001D173.example"), 0, host_title,
         host_text},
        // A port after the host or an IPv6 address: the transport takes IPv4
        // addresses and names only, and the port from its own field.
        {CConnectDlg::kIdIntranetHost, "vault.example.org:2222", 0, host_title, host_text},
        {CConnectDlg::kIdIntranetHost, "10.0.0.1:2222", 0, host_title, host_text},
        {CConnectDlg::kIdIntranetHost, "::1", 0, host_title, host_text},
        {CConnectDlg::kIdIntranetHost, "[::1]", 0, host_title, host_text},
        {CConnectDlg::kIdIntranetHost, "[2001:db8::1]:2222", 0, host_title, host_text},
        {CConnectDlg::kIdProxyHost, "proxy\r\nX-Injected: yes", 2, proxy_host_title, proxy_host_text},
        {CConnectDlg::kIdProxyHost, "proxy\t", 2, proxy_host_title, proxy_host_text},
        {CConnectDlg::kIdProxyHost, "proxy.example:3128", 2, proxy_host_title, proxy_host_text},
        {CConnectDlg::kIdProxyHost, QString::fromUcs4(U"proxy\U000E0041"), 2, proxy_host_title,
         proxy_host_text},
        {CConnectDlg::kIdProxyPort, "70000", 2, proxy_port_title, proxy_port_text},
        {CConnectDlg::kIdProxyPort, "-1", 2, proxy_port_title, proxy_port_text},
        {CConnectDlg::kIdProxyPort, "http", 2, proxy_port_title, proxy_port_text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        ConnectFixture fixture;
        WriteProfile(fixture.data.path());
        connection_parameters record;
        fixture.Run(record, [&](CConnectDlg& dialog) {
            TypePassword(dialog, CConnectDlg::kIdPassword, "pass phrase");
            // Proxy rows need a proxy type chosen, or the proxy fields would not matter to OK. The
            // valid host lets the port rows get past the host check; the host rows replace it with
            // their own text just below.
            if (c.proxy_index != 0) {
                ChooseProxy(dialog, c.proxy_index);
                SetText(dialog, CConnectDlg::kIdProxyHost, "proxy.example");
            }
            SetText(dialog, c.field, c.text);
            dialog.accept();
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(dialog.LastRefusalTitle(), c.title);
            EXPECT_EQ(dialog.LastRefusalText(), c.balloon);
            ASSERT_NE(dialog.focusWidget(), nullptr);
            EXPECT_EQ(dialog.focusWidget()->objectName(), QString::number(c.field));
        });
        EXPECT_TRUE(vc::shell::GetLastProfileName().isEmpty()) << "a refused OK saves nothing";
    }
}

// A settings file edited by hand: the keep-alive falls back to its default as
// the profile is read, the other values are shown and refused at OK.
TEST(ConnectValidation, AHandEditedProfileIsCheckedAsItIsRead)
{
    // Capturing starts before the dialog runs, because the messages checked at the end are logged
    // while the profile is being read.
    vc::test::LogCapture log;
    ConnectFixture fixture;
    WriteProfile(fixture.data.path());
    Profile store;
    const QString section = vc::shell::ProfileSection("alpha");
    store.WriteProfileString(section, "Connect Keep Alive Timeout", "-1");
    store.WriteProfileString(section, "Server Port", "70000");
    store.WriteProfileString(section, "Intranet Server Host", "10.0.0.1\r\nX-Injected: yes");
    connection_parameters record;
    fixture.Run(record, [&](CConnectDlg& dialog) {
        EXPECT_EQ(Edit(dialog, CConnectDlg::kIdKeepAlive)->text(), "30");
        TypePassword(dialog, CConnectDlg::kIdPassword, "pass phrase");
        dialog.accept();
        EXPECT_EQ(dialog.LastRefusalTitle(), "Invalid Intranet Server Host");
        // With the host corrected, the second OK gets as far as the port and stops there. This
        // shows the order of the checks, host before port, and that one refusal does not prevent
        // another attempt.
        SetText(dialog, CConnectDlg::kIdIntranetHost, "10.0.0.1");
        dialog.accept();
        EXPECT_EQ(dialog.LastRefusalTitle(), "Invalid Server Port");
        EXPECT_TRUE(dialog.isVisible());
    });
    // All three values are reported in the log, both the one replaced by its default and the two
    // left in their fields.
    for (const char* value : {"Connect Keep Alive Timeout", "Server Port", "Intranet Server Host"})
        EXPECT_TRUE(
            log.contains(std::string("ReadProfileValues: the stored \"") + value + "\" cannot be used"))
            << value;
}

// The counterpart of the refusals above: the last usable values on both sides must pass, so a
// check written with the wrong comparison fails here.
TEST(ConnectValidation, TheEdgesOfEveryRangeAreAccepted)
{
    struct Case
    {
        const char* server_port;
        const char* keep_alive;
        const char* proxy_port;
    };
    // Two rows cover both ends of all three ranges: 1 and 65535 for each of the two ports, 5 and
    // 3600 for the keep-alive. The neighbours 0, 65536, 4 and 3601 are refused in the test above.
    const Case cases[] = {{"1", "5", "65535"}, {"65535", "3600", "1"}};
    for (const Case& c : cases) {
        ConnectFixture fixture;
        WriteProfile(fixture.data.path());
        connection_parameters record;
        const int result = fixture.Run(record, [&](CConnectDlg& dialog) {
            TypePassword(dialog, CConnectDlg::kIdPassword, "pass phrase");
            ChooseProxy(dialog, 2);
            SetText(dialog, CConnectDlg::kIdProxyHost, "proxy.example");
            SetText(dialog, CConnectDlg::kIdServerPort, c.server_port);
            SetText(dialog, CConnectDlg::kIdKeepAlive, c.keep_alive);
            SetText(dialog, CConnectDlg::kIdProxyPort, c.proxy_port);
            dialog.accept();
        });
        EXPECT_EQ(result, 1) << c.server_port;
        // The record keeps these numbers as text, so the comparison is with exactly what was
        // typed.
        EXPECT_EQ(record.server_port, c.server_port);
        EXPECT_EQ(record.keep_alive_timeout, c.keep_alive);
        EXPECT_EQ(record.proxy_server_port, c.proxy_port);
    }
}

// A path that starts with a dot is resolved against the program folder and not the current
// directory. Any \"..\" part is refused, even where the path begins inside the program folder, as
// in \"./db/../../x\".
TEST(ConnectValidation, NamesAreStoredLowerCaseAndRelativePathsStartAtTheProgramFolder)
{
    struct Case
    {
        const char* typed_path;
        const char* resolved; // below the program folder; null: refused
    };
    // \"./db\" becomes the program folder plus \"/db\"; a lone \".\" becomes the program folder
    // with a closing slash.
    const Case cases[] = {{"./db", "/db"}, {".", "/"}, {"../db", nullptr}, {"./db/../../x", nullptr}};
    for (const Case& c : cases) {
        ConnectFixture fixture;
        // The folder has to exist, or OK would ask whether to create it and meet a question with
        // no answer queued.
        ASSERT_TRUE(QDir(fixture.program.path()).mkdir("db"));
        WriteProfile(fixture.data.path());
        // A refused path is reported in a message box and not in a balloon, so its Ok must be
        // queued before the dialog runs.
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
        // The values are read again from the profile to show that the saved ones are normalized
        // too and not just the record. The office name and folder differ from what WriteProfile
        // stored, so a match means OK replaced them.
        connection_parameters stored;
        vc::shell::ReadProfileValues("alpha", stored);
        EXPECT_EQ(stored.user_name, "alice");
        EXPECT_EQ(stored.office_name, "acme office");
        EXPECT_EQ(stored.data_directory, fixture.program.path() + c.resolved);
    }
}

// Accepting a folder that is not secure or not wipeable takes the user's consent. Each of the two
// shortcomings brings a question of its own, and a single No sends the user back to the path field
// with the settings showing.
TEST(ConnectValidation, AnUnsafeLocationIsUsedOnlyAfterTheWarningAndAYes)
{
    struct Case
    {
        bool secure;
        bool wipeable;
        std::vector<PromptAnswer> answers;
        bool accepted;
    };
    // The last row has both shortcomings: the Yes to the first question does not cover the second,
    // whose No refuses the folder.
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
                // The warning is a window of its own, separate from the yes-or-no questions. The
                // script presses its OK while it is modal; the questions get their answers from
                // the prompter.
                script.Expect(WarningTitle(kWarningDatabasePath, "test")).Press("OK");
            });
        EXPECT_EQ(result == 1, c.accepted);
        // Exactly as many questions as queued answers: a folder with one shortcoming asks once,
        // one with both asks twice.
        EXPECT_EQ(fixture.prompter.asked().size(), c.answers.size());
    }
}

} // namespace

} // namespace connect_validation_test
