// An officer makes a share group in the real program: alice creates "Team"
// in "Share &Groups..." (bob Author and herself Reader through "Set
// Permission...", public), OK sends it, and bob's program, once synchronised,
// holds the group with both members and alice's signature over it.
#include "end_to_end/program_users/program_users_fixture.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "support/test_user_source.h"
#include "support/ui/program_users.h"

namespace vc::app::program_users_test {
namespace share_groups_test {

// The share groups in the person's local store, or null.
std::unique_ptr<vellumcrest_share_groups> StoredGroups(const Person& person)
{
    std::unique_ptr<vellumcrest_share_groups> groups;
    if (!person.client().get_local_share_groups(groups))
        return nullptr;
    return groups;
}

const vellumcrest_share_group* Named(const vellumcrest_share_groups& groups, const std::string& name)
{
    for (const auto& group : groups.get_share_groups())
        if (group->get_name() == name)
            return group.get();
    return nullptr;
}

TEST_F(ProgramUsers, AliceMakesAShareGroupThatReachesBobSigned)
{
    Person alice("alice");
    Person bob("bob");
    LogInBoth(alice, bob);
    ASSERT_FALSE(HasFatalFailure());

    bool both_chosen = false;
    test::ModalScript script;
    test::ScriptNewShareGroup(
        script, QStringLiteral("Team"),
        {{"bob", QStringLiteral("Author")}, {"alice", QStringLiteral("Reader")}}, true, both_chosen,
        [](QWidget& dialog) { PictureOf(dialog, QStringLiteral("share-groups-team")); });
    ASSERT_TRUE(alice.Run(test::kShareGroupsCommand));
    EXPECT_TRUE(script.finished());
    EXPECT_TRUE(both_chosen);
    ASSERT_TRUE(
        test::WaitUntil([&] { return alice.LogLines().contains("Share Groups updated"); }, kProgramWait))
        << alice.LogLines().join('|').toStdString();
    EXPECT_TRUE(alice.LogLines().contains("Updating Share Groups..."));

    std::unique_ptr<vellumcrest_share_groups> groups;
    ASSERT_TRUE(test::WaitUntil(
        [&] {
            groups = StoredGroups(bob);
            return groups != nullptr && Named(*groups, "Team") != nullptr;
        },
        kProgramWait));
    const vellumcrest_share_group& team = *Named(*groups, "Team");
    EXPECT_TRUE(team.is_covered()) << "public";
    std::int32_t word = 0;
    EXPECT_TRUE(team.get_members().get_permissions("bob", word));
    EXPECT_EQ(word, 499);
    EXPECT_TRUE(team.get_members().get_permissions("alice", word));
    EXPECT_EQ(word, 1);
    EXPECT_EQ(team.get_members().get_share_count(), 2);

    std::unique_ptr<vellumcrest_user_info> users;
    ASSERT_TRUE(bob.client().get_local_users_info(users) && users);
    test::TestUserSource signers;
    signers.add(*users->lookup("alice"));
    const vc::Status verified =
        groups->verify_signature(bob.client().get_crypto_manager(), signers, "alice", true);
    EXPECT_TRUE(verified.is_ok()) << verified.reason();
}

} // namespace share_groups_test
} // namespace vc::app::program_users_test
