// The account-recovery enrolment: the count of chosen agents against the
// policy's total, which agents start checked (the record's, else the
// policy's defaults, never the user), when OK is offered, Read Me before the
// selection at login, key signing for untrusted agents, what OK hands the
// engine, Cancel, and an office without another user.
#include "account_recovery_bench.h"

#include "ui/components/dialogs/control_ids.h"
#include "ui/components/secure_input/obfuscated_edit.h"
#include "ui/security/account_recovery/account_recovery_enrollment_dialog.h"
#include "ui/security/account_recovery/account_recovery_ids.h"
#include "ui/security/qt_security_dialogs.h"

#include <QKeyEvent>
#include <QLabel>

#include <gtest/gtest.h>

#include <functional>

namespace vc::test {
namespace {

using vc::security::AccountRecoveryEnrollmentDialog;

struct EnrollmentView
{
    QString title;
    QString count;
    int count_image = -1;
    bool ok = false;
    bool tree_enabled = false;
    std::vector<std::string> checked;
    std::vector<std::string> shown;
};

EnrollmentView ViewOf(AccountRecoveryEnrollmentDialog& dialog)
{
    EnrollmentView view;
    view.title = dialog.windowTitle();
    const auto* count = qobject_cast<QLabel*>(FindControl(&dialog, vc::security::kIdRecoveryCountText));
    view.count = count->text();
    view.count_image =
        FindControl(&dialog, vc::security::kIdRecoveryCountIcon)->property("imageIndex").toInt();
    view.ok = FindControl(&dialog, kIdOk)->isEnabled();
    view.tree_enabled = dialog.Tree().isEnabled();
    view.checked = CheckedUsers(dialog.Tree());
    view.shown = ShownUsers(dialog.Tree());
    return view;
}

QString TrustText(const QWidget& dialog)
{
    return qobject_cast<QLabel*>(FindControl(&dialog, vc::security::kIdRecoveryTrustText))->text();
}

void PassTheCheck(RecoveryBench& b)
{
    b.modal.Expect(QStringLiteral("Vellumcrest - Password Check"))
        .Run([](QWidget* window) {
            for (auto* edit : window->findChildren<CObfuscatedEdit*>())
                edit->SetText(ObfuscatedString("alice pass phrase"));
        })
        .Press(QStringLiteral("OK"));
}

// Runs the dialog for the reason: the check passed first for reason 0, the
// box answered for reason 1, then the action inside, then the button.
int RunEnrollment(RecoveryBench& b, int reason, vc::shell::KeySignatures& signatures,
                  const std::function<void(AccountRecoveryEnrollmentDialog&)>& act, const QString& end_button,
                  bool starred = false, bool discard = false)
{
    if (reason == 0)
        PassTheCheck(b);
    else
        b.prompter.Answer(PromptAnswer::Ok);
    // Cancel after a change asks first.
    if (discard)
        b.prompter.Answer(PromptAnswer::Yes);
    AccountRecoveryEnrollmentDialog dialog(reason, *b.record, b.session, b.users, signatures);
    b.modal.Expect(starred ? kRecoveryEnrollmentTitle + QStringLiteral(" *") : kRecoveryEnrollmentTitle)
        .Run([&](QWidget*) {
            QCoreApplication::sendPostedEvents();
            act(dialog);
        });
    if (!end_button.isEmpty())
        b.modal.Press(end_button);
    return dialog.DoModal();
}

TEST(AccountRecoveryEnrollment, TheCountAgainstTheTotalDecidesOk)
{
    RecoveryBench b;
    b.session.policy.RecoveryTotal = 3;
    b.Trust({"bob", "carol", "frank"});
    vc::shell::KeySignatures signatures;
    EnrollmentView empty, two, three;
    QString trust_none, trust_full;
    RunEnrollment(
        b, 0, signatures,
        [&](AccountRecoveryEnrollmentDialog& dialog) {
            empty = ViewOf(dialog);
            trust_none = TrustText(dialog);
            ToggleUser(dialog.Tree(), "bob");
            ToggleUser(dialog.Tree(), "carol");
            two = ViewOf(dialog);
            ToggleUser(dialog.Tree(), "frank");
            three = ViewOf(dialog);
            trust_full = TrustText(dialog);
        },
        QStringLiteral("Cancel"), false, true);
    EXPECT_EQ(empty.shown, (std::vector<std::string>{"bob", "carol", "erin", "frank"}))
        << "every user but alice (the tree leaves out the disabled dave)";
    EXPECT_EQ(empty.count, QStringLiteral("0 of 3"));
    EXPECT_EQ(trust_none, QStringLiteral("Unknown"));
    EXPECT_FALSE(empty.ok);
    EXPECT_EQ(empty.title, kRecoveryEnrollmentTitle) << "nothing chosen yet";

    EXPECT_EQ(two.count, QStringLiteral("2 of 3"));
    EXPECT_EQ(two.count_image, vc::security::kRecoveryCrossImage);
    EXPECT_FALSE(two.ok);
    EXPECT_EQ(two.title, kRecoveryEnrollmentTitle + QStringLiteral(" *"));
    EXPECT_EQ(three.count, QStringLiteral("3 of 3"));
    EXPECT_EQ(three.count_image, vc::security::kRecoveryTickImage);
    EXPECT_TRUE(three.ok);
    EXPECT_EQ(trust_full, QStringLiteral("Fully trusted"));
}

TEST(AccountRecoveryEnrollment, TheStartingAgentsComeFromTheRecordElseFromThePolicy)
{
    const struct
    {
        const char* what;
        std::vector<std::string> stored; // empty: not enrolled
        std::vector<std::string> defaults;
        std::vector<std::string> checked;
        bool modified;
        bool ok;
    } cases[] = {
        {"the record's agents, unchanged", {"bob", "carol"}, {"frank"}, {"bob", "carol"}, false, false},
        {"the defaults make the total", {}, {"alice", "carol", "frank"}, {"carol", "frank"}, true, true},
        {"the defaults fall short", {}, {"frank"}, {"frank"}, true, false},
        {"a default no longer in the office", {}, {"zed", "carol"}, {"carol"}, true, false},
        {"a stored agent gone, the rest kept", {"bob", "zed"}, {"frank"}, {"bob"}, false, false},
        {"neither", {}, {}, {}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecoveryBench b;
        b.session.policy.SetDefaultRecoveryAgents(c.defaults);
        if (!c.stored.empty())
            RecoveryBench::MarkEnrolled(*b.record, c.stored);
        vc::shell::KeySignatures signatures;
        EnrollmentView view;
        bool modified = false;
        RunEnrollment(
            b, 0, signatures,
            [&](AccountRecoveryEnrollmentDialog& dialog) {
                view = ViewOf(dialog);
                modified = dialog.IsModified();
            },
            QStringLiteral("Cancel"), c.modified, c.modified);
        EXPECT_EQ(view.checked, c.checked);
        EXPECT_EQ(modified, c.modified);
        EXPECT_EQ(view.title.endsWith(QStringLiteral(" *")), c.modified);
        EXPECT_EQ(view.ok, c.ok);
    }
}

TEST(AccountRecoveryEnrollment, AnEnrolledUsersChangeBackAndForthEnablesOk)
{
    RecoveryBench b;
    RecoveryBench::MarkEnrolled(*b.record, {"bob", "carol"});
    vc::shell::KeySignatures signatures;
    EnrollmentView off, on;
    RunEnrollment(
        b, 0, signatures,
        [&](AccountRecoveryEnrollmentDialog& dialog) {
            ToggleUser(dialog.Tree(), "carol");
            off = ViewOf(dialog);
            ToggleUser(dialog.Tree(), "carol");
            on = ViewOf(dialog);
        },
        QStringLiteral("Cancel"), false, true);
    EXPECT_FALSE(off.ok);
    EXPECT_EQ(on.checked, (std::vector<std::string>{"bob", "carol"}));
    EXPECT_TRUE(on.ok);
    EXPECT_TRUE(on.title.endsWith(QStringLiteral(" *")));
}

TEST(AccountRecoveryEnrollment, AtLoginTheSelectionWaitsForReadMeWhichEnterOpens)
{
    RecoveryBench b;
    b.session.policy.SetDefaultRecoveryAgents({"bob", "carol"});
    vc::shell::KeySignatures signatures;
    EnrollmentView before, after;
    bool attention_before = false, attention_after = true;
    RunEnrollment(
        b, 1, signatures,
        [&](AccountRecoveryEnrollmentDialog& dialog) {
            before = ViewOf(dialog);
            attention_before = FindControl(&dialog, vc::security::kIdRecoveryAttention)->isVisibleTo(&dialog);
            b.modal.Expect(kRecoveryReadMeTitle).Press(QStringLiteral("OK"));
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(&dialog.Tree(), &enter);
            after = ViewOf(dialog);
            attention_after = FindControl(&dialog, vc::security::kIdRecoveryAttention)->isVisibleTo(&dialog);
        },
        QStringLiteral("Cancel"), false, true);
    ASSERT_FALSE(b.prompter.asked().empty());
    EXPECT_EQ(b.prompter.asked().front().text,
              QStringLiteral("A Security Officer has enabled the Account Recovery feature.  Please enroll at "
                             "this time."));
    EXPECT_FALSE(b.engine.Called("check_current_user_passphrase")) << "no pass phrase at login";
    EXPECT_FALSE(before.tree_enabled);
    EXPECT_FALSE(before.ok) << "the defaults wait for Read Me";
    EXPECT_FALSE(before.title.endsWith(QStringLiteral(" *")));
    EXPECT_TRUE(attention_before);
    EXPECT_TRUE(after.tree_enabled);
    EXPECT_TRUE(after.ok) << "the defaults count once Read Me was seen";
    EXPECT_TRUE(after.title.endsWith(QStringLiteral(" *")));
    EXPECT_FALSE(attention_after);
}

TEST(AccountRecoveryEnrollment, OkEnrolsTheAgentsInNameOrderWithTheSnapshotsNewestTime)
{
    RecoveryBench b;
    b.Trust({"bob", "frank"});
    vc::shell::KeySignatures signatures;
    const int result = RunEnrollment(
        b, 0, signatures,
        [&](AccountRecoveryEnrollmentDialog& dialog) {
            ToggleUser(dialog.Tree(), "frank");
            ToggleUser(dialog.Tree(), "bob");
        },
        QStringLiteral("OK"));
    EXPECT_EQ(result, kIdOk);
    EXPECT_EQ(b.engine.script.enrolled_agents, (std::vector<std::string>{"bob", "frank"}));
    EXPECT_EQ(b.engine.script.enrolled_threshold, 2);
    EXPECT_EQ(b.engine.script.enrolled_key_timestamp, b.users.get_newest_user_timestamp());
    EXPECT_TRUE(signatures.empty()) << "all trusted: no key signing";
}

TEST(AccountRecoveryEnrollment, AnEngineThatDoesNotEnrolKeepsTheDialogOpen)
{
    RecoveryBench b;
    b.Trust({"bob", "frank"});
    b.engine.script.enroll_account_recovery = [](vellumcrest_user&, std::int32_t,
                                                 const std::vector<std::string>&) { return false; };
    vc::shell::KeySignatures signatures;
    bool still_open = false;
    const int result = RunEnrollment(
        b, 0, signatures,
        [&](AccountRecoveryEnrollmentDialog& dialog) {
            ToggleUser(dialog.Tree(), "frank");
            ToggleUser(dialog.Tree(), "bob");
            FindControl(&dialog, kIdOk)->setFocus();
            qobject_cast<QAbstractButton*>(FindControl(&dialog, kIdOk))->click();
            still_open = dialog.isVisible();
        },
        QStringLiteral("Cancel"), false, true);
    EXPECT_TRUE(still_open);
    EXPECT_EQ(result, kIdCancel);
}

TEST(AccountRecoveryEnrollment, UntrustedAgentsGoThroughKeySigningWhoseCancelEnrolsNothing)
{
    RecoveryBench b;
    b.Trust({"frank"});
    vc::shell::KeySignatures signatures;
    bool still_open = false;
    bool removal_offered = true;
    const int result = RunEnrollment(
        b, 0, signatures,
        [&](AccountRecoveryEnrollmentDialog& dialog) {
            ToggleUser(dialog.Tree(), "carol");
            ToggleUser(dialog.Tree(), "frank");
            b.modal.Expect(kUntrustedUsersTitle)
                .Run([&](QWidget* window) {
                    removal_offered = ButtonOf(window, vc::security::kIdRemoveAllUntrusted)->isEnabled();
                })
                .Press(QStringLiteral("Cancel"));
            qobject_cast<QAbstractButton*>(FindControl(&dialog, kIdOk))->click();
            still_open = dialog.isVisible();
        },
        QStringLiteral("Cancel"), false, true);
    EXPECT_TRUE(still_open);
    EXPECT_FALSE(removal_offered) << "the agents are the user's choice";
    EXPECT_FALSE(b.engine.Called("enroll_in_account_recovery"));
    EXPECT_TRUE(signatures.empty());
    EXPECT_EQ(result, kIdCancel);
}

TEST(AccountRecoveryEnrollment, CancelWithoutChangesClosesAtOnceAndKeepsThePlacement)
{
    RecoveryBench b;
    vc::shell::KeySignatures signatures;
    QSize resized, reopened;
    EXPECT_EQ(RunEnrollment(
                  b, 0, signatures,
                  [&](AccountRecoveryEnrollmentDialog& dialog) {
                      dialog.resize(dialog.width() + 70, dialog.height() + 30);
                      resized = dialog.size();
                  },
                  QStringLiteral("Cancel")),
              kIdCancel);
    EXPECT_TRUE(b.prompter.asked().empty()) << "no question without a change";
    RunEnrollment(
        b, 0, signatures, [&](AccountRecoveryEnrollmentDialog& dialog) { reopened = dialog.size(); },
        QStringLiteral("Cancel"));
    EXPECT_EQ(reopened, resized);
}

TEST(AccountRecoveryEnrollment, TheFlipsWriteTheirDebugLines)
{
    RecoveryBench b;
    b.users.lookup("carol", true)->set_section_path({"Sales"});
    vc::shell::KeySignatures signatures;
    RunEnrollment(
        b, 0, signatures,
        [&](AccountRecoveryEnrollmentDialog& dialog) {
            ButtonOf(&dialog, vc::security::kIdRecoveryFlatList)->click();
            ButtonOf(&dialog, vc::security::kIdRecoverySharesOnly)->click();
            ButtonOf(&dialog, vc::security::kIdRecoverySharesOnly)->click();
        },
        QStringLiteral("Cancel"));
    ASSERT_EQ(b.session.debug_messages.size(), 3u);
    EXPECT_TRUE(b.session.debug_messages[0].startsWith(QStringLiteral("Tree->flat flip = ")));
    EXPECT_TRUE(b.session.debug_messages[1].startsWith(QStringLiteral("All->shares flip = ")));
    EXPECT_TRUE(b.session.debug_messages[2].startsWith(QStringLiteral("Shares->all flip = ")));
}

TEST(AccountRecoveryEnrollment, AnOfficeWithoutAnotherUserGetsAMessageAndNoDialog)
{
    RecoveryBench b;
    vellumcrest_user_info alone;
    alone.add(b.signer->clone());
    vc::security::QtSecurityDialogs dialogs(b.session);
    vc::shell::KeySignatures signatures;
    b.prompter.Answer(PromptAnswer::Ok);
    EXPECT_EQ(dialogs.AccountRecoveryEnrollment(0, *b.record, alone, signatures), vc::shell::kResultCancel);
    ASSERT_EQ(b.prompter.asked().size(), 1u);
    EXPECT_EQ(b.prompter.asked().front().text,
              QStringLiteral("There are no other users in this office to choose as agents."));
    EXPECT_EQ(b.prompter.asked().front().caption, QStringLiteral("Vellumcrest"));
    EXPECT_TRUE(b.modal.finished());
}

} // namespace
} // namespace vc::test
