// Connection profiles as the connect dialog loads, shows and saves them.
#include "connect_fixture.h"

#include "ui/components/profile/profile.h"
#include "ui/shell/connect/connect_settings.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using vc::shell::CConnectDlg;
using vc::shell::connection_parameters;
using vc::shell::ProfileSection;
using vc::test::ConnectFixture;
using vc::test::Edit;
using vc::test::TypePassword;

// Stores connection profiles in the settings, runs the connect dialog over them and checks what
// its controls show and what is stored afterwards. The checks run inside the body given to the
// fixture, while the dialog is open; a dialog the body leaves open is cancelled, so a test that
// wants a save must accept it. This helper fills in one profile, and an empty port leaves the key
// out altogether, which lets a test see the default. Settings outlive a fixture within one test,
// while its folders do not.
void WriteProfile(const QString& name, const QString& folder, const QString& port = "2222")
{
    Profile store;
    const QString section = ProfileSection(name);
    store.WriteProfileString(section, "User Name", "alice");
    store.WriteProfileString(section, "Office Name", "acme");
    store.WriteProfileString(section, "Data Directory", folder);
    store.WriteProfileString(section, "Intranet Server Host", "10.0.0.1");
    if (!port.isEmpty())
        store.WriteProfileString(section, "Server Port", port);
}

TEST(ConnectProfiles, NoneStoredGivesMyProfileWhoseEmptyPortIsRefused)
{
    ConnectFixture fixture;
    connection_parameters record;
    fixture.Run(record, [&](CConnectDlg& dialog) {
        auto* box = vc::test::Control<QComboBox>(dialog, CConnectDlg::kIdProfile);
        EXPECT_EQ(box->currentText(), "My Profile");
        // With no profile stored the port and keep-alive stay empty; a stored profile that lacks
        // them shows 2222 and 30 instead, as the next test checks.
        EXPECT_EQ(Edit(dialog, CConnectDlg::kIdServerPort)->text(), "");
        EXPECT_EQ(Edit(dialog, CConnectDlg::kIdKeepAlive)->text(), "");
        EXPECT_FALSE(dialog.SettingsShown());
        Edit(dialog, CConnectDlg::kIdUserName)->setText("alice");
        TypePassword(dialog, CConnectDlg::kIdPassword, "pass phrase");
        Edit(dialog, CConnectDlg::kIdOfficeName)->setText("acme");
        Edit(dialog, CConnectDlg::kIdDatabasePath)->setText(fixture.data.path());
        Edit(dialog, CConnectDlg::kIdIntranetHost)->setText("10.0.0.1");
        // The other fields are filled in so that the port alone can be refused. The dialog stays
        // open after that, and the fixture cancels it once the body returns.
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.LastRefusalTitle(), "Invalid Server Port");
        EXPECT_TRUE(dialog.SettingsShown()) << "a refused setting shows the settings first";
    });
    EXPECT_TRUE(vc::shell::ReadProfileNames().isEmpty()) << "a refused OK saves nothing";
}

TEST(ConnectProfiles, LoadsDefaultsAndSelectsTheLastProfileOrTheFirst)
{
    struct Case
    {
        const char* last_profile;
        const char* shown;
    };
    // "beta" is stored and gets selected; "gone" names no stored profile and the empty text names
    // none, so both fall back to "alpha", the first.
    const Case cases[] = {{"beta", "beta"}, {"gone", "alpha"}, {"", "alpha"}};
    for (const Case& c : cases) {
        ConnectFixture fixture;
        Profile store;
        store.WriteProfileString("Connect Settings", "Last Profile", c.last_profile);
        // Written anew in each round because the data folder belongs to that round's fixture. The
        // empty port stores no key, so the 2222 below is a default and not a stored value.
        WriteProfile("alpha", fixture.data.path(), "");
        WriteProfile("beta", fixture.data.path(), "");
        connection_parameters record;
        fixture.Run(record, [&](CConnectDlg& dialog) {
            EXPECT_EQ(vc::test::Control<QComboBox>(dialog, CConnectDlg::kIdProfile)->currentText(), c.shown)
                << c.last_profile;
            EXPECT_EQ(Edit(dialog, CConnectDlg::kIdServerPort)->text(), "2222");
            EXPECT_EQ(Edit(dialog, CConnectDlg::kIdKeepAlive)->text(), "30");
            EXPECT_EQ(Edit(dialog, CConnectDlg::kIdDatabasePath)->text(), fixture.data.path() + "/")
                << "a loaded folder ends with its separator";
            EXPECT_EQ(vc::test::Control<QLabel>(dialog, CConnectDlg::kIdIntranetLabel)->text(),
                      "*Intranet Server Host:");
        });
        store.WriteProfileString("Connect Settings", "Last Profile", "");
    }
}

