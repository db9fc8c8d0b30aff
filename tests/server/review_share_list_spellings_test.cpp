// Share lists whose entries spell a user's name another way than the office
// keys him (an ASCII capital): the office finds the user under its folded
// key, but every member's program looks its own entry up by the exact name,
// so such an entry names nobody there. The office stores none of them.
#include "engine/objects/audits/vellumcrest_object_audit.h"
#include "office_rules_fixture.h"

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace vc::test::review_share_list_spellings {
namespace {

namespace permission = vc::share_permission;

struct SpellingRow
{
    const char* name;
    share_entries sent; // the list alice's modified client creates the document with
};

void PrintTo(const SpellingRow& row, std::ostream* os)
{
    *os << row.name;
}

class SpelledLists : public ObjectRequestsTest
{
public:
    connection alice = joined("alice", kAlicePassphrase);
    connection bob = joined("bob", kBobPassphrase);
    connection dave = joined("dave", kDavePassphrase);

    // Alice's new document with the wanted list, signed as her program signs
    // the lists it makes; the object key goes to the readers of the list
    // her program made (alice a manager, bob a reader).
    std::unique_ptr<vellumcrest_object> created(const share_entries& wanted)
    {
        std::unique_ptr<vellumcrest_object> object =
            new_document("alice", {{"alice", permission::kManager}, {"bob", permission::kReader}});
        vellumcrest_object_share_list list =
            make_share_list(object->share_list().get_share_list_timestamp(), wanted);
        object->share_list() = std::move(list);
        object->sign_share_list(keys_.crypto, user("alice"));
        return object;
    }
};

class ShareListSpellings : public SpelledLists, public ::testing::WithParamInterface<SpellingRow>
{
};

TEST_P(ShareListSpellings, AnEntryThatSpellsAUserAnotherWayIsRefused)
{
    const SpellingRow& row = GetParam();
    std::vector<std::unique_ptr<vellumcrest_object>> objects;
    objects.push_back(created(row.sent));
    auto response = create(alice, std::move(objects));
    ASSERT_NE(response, nullptr);
    EXPECT_FALSE(response->success) << "the office stored a list whose entry names nobody in any program";
    if (!response->success)
        EXPECT_NE(response->error_text.find("not a user of the office"), std::string::npos)
            << response->error_text;
}

const SpellingRow kSpellings[] = {
    // Alice's own program finds no entry of hers: nobody's program holds
    // every right, so nobody can change the list again.
    {"TheOnlyManagerSpelledWithACapital", {{"Alice", permission::kManager}, {"bob", permission::kReader}}},
    // Dave's program sees no right at all; the office lets dave delete.
    {"ADeleteRightSpelledWithACapital", {{"alice", permission::kManager}, {"Dave", permission::kDelete}}},
    // Two entries that the office folds to one user: bob's program reads the
    // reader's word, the office the manager's (the first in byte order).
    {"OneUserUnderTwoSpellings",
     {{"alice", permission::kManager}, {"Bob", permission::kManager}, {"bob", permission::kReader}}},
};
INSTANTIATE_TEST_SUITE_P(Rows, ShareListSpellings, ::testing::ValuesIn(kSpellings), row_name<SpellingRow>);

// What a list with "Dave" holding the delete right hands out once stored:
// dave, whom no program shows as a member, deletes alice's document at the
// office.
TEST_F(SpelledLists, NobodyOutsideTheListsTheProgramsShowDeletes)
{
    std::vector<std::unique_ptr<vellumcrest_object>> objects;
    objects.push_back(created({{"alice", permission::kManager}, {"Dave", permission::kDelete}}));
    auto response = create(alice, std::move(objects));
    ASSERT_NE(response, nullptr);
    if (!response->success)
        return; // refused at creation: nothing to delete
    const std::uint64_t id = response->object_ids.at(0);
    std::unique_ptr<vellumcrest_object> stored;
    ASSERT_TRUE(IsOk(store_->find_object(id, stored)));
    std::int32_t word = 0;
    EXPECT_FALSE(stored->share_list().get_permissions("dave", word)) << "dave's program finds an entry";
    msg_cr_delete_objects by_dave;
    by_dave.object_ids = {id};
    auto deleted = ask_fresh<msg_sr_delete_objects>(dave, by_dave);
    ASSERT_NE(deleted, nullptr);
    EXPECT_FALSE(deleted->success) << "dave, on no list his program shows, deleted the document";
}

} // namespace
} // namespace vc::test::review_share_list_spellings
