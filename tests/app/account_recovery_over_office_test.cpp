// Account recovery through the program's window against the stand-in
// office: bob enrols with carol and dave as his agents, signing their keys on
// the way; carol endorses the officers alice and erin as coordinators, and
// both find her split of bob's key disclosed to them in their next sessions;
// carol then withdraws erin (told that a disclosure cannot be taken back),
// whose next session no longer finds it while alice's still does.
#include "account_recovery_over_office.h"

#include <gtest/gtest.h>

namespace vc::app::account_recovery_over_office {
namespace {

TEST_F(AccountRecoveryOverOffice, AnAgentDisclosesToExactlyTheCoordinatorsItEndorses)
{
    OpenOfficeWithAccountRecovery();
    ASSERT_FALSE(HasFatalFailure());
    EnrolWithAgents("bob", {"carol", "dave"});
    ASSERT_FALSE(HasFatalFailure());

    EndorseCoordinators("carol", "bob", {"alice", "erin"});
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<std::string> carol{"carol"};
    EXPECT_EQ(DisclosedInSessionOf("alice", "bob"), carol);
    EXPECT_EQ(DisclosedInSessionOf("erin", "bob"), carol);

    // Unchecking erin leaves alice endorsed; carol is told that erin may
    // keep what was disclosed to her.
    EndorseCoordinators("carol", "bob", {"erin"}, true);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(DisclosedInSessionOf("erin", "bob"), std::vector<std::string>{});
    EXPECT_EQ(DisclosedInSessionOf("alice", "bob"), carol);
}

} // namespace
} // namespace vc::app::account_recovery_over_office