TEST(ConnectProfiles, ATypedNameBecomesANewProfileAndTheLastOne)
{
    ConnectFixture fixture;
    WriteProfile("alpha", fixture.data.path());
    connection_parameters record;
    const int result = fixture.Run(record, [&](CConnectDlg& dialog) {
        // Only the name changes; the user, office, host and folder are still those loaded from
        // "alpha", which is why the new profile reads back with "alice" and 10.0.0.1.
        vc::test::Control<QComboBox>(dialog, CConnectDlg::kIdProfile)->setEditText("Second Office");
        TypePassword(dialog, CConnectDlg::kIdPassword, "pass phrase");
        dialog.accept();
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(vc::shell::GetLastProfileName(), "Second Office");
    EXPECT_TRUE(vc::shell::ReadProfileNames().contains("alpha")) << "no profile is ever deleted";
    // Filled from the settings and not from the dialog's record, so the checks prove what was
    // saved.
    connection_parameters stored;
    vc::shell::ReadProfileValues("Second Office", stored);
    EXPECT_EQ(stored.user_name, "alice");
    EXPECT_EQ(stored.intranet_server_host, "10.0.0.1");
    QString folder;
    ASSERT_TRUE(vc::shell::GetLastProfileDataDirectory(folder));
    // The separator was added when "alpha" was loaded into the field, and the new profile saves
    // the field's text.
    EXPECT_EQ(folder, fixture.data.path() + "/");
    EXPECT_EQ(record.password.Compare("pass phrase"), 0) << "the caller gets the typed pass phrase";
    EXPECT_EQ(record.profile_name, "Second Office")
        << "the session remembers its pass phrase under this name";
}

TEST(ConnectProfiles, ProxyTypeSetsItsPortsAndEnablesItsFields)
{
    struct Case
    {
        int index;
        const char* server_port;
        const char* proxy_port;
        bool host_enabled;
        bool credentials_enabled;
    };
    // Index 1 keeps server port 2222, sets proxy port 1080 and opens the host alone; index 2 moves
    // the server port to 443, sets proxy port 80 and opens the credentials as well.
    const Case cases[] = {
        {0, "2222", "", false, false}, {1, "2222", "1080", true, false}, {2, "443", "80", true, true}};
    for (const Case& c : cases) {
        ConnectFixture fixture;
        WriteProfile("alpha", fixture.data.path());
        connection_parameters record;
        fixture.Run(record, [&](CConnectDlg& dialog) {
            // The fields below are disabled while the settings are collapsed, so they have to be
            // opened before isEnabled() can tell the proxy types apart.
            dialog.findChild<QPushButton*>(QString::number(CConnectDlg::kIdSettings))->click();
            auto* proxy = vc::test::Control<QComboBox>(dialog, CConnectDlg::kIdProxyType);
            EXPECT_EQ(proxy->count(), 3);
            proxy->setCurrentIndex(c.index);
            // Qt emits this signal for a choice by the user and not for setCurrentIndex, so the
            // test sends it itself.
            emit proxy->activated(c.index);
            EXPECT_EQ(Edit(dialog, CConnectDlg::kIdServerPort)->text(), c.server_port) << c.index;
            EXPECT_EQ(Edit(dialog, CConnectDlg::kIdProxyPort)->text(), c.proxy_port) << c.index;
            EXPECT_EQ(Edit(dialog, CConnectDlg::kIdProxyHost)->isEnabled(), c.host_enabled) << c.index;
            EXPECT_EQ(Edit(dialog, CConnectDlg::kIdProxyUserName)->isEnabled(), c.credentials_enabled)
                << c.index;
        });
    }
}

TEST(ConnectProfiles, ANameWithSlashesRoundTripsThroughSaveListAndLoad)
{
    // QSettings treats both kinds of slash as separators in a key, so the bare name would be split
    // into nested groups.
    const QString name = QStringLiteral("a/b\\c");
    ConnectFixture fixture;
    connection_parameters record;
    ASSERT_EQ(
        fixture.Run(record,
                    [&](CConnectDlg& dialog) {
                        vc::test::Control<QComboBox>(dialog, CConnectDlg::kIdProfile)->setEditText(name);
                        Edit(dialog, CConnectDlg::kIdUserName)->setText("alice");
                        TypePassword(dialog, CConnectDlg::kIdPassword, "pass phrase");
                        Edit(dialog, CConnectDlg::kIdOfficeName)->setText("acme");
                        Edit(dialog, CConnectDlg::kIdDatabasePath)->setText(fixture.data.path());
                        Edit(dialog, CConnectDlg::kIdIntranetHost)->setText("10.0.0.1");
                        // This port and the keep-alive of 45 differ from the defaults 2222 and 30,
                        // so the second run can only show them if they were really loaded.
                        Edit(dialog, CConnectDlg::kIdServerPort)->setText("2223");
                        Edit(dialog, CConnectDlg::kIdKeepAlive)->setText("45");
                        dialog.accept();
                    }),
        1);
    EXPECT_EQ(vc::shell::ReadProfileNames(), QStringList{name}) << "one profile, not nested groups";
    EXPECT_EQ(vc::shell::GetLastProfileName(), name);
    QString folder;
    ASSERT_TRUE(vc::shell::GetLastProfileDataDirectory(folder));
    // A typed folder is saved as typed; the closing separator appears when a profile is loaded.
    EXPECT_EQ(folder, fixture.data.path());

    // A fresh record, so nothing from the first run can carry over except through the settings.
    connection_parameters shown;
    fixture.Run(shown, [&](CConnectDlg& dialog) {
        EXPECT_EQ(vc::test::Control<QComboBox>(dialog, CConnectDlg::kIdProfile)->currentText(), name);
        EXPECT_EQ(Edit(dialog, CConnectDlg::kIdUserName)->text(), "alice");
        EXPECT_EQ(Edit(dialog, CConnectDlg::kIdServerPort)->text(), "2223");
        EXPECT_EQ(Edit(dialog, CConnectDlg::kIdKeepAlive)->text(), "45");
        dialog.reject();
    });
}

TEST(ConnectProfiles, EveryNameHasAGroupOfItsOwnAndOldProfilesReadAsBefore)
{
    // A percent sign is encoded where it starts something that reads like an encoded slash, so
    // "50%" and "%41" stay as they are. In "%%5c/" the first sign stays, the second starts "%5c"
    // and becomes "%25", and the slash becomes "%2F", which gives "%%255c%2F".
    const struct
    {
        const char* name;
        const char* group;
    } cases[] = {{"a/b\\c", "a%2Fb%5Cc"}, {"Local office", "Local office"},
                 {"50%", "50%"},          {"%41", "%41"},
                 {"a%2Fb", "a%252Fb"},    {"%%5c/", "%%255c%2F"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vc::shell::ProfileGroupName(c.name), c.group);
        // The way back must restore the name exactly; otherwise "a/b" and "a%2Fb" could end up in
        // one group or be listed under each other's name.
        EXPECT_EQ(vc::shell::ProfileNameOfGroup(c.group), c.name);
    }
    // Stored before names were encoded: the group is the name.
    Profile().WriteProfileString("Connect Settings/Old 50%", "Server Port", "2224");
    // The loop above only converts names and stores nothing, so this is the one profile in the
    // list.
    EXPECT_EQ(vc::shell::ReadProfileNames(), QStringList{"Old 50%"});
    connection_parameters old;
    vc::shell::ReadProfileValues("Old 50%", old);
    EXPECT_EQ(old.server_port, "2224");
}

TEST(ConnectProfiles, StoredValuesReadBackWithTheirRules)
{
    Profile store;
    const QString section = ProfileSection("p");
    store.WriteProfileString(section, "Proxy Type", "socks4");
    // Flags are compared with case, unlike the proxy type: "TRUE" and "yes" both read as false.
    store.WriteProfileString(section, "Use Intranet 10.x.x.x", "TRUE");
    store.WriteProfileString(section, "Remember Password Enabled", "yes");
    connection_parameters profile;
    vc::shell::ReadProfileValues("p", profile);
    EXPECT_EQ(profile.proxy_type, vc::shell::kProxySocks4) << "the proxy type reads without case";
    EXPECT_FALSE(profile.use_intranet_10) << "only the exact text true reads as true";
    EXPECT_FALSE(profile.remember_password_enabled);
    // No key was written for this flag, and a missing flag differs from one with an unknown text,
    // which reads as false.
    EXPECT_TRUE(profile.use_intranet_192_168) << "absent flags are true";
    store.WriteProfileString(section, "Proxy Type", "ftp");
    // Read into the same record, so the unknown "ftp" has to replace the earlier SOCKS4 value and
    // not just leave it standing.
    vc::shell::ReadProfileValues("p", profile);
    EXPECT_EQ(profile.proxy_type, vc::shell::kProxyNone);
    // No last profile is stored in this test, so the call reports failure and must leave the
    // caller's string alone.
    QString untouched = "kept";
    EXPECT_FALSE(vc::shell::GetLastProfileDataDirectory(untouched));
    EXPECT_EQ(untouched, "kept");
}

} // namespace

namespace {

TEST(ConnectProfiles, TheSettingsToggleCollapsesToAFractionOfTheFullHeight)
{
    ConnectFixture fixture;
    connection_parameters record;
    fixture.Run(record, [&](CConnectDlg& dialog) {
        auto* button = dialog.findChild<QPushButton*>(QString::number(CConnectDlg::kIdSettings));
        EXPECT_EQ(button->text(), "&Settings >>");
        // The product is cut off, not rounded: a full height of 500 gives 192.5 and so 192. The
        // test has to use the same factor and cast as the dialog.
        EXPECT_EQ(dialog.height(), static_cast<int>(dialog.FullSize().height() * 0.385));
        EXPECT_FALSE(Edit(dialog, CConnectDlg::kIdServerPort)->isEnabled());
        button->click();
        EXPECT_EQ(button->text(), "&Settings <<");
        EXPECT_EQ(dialog.size(), dialog.FullSize());
        EXPECT_TRUE(Edit(dialog, CConnectDlg::kIdServerPort)->isEnabled());
        // Opening the settings does not enable everything; the proxy fields also depend on the
        // chosen proxy type.
        EXPECT_FALSE(Edit(dialog, CConnectDlg::kIdProxyHost)->isEnabled()) << "no proxy chosen";
    });
}

} // namespace

namespace {

TEST(ConnectProfiles, IntranetSettingsChooseTheHostInUseOnOkOnly)
{
    for (const char* button : {"OK", "Cancel"}) {
        ConnectFixture fixture;
        // Each address is one number with its first part in the highest byte: C0, A8, 01, 05 are
        // 192, 168, 1 and 5.
        fixture.addresses = {0x7F000001, 0xC0A80105}; // 127.0.0.1, 192.168.1.5
        connection_parameters record;
        fixture.Run(
            record,
            [&](CConnectDlg& dialog) {
                EXPECT_EQ(vc::test::Control<QLabel>(dialog, CConnectDlg::kIdIntranetLabel)->text(),
                          "*Intranet Server Host:");
                dialog.findChild<QPushButton*>(QString::number(CConnectDlg::kIdSettings))->click();
                // The click returns only when the nested dialog has closed, so the lines below see
                // its outcome. Its answers are scripted by the last argument of Run, before the
                // connect dialog opens.
                dialog.findChild<QPushButton*>(QString::number(CConnectDlg::kIdIntranetSettings))->click();
                const bool ok = std::string(button) == "OK";
                EXPECT_EQ(vc::test::Control<QLabel>(dialog, CConnectDlg::kIdInternetLabel)->text(),
                          ok ? "*Internet Server Host:" : "Internet Server Host:");
                // OK changes the caller's record at once, while the connect dialog is still open.
                EXPECT_EQ(record.use_intranet_192_168, !ok);
            },
            [&](vc::test::ModalScript& script) {
                script.Expect("Vellumcrest - Intranet Settings").Tick("192.168.x.x", false).Press(button);
            });
    }
}

} // namespace

namespace {

TEST(ConnectProfiles, ResetAsksFirstAndBrowseReplacesThePathOnlyWithAChoice)
{
    struct Case
    {
        PromptAnswer reset_answer;
        const char* chosen;
    };
    // An empty choice is what the folder chooser returns when nothing was picked.
    const Case cases[] = {{PromptAnswer::Yes, "/srv/vault/"}, {PromptAnswer::No, ""}};
    for (const Case& c : cases) {
        ConnectFixture fixture;
        fixture.prompter.Answer(c.reset_answer);
        fixture.chosen_folder = c.chosen;
        connection_parameters record;
        fixture.Run(record, [&](CConnectDlg& dialog) {
            dialog.findChild<QPushButton*>(QString::number(CConnectDlg::kIdSettings))->click();
            auto* reset = vc::test::Control<QCheckBox>(dialog, CConnectDlg::kIdResetDatabase);
            // The click ticks the box and asks the question before it returns; the answer No takes
            // the tick off again.
            reset->click();
            EXPECT_EQ(reset->isChecked(), c.reset_answer == PromptAnswer::Yes);
            // Read before browsing, as both the chooser's starting folder and the text to keep if
            // nothing is chosen.
            const QString before = Edit(dialog, CConnectDlg::kIdDatabasePath)->text();
            dialog.findChild<QPushButton*>(QString::number(CConnectDlg::kIdBrowse))->click();
            EXPECT_EQ(fixture.browse_started_at, before);
            EXPECT_EQ(Edit(dialog, CConnectDlg::kIdDatabasePath)->text(),
                      *c.chosen ? QString(c.chosen) : before);
        });
        // One question in both rounds, so taking the tick off after No must not ask again.
        ASSERT_EQ(fixture.prompter.asked().size(), 1u);
        EXPECT_TRUE(
            fixture.prompter.asked()[0].text.startsWith("Resetting your local database will remove all"));
    }
}

} // namespace

namespace {

TEST(ConnectProfiles, AProfileWithoutAFolderGetsTheDataFolderDefaultWhenItCanBeMade)
{
    {
        ConnectFixture fixture;
        const QString expected = fixture.data_home.folder.path() + "/Vellumcrest Data/";
        connection_parameters record;
        fixture.Run(record, [&](CConnectDlg& dialog) {
            EXPECT_EQ(Edit(dialog, CConnectDlg::kIdDatabasePath)->text(), expected);
        });
        // The folder is made when the profile is shown, not on OK: this dialog was cancelled and
        // the folder still exists.
        EXPECT_TRUE(QDir(expected).exists());
    }
    {
        ConnectFixture fixture;
        // A file where the data folder should be: no default can be made.
        const QString blocked = fixture.data_home.folder.path() + "/file";
        // Opening for writing creates the file, and no directory can be made below a path that is
        // a file.
        QFile file(blocked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Set after the fixture has pointed the variable to its own folder, and before Run builds
        // the dialog that looks it up.
        qputenv("XDG_DATA_HOME", blocked.toUtf8());
        connection_parameters record;
        fixture.Run(record, [&](CConnectDlg& dialog) {
            EXPECT_EQ(Edit(dialog, CConnectDlg::kIdDatabasePath)->text(), "");
        });
    }
}

} // namespace
