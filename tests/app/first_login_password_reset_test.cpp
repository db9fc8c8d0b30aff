// The first logins of an office whose policy makes password reset
// compulsory, in the program's window against the stand-in office: the first
// officer enables password reset in the policy wizard and answers the user
// security wizard's four pages; a second user answers the same four pages
// and is enrolled once his login settles. (Other users' records reach a
// client without their master keys: the coordinator fetches the enrolled
// record from the office, which the reset coordinator's own test covers.)
#include "engine/objects/users/vellumcrest_user.h"
#include "support/ui/window_over_office.h"
#include "ui/security/office_options.h"

#include <gtest/gtest.h>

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

TEST_F(PasswordResetOffice, EveryFirstLoginTakesTheQuestionsAndEnrolsTheUser)
{
    WindowSession("alice", [](CClientApp& app, test::ModalScript&, test::ScriptedPrompter&) {
        EXPECT_EQ(app.Wiring()->Data().GetOfficeOptions().PasswordResetMode, 1);
        EXPECT_TRUE(Enrolled(*app.Wiring()));
    });
    ASSERT_FALSE(HasFatalFailure());
    WindowSession("bob", [](CClientApp& app, test::ModalScript&, test::ScriptedPrompter&) {
        EXPECT_TRUE(Enrolled(*app.Wiring()));
    });
}

} // namespace
} // namespace vc::app::first_login_password_reset_test
