// Changing the pass phrase through the program's window against the stand-in
// office: bob changes his from "Change Pass&word..." (after the password
// check), and only the new one logs in afterwards, while no file of his
// local folder keeps his master keys wrapped under the old one; after alice raised the
// minimum length with force upgrade on, bob's next login makes him change a
// pass phrase that is now too short, and the login after that asks nothing.
#include "engine/database/files/vellumcrest_database_paths.h"
#include "support/ui/window_over_office.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/secure_input/obfuscated_edit.h"
#include "ui/security/passphrase/change_password_dialog.h"
#include "ui/security/passphrase/password_check_dialog.h"
#include "ui/security/policy_editor/office_options_dlg.h"
#include "ui/security/policy_editor/office_options_ids.h"
#include "ui/security/policy_editor/office_options_property_page.h"
#include "ui/shell/frame_parts/host_log_view.h"
#include "ui/shell/frame_parts/host_view.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace vc::app {
namespace change_password_over_office_test {

using security::CChangePasswordDlg;
using security::PasswordCheckDialog;

constexpr int kChangePasswordCommand = 32775;
constexpr int kEditPolicyCommand = 32888;
// Compliant with the default rules; thirteen characters.
constexpr char kFirstChange[] = "Zqw7#Vbn9!Kxr";
// Compliant with a minimum length of sixteen.
constexpr char kUpgradedChange[] = "Fxrm8$Qvjp3&Yth5*Dgz";
constexpr int kRaisedMinimumLength = 16;
// Compliant (86 different characters), and long enough that the record,
// which keeps the history of pass phrases, no longer fits where it was.
constexpr char kLongChange[] =
    "se+B&?6V/gw5(N49>-)iQX~LuWxzb]<$:DcPpkGyTr{*|,0h3RtqK2vU!J1l7;m_.AZOf[F=@8#%dno^MS}YIj";

QStringList ChangeLogLines(MainFrameWiring& wiring)
{
    QStringList lines;
    const auto* log = wiring.Panes().HostView()->LogView();
    for (int row = 0; row < log->topLevelItemCount(); ++row)
        lines << log->topLevelItem(row)->text(0);
    return lines;
}

void TypeSecretInto(QWidget* window, int id, const char* text)
{
    auto* field = qobject_cast<CObfuscatedEdit*>(FindControl(window, id));
    ASSERT_NE(field, nullptr) << id;
    field->SetText(ObfuscatedString(text));
    QCoreApplication::sendPostedEvents(window);
}

// The change dialog answered with the new pass phrase, OK.
void AnswerChangeDialog(test::ModalScript& script, const char* passphrase, int& mode)
{
    script.Expect(QStringLiteral("Vellumcrest - Change Password"))
        .Run([passphrase, &mode](QWidget* window) {
            mode = qobject_cast<CChangePasswordDlg*>(window)->Mode();
            TypeSecretInto(window, CChangePasswordDlg::kIdNewPassphrase, passphrase);
            TypeSecretInto(window, CChangePasswordDlg::kIdConfirmation, passphrase);
            EXPECT_TRUE(qobject_cast<CChangePasswordDlg*>(window)->Criteria().IsEmpty())
                << qobject_cast<CChangePasswordDlg*>(window)->Criteria().Rows().join('|').toStdString();
        })
        .Press(QStringLiteral("OK"));
}

class ChangePasswordOverOffice : public test::WindowOverProvisionedOffice
{
protected:
    void SetUp() override
    {
        WindowOverProvisionedOffice::SetUp();
        ProvisionOffice("office", {{"alice", true}, {"bob", false}});
    }

    // A login with the pass phrase given, the login-time dialogs answered by
    // `then`; true once it settled online.
    bool LoginWith(CClientApp& app, test::ModalScript& script, const std::string& user,
                   const char* passphrase, const std::function<void(test::ModalScript&)>& then = {})
    {
        WriteOfficeProfile(user, office_name_.c_str(), office_->port());
        app.Wiring()->Client().get_crypto_manager().set_passphrase_hash_clock(&test::FakeClock::tick);
        test::AnswerConnectDialog(script, QString::fromLatin1(passphrase));
        if (then)
            then(script);
        Run(app, shell::CMainFrameSession::kConnectCommand);
        return Settles(app) && app.Wiring()->Data().IsOnline(true);
    }

