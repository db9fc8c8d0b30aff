// Remembered pass phrases and proxy passwords: only ever in the secret store,
// forgotten at the first edit, and never in the settings file.
#include "connect_fixture.h"

#include "ui/components/profile/profile.h"
#include "ui/components/warnings/warning_kinds.h"
#include "ui/security/office_options.h"
#include "ui/shell/connect/connect_settings.h"

#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

using vc::shell::CConnectDlg;
using vc::shell::connection_parameters;
using vc::shell::SecretKey;
using vc::test::ConnectFixture;
using vc::test::Edit;
using vc::test::TypePassword;

// Checks where the connect dialog keeps pass phrases and proxy passwords, using a fake secret
// store that can be made unavailable or made to refuse. The tests run the dialog, or its static
// remember function, then look in the store under keys made of the profile name and the secret's
// name. They also search the raw bytes of the settings file, so that a secret written under an
// unexpected key would be found too.
const QString kRememberKey = "alpha/Remember Password";
const QString kProxyKey = "alpha/Proxy Password";

// Stores no server port; the dialog fills in its default, so OK can succeed in the tests that
// accept.
void WriteProfile(const QString& folder)
{
    Profile store;
    const QString section = vc::shell::ProfileSection("alpha");
    store.WriteProfileString(section, "User Name", "alice");
    store.WriteProfileString(section, "Office Name", "acme");
    store.WriteProfileString(section, "Data Directory", folder);
    store.WriteProfileString(section, "Intranet Server Host", "10.0.0.1");
}

QByteArray SettingsFileBytes()
{
    QSettings settings(Profile::kOrganisation, Profile::kApplication);
    // Writes pending changes out first; otherwise the file could lack the values the tests search
    // for.
    settings.sync();
    QFile file(settings.fileName());
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << settings.fileName().toStdString();
    return file.readAll();
}

TEST(ConnectSecrets, ARememberedPassPhraseIsShownAndForgottenAtTheFirstEdit)
{
    struct Case
    {
        const char* field;
        std::function<void(CConnectDlg&)> edit;
    };
    // The first case edits nothing and shows that loading alone does not forget the pass phrase.
    const Case cases[] = {
        {"none", [](CConnectDlg&) {}},
        {"user name", [](CConnectDlg& d) { Edit(d, CConnectDlg::kIdUserName)->setText("bob"); }},
        {"office name", [](CConnectDlg& d) { Edit(d, CConnectDlg::kIdOfficeName)->setText("other"); }},
        {"pass phrase", [](CConnectDlg& d) { TypePassword(d, CConnectDlg::kIdPassword, "new phrase"); }},
    };
    for (const Case& c : cases) {
        ConnectFixture fixture;
        WriteProfile(fixture.data.path());
        ASSERT_TRUE(fixture.secrets.Store(kRememberKey, ObfuscatedString("remembered")));
        connection_parameters record;
        fixture.Run(record, [&](CConnectDlg& dialog) {
            auto* box = vc::test::Control<QCheckBox>(dialog, CConnectDlg::kIdRememberPassword);
            const auto* field = vc::test::Control<CObfuscatedEdit>(dialog, CConnectDlg::kIdPassword);
            EXPECT_EQ(field->SecureText().Compare("remembered"), 0);
            EXPECT_TRUE(box->isChecked());
            EXPECT_TRUE(box->isEnabled());
            // Loading fills the same fields the user edits, so changes may count as edits only
            // once loading is done.
            EXPECT_TRUE(dialog.ChangeHandlerArmed());
            c.edit(dialog);
            const bool edited = std::string(c.field) != "none";
            // Looked up while the dialog is still open: the secret goes at the edit itself, so
            // cancelling afterwards does not bring it back.
            EXPECT_EQ(fixture.secrets.Holds(kRememberKey), !edited) << c.field << ": forgotten before OK";
            EXPECT_EQ(box->isChecked(), !edited) << c.field;
        });
    }
}

TEST(ConnectSecrets, TickingRememberAsksTwiceAndNoUnticks)
{
    for (const PromptAnswer answer : {PromptAnswer::Yes, PromptAnswer::No}) {
        ConnectFixture fixture;
        WriteProfile(fixture.data.path());
        fixture.prompter.Answer(answer);
        connection_parameters record;
        fixture.Run(
            record,
            [&](CConnectDlg& dialog) {
                TypePassword(dialog, CConnectDlg::kIdPassword, "pass phrase");
                auto* box = vc::test::Control<QCheckBox>(dialog, CConnectDlg::kIdRememberPassword);
                // A click on a disabled box does nothing, and the checks after it would then
                // mislead.
                ASSERT_TRUE(box->isEnabled());
                box->click();
                EXPECT_EQ(box->isChecked(), answer == PromptAnswer::Yes);
            },
            [](vc::test::ModalScript& script) { script.Expect(WarningTitle(12, "test")).Press("OK"); });
        ASSERT_EQ(fixture.prompter.asked().size(), 1u);
        EXPECT_EQ(fixture.prompter.asked()[0].text,
                  "The remember password option may reduce the security of your "
                  "data.  Are you sure you want to take this action?");
    }
}

