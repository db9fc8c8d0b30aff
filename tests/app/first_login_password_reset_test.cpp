// The first logins of an office whose policy makes password reset
// compulsory, in the program's window against the stand-in office: the first
// officer enables password reset in the policy wizard and answers the user
// security wizard's four pages; a second user answers the same four pages;
// the redistribution at his login names the officer as his password-reset
// coordinator, which she finds in his record at her next session.
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "support/ui/window_over_office.h"
#include "ui/security/office_options.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vc::app::first_login_password_reset_test {
namespace {

class PasswordResetOffice : public test::WindowOverProvisionedOffice
{
protected:
    void SetUp() override
    {
        WindowOverProvisionedOffice::SetUp();
        first_policy_.enable_password_reset = true;
        ProvisionOffice("office", {{"alice", true}, {"bob", false}});
    }

    // The signed-in user's record holds a password-reset enrolment.
    static bool Enrolled(MainFrameWiring& wiring)
    {
        std::unique_ptr<vellumcrest_user> current;
        return wiring.Engine().get_current_user(current) && current &&
               current->is_enrolled_in_password_reset();
    }
};

TEST_F(PasswordResetOffice, EveryFirstLoginTakesTheQuestionsAndTheOfficerCoordinatesTheLaterUser)
{
    WindowSession("alice", [](CClientApp& app, test::ModalScript&, test::ScriptedPrompter&) {
        EXPECT_EQ(app.Wiring()->Data().GetOfficeOptions().PasswordResetMode, 1);
        EXPECT_TRUE(Enrolled(*app.Wiring()));
    });
    ASSERT_FALSE(HasFatalFailure());
    WindowSession("bob", [](CClientApp& app, test::ModalScript&, test::ScriptedPrompter&) {
        EXPECT_TRUE(Enrolled(*app.Wiring()));
    });
    ASSERT_FALSE(HasFatalFailure());
    WindowSession("alice", [](CClientApp& app, test::ModalScript&, test::ScriptedPrompter&) {
        MainFrameWiring& wiring = *app.Wiring();
        std::unique_ptr<vellumcrest_user> bob;
        ASSERT_TRUE(wiring.Engine().get_local_user_info("bob", bob) && bob);
        ASSERT_TRUE(bob->is_enrolled_in_password_reset());
        // Only bob's coordinator opens the questions he chose.
        std::vector<ObfuscatedString> questions;
        ASSERT_TRUE(wiring.Client().get_password_reset_questions(*bob, questions));
        ASSERT_EQ(questions.size(), 5u);
        std::vector<std::string> offered;
        wiring.Data().GetOfficeOptions().GetPasswordResetQuestions(offered);
        for (const ObfuscatedString& question : questions) {
            std::string text;
            for (std::int32_t index = 0; index < question.GetLength(); ++index)
                text += question.GetAt(index);
            EXPECT_NE(std::find(offered.begin(), offered.end(), text), offered.end()) << text;
        }
    });
}

} // namespace
} // namespace vc::app::first_login_password_reset_test