    // Bob's session changes his pass phrase from the command to kFirstChange
    // (or the one given); `before` runs before the command, `accepted` once
    // the office took the change.
    void BobChangesOnRequest(const std::function<void(CClientApp&)>& before = {},
                             const std::function<void(CClientApp&)>& accepted = {},
                             const char* new_passphrase = kFirstChange)
    {
        WindowSession(
            "bob", [&](CClientApp& app, test::ModalScript& script, test::ScriptedPrompter& prompter) {
                MainFrameWiring& wiring = *app.Wiring();
                if (before)
                    before(app);
                // The first login's own change logged the line already.
                const auto completions = [&] {
                    return ChangeLogLines(wiring).count(QStringLiteral("User data update complete"));
                };
                const auto earlier_completions = completions();
                script.Expect(QStringLiteral("Vellumcrest - Password Check"))
                    .Run([&](QWidget* window) {
                        TypeSecretInto(window, PasswordCheckDialog::kIdPassphrase,
                                       ChosenPassphrase("bob").c_str());
                    })
                    .Press(QStringLiteral("OK"));
                int mode = -1;
                AnswerChangeDialog(script, new_passphrase, mode);
                RunCommand(app, kChangePasswordCommand);
                EXPECT_TRUE(script.finished());
                EXPECT_EQ(mode, CChangePasswordDlg::kModeRequest);
                EXPECT_TRUE(test::WaitUntil([&] { return completions() > earlier_completions; },
                                            test::kWindowLoginWait))
                    << ChangeLogLines(wiring).join('|').toStdString();
                EXPECT_TRUE(prompter.asked().empty());
                if (accepted)
                    accepted(app);
            });
    }
};

TEST_F(ChangePasswordOverOffice, BobChangesHisPassphraseOnRequest)
{
    WindowSession("alice", [](CClientApp&, test::ModalScript&, test::ScriptedPrompter&) {});
    BobChangesOnRequest();

    {
        SCOPED_TRACE("bob's old pass phrase, then the new one");
        test::ScriptedPrompter prompter;
        CClientApp app(prompter);
        ASSERT_TRUE(app.InitInstance());
        {
            test::ModalScript script;
            prompter.Answer(PromptAnswer::Ok);
            WriteOfficeProfile("bob", office_name_.c_str(), office_->port());
            test::AnswerConnectDialog(script, QString::fromStdString(ChosenPassphrase("bob")));
            Run(app, shell::CMainFrameSession::kConnectCommand);
            EXPECT_TRUE(test::WaitUntil([&] { return !prompter.asked().empty(); }, test::kWindowLoginWait));
            EXPECT_FALSE(app.Wiring()->Data().IsOnline(true));
            EXPECT_TRUE(script.finished());
            // The next Connect waits, as a person's would, for the engine to close the refused session.
            EXPECT_TRUE(test::WaitUntil(
                [&] { return app.Wiring()->Engine().get_state() == shell::EnginePort::kClosed; },
                test::kWindowLoginWait));
        }
        {
            test::ModalScript script;
            EXPECT_TRUE(LoginWith(app, script, "bob", kFirstChange));
            EXPECT_TRUE(script.finished());
            EXPECT_EQ(prompter.asked().size(), 1u);
        }
        EXPECT_TRUE(Disconnect(app));
        app.ExitInstance(0);
    }
}

// The files under the folder that hold any of the byte strings, each named
// with the index of the string it holds.
std::vector<std::string> FilesHoldingAnyOf(const std::string& folder, const std::vector<std::string>& pieces)
{
    std::vector<std::string> holders;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (std::size_t i = 0; i < pieces.size(); ++i)
            if (bytes.find(pieces[i]) != std::string::npos)
                holders.push_back(entry.path().filename().string() + " holds " + std::to_string(i));
    }
    return holders;
}

// A copy of bob's local folder (a backup, the disk of a lost laptop) with his
// old pass phrase must not open his master keys: once the office accepted the
// change, no file keeps the wrapped keys of his record from before it, also
// when the changed record is written elsewhere and the old one's place is freed.
TEST_F(ChangePasswordOverOffice, NoLocalFileKeepsBobsMasterKeysWrappedUnderHisOldPassphrase)
{
    WindowSession("alice", [](CClientApp&, test::ModalScript&, test::ScriptedPrompter&) {});
    std::string bobs_folder;
    ASSERT_TRUE(DatabaseFolderPath(data_.path().string(), "bob", office_name_, bobs_folder));
    // The signing and the encryption master key, as bob's record held them.
    const auto wrapped_keys = [](CClientApp& app) {
        std::vector<std::string> keys;
        std::unique_ptr<vellumcrest_user> bob;
        EXPECT_TRUE(app.Wiring()->Engine().get_current_user(bob) && bob);
        if (bob)
            for (const ClearBuffer* wrapped : {&bob->master_keys().get_wrapped_signing_key(),
                                               &bob->master_keys().get_wrapped_encryption_key()})
                keys.emplace_back(reinterpret_cast<const char*>(wrapped->GetData()), wrapped->GetSize());
        return keys;
    };
    std::vector<std::string> old_wrapped_keys;
    BobChangesOnRequest(
        [&](CClientApp& app) {
            old_wrapped_keys = wrapped_keys(app);
            ASSERT_EQ(FilesHoldingAnyOf(bobs_folder, old_wrapped_keys),
                      (std::vector<std::string>{"vellumcrest.dat holds 0", "vellumcrest.dat holds 1"}));
        },
        [&](CClientApp& app) {
            const std::vector<std::string> new_wrapped_keys = wrapped_keys(app);
            ASSERT_EQ(new_wrapped_keys.size(), 2u);
            EXPECT_NE(new_wrapped_keys[0], old_wrapped_keys[0]);
            EXPECT_NE(new_wrapped_keys[1], old_wrapped_keys[1]);
            EXPECT_EQ(FilesHoldingAnyOf(bobs_folder, old_wrapped_keys), std::vector<std::string>{});
        },
        kLongChange);
    ASSERT_EQ(old_wrapped_keys.size(), 2u);
    EXPECT_EQ(FilesHoldingAnyOf(bobs_folder, old_wrapped_keys), std::vector<std::string>{})
        << "after the session";
}