TEST(ConnectSecrets, DoRememberPasswordKeepsTheSecretOnlyWhereThePolicyAndTheKeychainAllow)
{
    struct Case
    {
        const char* name;
        bool available;
        bool refuse_store;
        bool remember;
        bool allowed;
        bool held_after;
        const char* enabled_after;
    };
    // The flag and the secret are separate: if the keychain refuses, the old secret is gone but
    // the flag stays "true". The flag turns "false" only when the policy forbids remembering or
    // there is no keychain.
    const Case cases[] = {
        {"remember", true, false, true, true, true, "true"},
        {"policy forbids", true, false, true, false, false, "false"},
        {"not asked to", true, false, false, true, false, "true"},
        {"keychain refuses", true, true, true, true, false, "true"},
        {"no keychain", false, false, true, true, false, "false"},
    };
    for (const Case& c : cases) {
        vc::test::FakeSecretStore secrets;
        // An older secret is put in first, so that a row expecting nothing held proves a removal.
        // This has to happen before the store is made unavailable or refusing.
        ASSERT_TRUE(secrets.Store(kRememberKey, ObfuscatedString("old")));
        secrets.available = c.available;
        secrets.refuse_store = c.refuse_store;
        COfficeOptions policy;
        policy.AllowRememberPassword = c.allowed;
        CConnectDlg::DoRememberPassword(secrets, QStringLiteral("alpha"), c.remember,
                                        ObfuscatedString("passphrase7"), &policy);
        // Switched on again so that the test itself can look into the store.
        secrets.available = true;
        ObfuscatedString held;
        const bool holds = secrets.Load(kRememberKey, held);
        // Without a keychain nothing is checked about the old secret, only the flag and the
        // settings file.
        if (c.available) {
            EXPECT_EQ(holds, c.held_after) << c.name;
            if (c.held_after) {
                EXPECT_EQ(held.Compare("passphrase7"), 0) << c.name;
            }
        }
        EXPECT_EQ(Profile().GetProfileString(vc::shell::ProfileSection("alpha"), "Remember Password Enabled"),
                  c.enabled_after)
            << c.name;
        EXPECT_FALSE(SettingsFileBytes().contains("passphrase7")) << c.name;
    }
}

TEST(ConnectSecrets, WithoutAKeychainRememberingIsOffAndNoSecretReachesTheSettings)
{
    // The settings keep the profile from the first round, but the second round has a new and empty
    // secret store, so no secret carries over.
    for (const bool available : {true, false}) {
        ConnectFixture fixture;
        fixture.secrets.available = available;
        WriteProfile(fixture.data.path());
        connection_parameters record;
        const int result = fixture.Run(record, [&](CConnectDlg& dialog) {
            EXPECT_EQ(dialog.ProtectionAvailable(), available);
            TypePassword(dialog, CConnectDlg::kIdPassword, "loginphrase1");
            EXPECT_EQ(vc::test::Control<QCheckBox>(dialog, CConnectDlg::kIdRememberPassword)->isEnabled(),
                      available);
            auto* proxy = vc::test::Control<QComboBox>(dialog, CConnectDlg::kIdProxyType);
            proxy->setCurrentIndex(2);
            // Sent by hand because setCurrentIndex does not emit it; this choice is the one that
            // enables the proxy's user name and password.
            emit proxy->activated(2);
            Edit(dialog, CConnectDlg::kIdProxyHost)->setText("proxy.example.org");
            TypePassword(dialog, CConnectDlg::kIdProxyPassword, "proxysecret1");
            dialog.accept();
        });
        ASSERT_EQ(result, 1) << available;
        EXPECT_EQ(fixture.secrets.Holds(kProxyKey), available);
        const QByteArray bytes = SettingsFileBytes();
        EXPECT_FALSE(bytes.contains("proxysecret1")) << available;
        EXPECT_FALSE(bytes.contains("loginphrase1")) << available;
        // Catches a stored password key of whatever name ends that way. The flag "Remember
        // Password Enabled" does not match, as more text follows before its equals sign.
        EXPECT_FALSE(bytes.contains("Password=")) << bytes.toStdString();

        // Loaded again, the proxy password comes back only from the keychain.
        connection_parameters again;
        // Uses the same fixture, so the store is as available as it was when saving; without it
        // the field comes back empty.
        fixture.Run(again, [&](CConnectDlg& dialog) {
            const auto* field = vc::test::Control<CObfuscatedEdit>(dialog, CConnectDlg::kIdProxyPassword);
            EXPECT_EQ(field->SecureText().Compare(available ? "proxysecret1" : ""), 0) << available;
        });
    }
}

} // namespace
