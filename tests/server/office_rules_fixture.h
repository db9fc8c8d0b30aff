#pragma once
// Tables of who may and who may not: rows named after their case, over the
// sessions of the object-requests fixture; and an office with sections on
// that fixture: alice an office-level officer, bob a user of
// section "sales", dave a user, olga and pete office-level officers, sam the
// officer of section "support" and zed a user whom no list names; every
// pass phrase is the name and " pass phrase". Disabling, demoting and moving
// a user go through alice's manage-users request, as her client sends it,
// while the user's session may be open.
#include "object_requests_fixture.h"
#include "support/test_user_source.h"

#include <functional>
#include <map>
#include <string>
#include <tuple>

namespace vc::test {

// The name a table's row gives its test.
template <class Row> std::string row_name(const ::testing::TestParamInfo<Row>& info)
{
    return info.param.name;
}

// A table of rows over the sessions of alice, bob and dave.
template <class Row> class MembersTable : public ObjectRequestsTest, public ::testing::WithParamInterface<Row>
{
public:
    connection alice = joined("alice", kAlicePassphrase);
    connection bob = joined("bob", kBobPassphrase);
    connection dave = joined("dave", kDavePassphrase);
};

class OfficeRulesTest : public ObjectRequestsTest
{
public:
    OfficeRulesTest()
    {
        bob_ = keyed_user("bob", kBobPassphrase, false, {"sales"});
        for (const auto& [name, officer, section] :
             {std::tuple{"olga", true, std::vector<std::string>{}},
              std::tuple{"pete", true, std::vector<std::string>{}},
              std::tuple{"sam", true, std::vector<std::string>{"support"}},
              std::tuple{"zed", false, std::vector<std::string>{}}})
            others_[name] = keyed_user(name, passphrase_of(name).c_str(), officer, section);
    }

    static std::string passphrase_of(const std::string& name) { return name + " pass phrase"; }

    // The live record of a fixture user, as its client holds it.
    vellumcrest_user& member(const std::string& name)
    {
        if (name == "alice" || name == "bob" || name == "dave")
            return user(name);
        return *others_.at(name);
    }

    connection join(const std::string& name) { return joined(name.c_str(), passphrase_of(name).c_str()); }

    // Every fixture user's public record, as a client's database holds them.
    TestUserSource users()
    {
        TestUserSource source;
        for (const char* name : {"alice", "bob", "dave", "olga", "pete", "sam", "zed"})
            source.add(member(name));
        return source;
    }

    // A time no key set of the fixture is stamped after.
    std::int64_t key_stamp() const { return static_cast<std::int64_t>(store_->newest_timestamp()); }

    // Alice's manage-users request changing the user's stored record; it
    // must be accepted.
    void manage_change(connection& alice, const std::string& name,
                       const std::function<void(vellumcrest_user&)>& change)
    {
        while (notice(alice) != nullptr) {
        }
        std::vector<std::unique_ptr<vellumcrest_user>> changed;
        changed.push_back(stored(name)->clone_public());
        change(*changed.back());
        auto response =
            manage(alice, *alice_, std::move(changed), {{"alice", vc::share_permission::kManager}});
        ASSERT_TRUE(response && response->success) << (response ? response->error_text : "no answer");
    }
    void disable(connection& alice, const std::string& name)
    {
        manage_change(alice, name, [](vellumcrest_user& u) { u.set_enabled(false); });
    }
    void demote(connection& alice, const std::string& name)
    {
        manage_change(alice, name, [](vellumcrest_user& u) { u.set_security_officer(false); });
    }
    void move_to(connection& alice, const std::string& name, const std::vector<std::string>& section)
    {
        manage_change(alice, name, [&](vellumcrest_user& u) { u.set_section_path(section); });
    }

    // Drops the notices waiting for the session; true when one of them said
    // the office ended it.
    bool drain_and_see_end(connection& c)
    {
        bool ended = false;
        while (std::unique_ptr<msg> message = notice(c))
            ended = ended || message->get_class_tag() == msg_sn_remote_disconnect::kClassTag;
        return ended;
    }

private:
    std::map<std::string, std::unique_ptr<vellumcrest_user>> others_;
};

} // namespace vc::test
