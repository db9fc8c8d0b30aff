// The first logins of an office whose policy makes password reset
// compulsory, in the program's window against the stand-in office: the first
// officer enables password reset in the policy wizard and answers the user
// security wizard's four pages; a second user answers the same four pages
// and is enrolled once his login settles; the officer's next login then finds
// his enrolment, naming her as coordinator, among the office's users.
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"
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
    ASSERT_FALSE(HasFatalFailure());
    WindowSession("alice", [](CClientApp& app, test::ModalScript&, test::ScriptedPrompter&) {
        std::unique_ptr<vellumcrest_user_info> users;
        ASSERT_TRUE(app.Wiring()->Engine().get_local_users_info(users) && users);
        const vellumcrest_user* bob = users->lookup("bob");
        ASSERT_NE(bob, nullptr);
        ASSERT_TRUE(bob->is_enrolled_in_password_reset());
        std::int32_t key_index = -1;
        EXPECT_TRUE(bob->master_keys().is_password_reset_coordinator("alice", key_index));
    });
}

} // namespace
} // namespace vc::app::first_login_password_reset_test
