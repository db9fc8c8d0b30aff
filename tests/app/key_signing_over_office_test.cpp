// Key signing through the program's window against the stand-in office:
// users sign each other's keys from "Key &Signing...", the signatures travel
// to the office (action type 5) and come back in everyone's next session,
// where the fingerprint sheet's trust page shows the trust they bring.
#include "engine/objects/users/vellumcrest_user_info.h"
#include "support/ui/window_over_office.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/listview/sz_list_ctrl.h"
#include "ui/components/users_tree/users_tree_ctrl.h"
#include "ui/security/key_signing/key_signing_dialog.h"
#include "ui/security/key_signing/key_signing_ids.h"
#include "ui/security/keys/fingerprint_dialog.h"
#include "ui/security/keys/fingerprint_ids.h"
#include "ui/shell/frame_parts/host_log_view.h"
#include "ui/shell/frame_parts/host_view.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace vc::app {
namespace key_signing_over_office_test {

constexpr int kKeySigningCommand = 32848;

// The log pane's lines from now on.
class LogLines
{
public:
    explicit LogLines(const MainFrameWiring& wiring)
        : host_(const_cast<MainFrameWiring&>(wiring).Panes().HostView())
    {
        QObject::connect(host_->LogView()->model(), &QAbstractItemModel::rowsInserted, &receiver_,
                         [this](const QModelIndex&, int first, int last) {
                             for (int row = first; row <= last; ++row)
                                 lines_ << host_->LogView()->topLevelItem(row)->text(0);
                         });
    }
    const QStringList& lines() const { return lines_; }

private:
    shell::CHostView* host_;
    QStringList lines_;
    // Ends the connection with this object.
    QObject receiver_;
};

// Signs the user's key from "Key &Signing...", allowing transitive trust as
// the confirmation offers it, and waits until the office answered.
void SignThroughKeySigning(CClientApp& app, test::ModalScript& script, const std::string& user,
                           bool expect_transitive)
{
    MainFrameWiring& wiring = *app.Wiring();
    const LogLines log(wiring);
    bool transitive_offered = !expect_transitive;
    script.Expect(QStringLiteral("Vellumcrest - Key Signing"))
        .Run([&](QWidget* window) {
            auto& dialog = static_cast<security::CKeySigningDialog&>(*window);
            dialog.Tree().SetCurrentItem(dialog.Tree().FindUserItem(user));
            static_cast<QAbstractButton*>(FindControl(&dialog, security::kIdSignKey))->click();
        })
        .Press(QStringLiteral("OK"));
    script.Expect(QStringLiteral("Vellumcrest - Sign Key"))
        .Run([&](QWidget* window) {
            const auto* box =
                static_cast<QAbstractButton*>(FindControl(window, security::kIdAllowTransitiveTrust));
            transitive_offered = box->isChecked() && box->isEnabled();
        })
        .Press(QStringLiteral("Yes"));
    test::WindowOverOffice::RunCommand(app, kKeySigningCommand);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(transitive_offered, expect_transitive);
    ASSERT_TRUE(test::WindowOverOffice::SettlesAfterLogin(app));
    // The queue can be empty a moment before the completion reaches the log.
    EXPECT_TRUE(test::WaitUntil([&] { return log.lines().contains("Key signatures update complete"); },
                                test::kWindowLoginWait))
        << log.lines().join('|').toStdString();
}

struct TrustPage
{
    QString level;
    // Each link of the path: the user signed, then its signer.
    std::vector<QStringList> path;
    std::vector<QString> signers;
};

// The trust page of the user's fingerprint sheet, as the session shows it.
TrustPage TrustPageOf(MainFrameWiring& wiring, test::ModalScript& script, const std::string& user)
{
    std::unique_ptr<vellumcrest_user_info> users;
    EXPECT_TRUE(wiring.Engine().get_local_users_info(users) && users);
    TrustPage page;
    if (!users || users->lookup(user) == nullptr)
        return page;
    script.Expect(QStringLiteral("Vellumcrest - Key Fingerprint for ") + QString::fromStdString(user))
        .Run([&](QWidget* sheet) {
            static_cast<security::CFingerprintDialog*>(sheet)->GetTabControl()->setCurrentIndex(1);
            page.level = static_cast<QLabel*>(FindControl(sheet, kIdTrustLevelText))->text();
            const auto* path = static_cast<CszListCtrl*>(FindControl(sheet, kIdTrustPathList));
            for (int row = 0; row < path->topLevelItemCount(); ++row)
                page.path.push_back({path->topLevelItem(row)->text(0), path->topLevelItem(row)->text(1)});
            const auto* signatures = static_cast<CszListCtrl*>(FindControl(sheet, kIdSignatureList));
            for (int row = 0; row < signatures->topLevelItemCount(); ++row)
                page.signers.push_back(signatures->topLevelItem(row)->text(0));
        })
        .Press(QStringLiteral("OK"));
    security::DoFingerprintDialog(wiring.SecuritySession(), nullptr, *users->lookup(user), -1);
    EXPECT_TRUE(script.finished());
    return page;
}

class KeySigningOverOffice : public test::WindowOverProvisionedOffice
{
protected:
    void SetUp() override
    {
        WindowOverProvisionedOffice::SetUp();
        ProvisionOffice("office", {{"alice", true}, {"bob", false}, {"carol", false}});
    }
};

// Bob signs alice (an officer: transitive trust), alice signs carol; bob then
// trusts carol through alice, and carol sees alice's signature on her key.
TEST_F(KeySigningOverOffice, SignaturesMadeInTheWindowReachTheOtherUsersTrust)
{
    const auto just_log_in = [](CClientApp&, test::ModalScript&, test::ScriptedPrompter&) {};
    WindowSession("alice", just_log_in);
    WindowSession("carol", just_log_in);
    WindowSession("bob", [](CClientApp& app, test::ModalScript& script, test::ScriptedPrompter&) {
        SignThroughKeySigning(app, script, "alice", true);
    });
    WindowSession("alice", [](CClientApp& app, test::ModalScript& script, test::ScriptedPrompter&) {
        SignThroughKeySigning(app, script, "carol", false);
    });

    WindowSession("bob", [](CClientApp& app, test::ModalScript& script, test::ScriptedPrompter&) {
        const TrustPage carol = TrustPageOf(*app.Wiring(), script, "carol");
        EXPECT_EQ(carol.level, "Indirectly trusted");
        // The path carol, alice, bob: alice signed carol, bob signed alice.
        EXPECT_EQ(carol.path, (std::vector<QStringList>{{"carol", "alice"}, {"alice", "bob"}}));
        const TrustPage alice = TrustPageOf(*app.Wiring(), script, "alice");
        EXPECT_EQ(alice.level, "Fully trusted");
    });
    WindowSession("carol", [](CClientApp& app, test::ModalScript& script, test::ScriptedPrompter&) {
        const TrustPage carol = TrustPageOf(*app.Wiring(), script, "carol");
        EXPECT_NE(std::find(carol.signers.begin(), carol.signers.end(), "alice"), carol.signers.end())
            << "alice's signature is on carol's key";
    });
}

} // namespace key_signing_over_office_test
} // namespace vc::app