TEST_F(ChangePasswordOverOffice, AStricterPolicyMakesBobChangeAtHisNextLoginOnce)
{
    WindowSession("alice", [](CClientApp&, test::ModalScript&, test::ScriptedPrompter&) {});
    BobChangesOnRequest();
    ASSERT_FALSE(HasFatalFailure());

    WindowSession("alice", [&](CClientApp& app, test::ModalScript& script, test::ScriptedPrompter& prompter) {
        MainFrameWiring& wiring = *app.Wiring();
        script.Expect(QStringLiteral("Vellumcrest - Security Policy"))
            .Run([](QWidget* window) {
                auto& sheet = static_cast<security::COfficeOptionsDlg&>(*window);
                sheet.GetTabControl()->setCurrentIndex(1);
                // A change counts once the page has filled itself, as a person's does.
                const auto& page = *static_cast<security::COfficeOptionsPropertyPage*>(sheet.GetActivePage());
                ASSERT_TRUE(test::WaitUntil([&] { return !page.IsInitialising(); }));
                static_cast<QLineEdit*>(FindControl(window, security::kIdMinimumLength))
                    ->setText(QString::number(kRaisedMinimumLength));
                auto* force = static_cast<QAbstractButton*>(FindControl(window, security::kIdForceUpgrade));
                if (!force->isChecked())
                    force->click();
            })
            .Press(QStringLiteral("OK"));
        RunCommand(app, kEditPolicyCommand);
        EXPECT_TRUE(script.finished());
        EXPECT_TRUE(test::WaitUntil(
            [&] { return ChangeLogLines(wiring).contains("Security policy update complete"); },
            test::kWindowLoginWait))
            << ChangeLogLines(wiring).join('|').toStdString();
        const COfficeOptions& policy = wiring.Data().GetOfficeOptions();
        EXPECT_EQ(policy.MinimumPasswordLength, kRaisedMinimumLength);
        EXPECT_TRUE(policy.ForceUpgrade);
        EXPECT_TRUE(prompter.asked().empty());
    });
    ASSERT_FALSE(HasFatalFailure());

    SCOPED_TRACE("bob's two logins after the stricter policy");
    test::ScriptedPrompter prompter;
    CClientApp app(prompter);
    ASSERT_TRUE(app.InitInstance());
    {
        test::ModalScript script;
        int mode = -1;
        prompter.Answer(PromptAnswer::Ok);
        EXPECT_TRUE(LoginWith(app, script, "bob", kFirstChange, [&mode](test::ModalScript& login) {
            AnswerChangeDialog(login, kUpgradedChange, mode);
        }));
        EXPECT_TRUE(script.finished());
        EXPECT_EQ(mode, CChangePasswordDlg::kModeNotCompliant);
        ASSERT_EQ(prompter.asked().size(), 1u);
        EXPECT_EQ(prompter.asked()[0].text,
                  QStringLiteral("Your password does not comply with the office security policy.  You must "
                                 "change your password at this time."));
        EXPECT_TRUE(test::WaitUntil(
            [&] { return ChangeLogLines(*app.Wiring()).contains("User data update complete"); },
            test::kWindowLoginWait))
            << ChangeLogLines(*app.Wiring()).join('|').toStdString();
    }
    EXPECT_TRUE(Disconnect(app));
    {
        test::ModalScript script;
        EXPECT_TRUE(LoginWith(app, script, "bob", kUpgradedChange));
        EXPECT_TRUE(script.finished());
        EXPECT_EQ(prompter.asked().size(), 1u) << "the login after the change asks nothing";
    }
    EXPECT_TRUE(Disconnect(app));
    app.ExitInstance(0);
}

} // namespace change_password_over_office_test
} // namespace vc::app
