// Clients that log out and in while the others create, lock, edit and read
// their shared documents: no honest change is refused as invalid, and every
// live engine ends with the documents, versions and share lists a fresh
// engine of its user synchronises from the office.
#include "end_to_end_support.h"

#include "support/change_load.h"

#include <string>
#include <vector>

namespace {

using namespace vc::test;
using kind = vc::database::change_refusal_kind;

class ReloginLoad : public EndToEnd
{
protected:
    // The live engine's documents, then (the live session ends at the fresh
    // login of its user) a fresh engine's.
    void expect_equal_to_fresh(ChangeLoad& load, std::size_t index)
    {
        const std::string live = ChangeLoad::describe_documents(load.client(index));
        Engine& fresh = engine();
        ASSERT_TRUE(fresh.login(port(), load.user(index)));
        const std::string expected = ChangeLoad::describe_documents(fresh);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(live, expected) << load.user(index);
    }
};

TEST_F(ReloginLoad, HonestChangesAreNeverRefusedAsInvalidAndEveryLiveEngineCatchesUp)
{
    std::vector<std::string> users{"alice", "bob", "carol", "dave"};
    add_user("dave");
    change_load_options options;
    options.passes = 6;
    options.relogin_every = 2;
    ChangeLoad load(port(), users, options);
    ASSERT_TRUE(load.run()) << load.failure();
    ASSERT_TRUE(load.settle()) << load.failure();
    const vc::database::change_refusal_counts refusals = load.refusals();
    std::printf("%d re-logins: %s\n", load.relogins(), ChangeLoad::describe(refusals).c_str());
    for (const kind invalid : {kind::missing_version, kind::invalid_parent_version, kind::invalid_signature,
                               kind::missing_object, kind::older_than_last_known, kind::other})
        EXPECT_EQ(refusals.of(invalid), 0u) << vc::database::change_refusal_kind_name(invalid);
    for (std::size_t i = 0; i < load.client_count(); ++i)
        expect_equal_to_fresh(load, i);
}

} // namespace
