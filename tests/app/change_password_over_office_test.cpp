// Changing the pass phrase through the program's window against the stand-in
// office: bob changes his from "Change Pass&word..." (after the password
// check), and only the new one logs in afterwards.
#include "support/ui/window_over_office.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/secure_input/obfuscated_edit.h"
#include "ui/security/passphrase/change_password_dialog.h"
#include "ui/security/passphrase/password_check_dialog.h"
#include "ui/shell/frame_parts/host_log_view.h"
#include "ui/shell/frame_parts/host_view.h"

#include <QAbstractButton>
#include <QCoreApplication>

#include <gtest/gtest.h>

namespace vc::app {
namespace change_password_over_office_test {

using security::CChangePasswordDlg;
using security::PasswordCheckDialog;

constexpr int kChangePasswordCommand = 32775;
// Compliant with the default rules.
constexpr char kFirstChange[] = "Zqw7#Vbn9!Kxr";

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

    // A login with the pass phrase given; true once it settled online.
    bool LoginWith(CClientApp& app, test::ModalScript& script, const std::string& user,
                   const char* passphrase)
    {
        WriteOfficeProfile(user, office_name_.c_str(), office_->port());
        app.Wiring()->Client().get_crypto_manager().set_passphrase_hash_clock(&test::FakeClock::tick);
        test::AnswerConnectDialog(script, QString::fromLatin1(passphrase));
        Run(app, shell::CMainFrameSession::kConnectCommand);
        return Settles(app) && app.Wiring()->Data().IsOnline(true);
    }
};

TEST_F(ChangePasswordOverOffice, BobChangesHisPassphraseOnRequest)
{
    WindowSession("alice", [](CClientApp&, test::ModalScript&, test::ScriptedPrompter&) {});

    WindowSession("bob", [&](CClientApp& app, test::ModalScript& script, test::ScriptedPrompter& prompter) {
        MainFrameWiring& wiring = *app.Wiring();
        script.Expect(QStringLiteral("Vellumcrest - Password Check"))
            .Run([&](QWidget* window) {
                TypeSecretInto(window, PasswordCheckDialog::kIdPassphrase, ChosenPassphrase("bob").c_str());
            })
            .Press(QStringLiteral("OK"));
        int mode = -1;
        AnswerChangeDialog(script, kFirstChange, mode);
        RunCommand(app, kChangePasswordCommand);
        EXPECT_TRUE(script.finished());
        EXPECT_EQ(mode, CChangePasswordDlg::kModeRequest);
        EXPECT_TRUE(
            test::WaitUntil([&] { return ChangeLogLines(wiring).contains("User data update complete"); },
                            test::kWindowLoginWait))
            << ChangeLogLines(wiring).join('|').toStdString();
        EXPECT_TRUE(prompter.asked().empty());
    });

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

} // namespace change_password_over_office_test
} // namespace vc::app
