// The options command keeps a change of the local part (e-mail transport,
// SMTP server, sounds): it lands in this machine's profile and in the
// window's options even when no stored value changed and nothing is sent.
#include "account_fixture.h"
#include "ui/components/profile/profile.h"
#include "ui/shell/options/user_options.h"

namespace vc::test::options_local_part_test {
namespace {

// An entry that was never written reads as an empty string, which the second test relies on.
QString ProfileSmtpServer()
{
    return Profile().GetProfileString(QStringLiteral("User Options"), QStringLiteral("SMTP Server"));
}

TEST(OptionsLocalPart, ASmtpServerChangeAloneIsSavedAndReadBackWithoutSending)
{
    AccountFixture f;
    f.Online();
    // The edit touches local items only and mark_options_changed stays false. The values must
    // therefore be saved on OK without a record in the queue or a pump message.
    f.accounts.edit_options = [](COptions& options) {
        options.SetLocalItem(&COptions::LocalItems::email_transport, 1);
        options.SetLocalItem(&COptions::LocalItems::smtp_server, std::string("smtp.example.org"));
    };
    f.accounts.Then(vc::shell::kResultOk);
    f.account.OnCommand(32798);
    EXPECT_EQ(ProfileSmtpServer(), QString("smtp.example.org"));
    EXPECT_EQ(f.harness.frame.GetUserOptions().Local().smtp_server, "smtp.example.org");
    EXPECT_EQ(f.harness.frame.GetUserOptions().Local().email_transport, 1);
    EXPECT_EQ(f.Queued().size(), f.baseline);
    EXPECT_EQ(f.NewPumpMessages(), 0u);
}

TEST(OptionsLocalPart, CancelledOrUnchangedLocalValuesLeaveTheProfileAlone)
{
    // The two runs differ in more than the answer: Cancel comes with an edited server name that
    // must be dropped, OK comes with no edit at all.
    for (const int result : {vc::shell::kResultCancel, vc::shell::kResultOk}) {
        SCOPED_TRACE(result);
        AccountFixture f;
        f.Online();
        f.accounts.edit_options = [result](COptions& options) {
            if (result == vc::shell::kResultCancel)
                options.SetLocalItem(&COptions::LocalItems::smtp_server, std::string("dropped.example"));
        };
        f.accounts.Then(result);
        f.account.OnCommand(32798);
        EXPECT_EQ(ProfileSmtpServer(), QString());
        // The default "unset" comes back only if the entry is missing, so this also catches a
        // transport that was written with an empty or default value.
        EXPECT_EQ(Profile().GetProfileString(QStringLiteral("User Options"),
                                             QStringLiteral("E-mail Transport"), QStringLiteral("unset")),
                  QString("unset"));
        EXPECT_EQ(f.harness.frame.GetUserOptions().Local().smtp_server, "");
    }
}

} // namespace
} // namespace vc::test::options_local_part_test
