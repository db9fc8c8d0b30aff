// The form in which another user's record reaches a user: with its master
// keys and enrolments to the users who act on them (an enabled officer for
// the user, one of its account-recovery agents), in public form to everyone
// else (a password-reset coordinator that is no longer an officer too), and
// never with the pass-phrase data; alike in the synchronisation, in the
// notice of a change and in a signing answer.
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "support/test_user_source.h"
#include "user_requests_fixture.h"

namespace {

using vc::test::IsOk;
using vc::test::kAlicePassphrase;
using vc::test::kBobPassphrase;

struct UserFormReader
{
    const char* name;
    const char* passphrase;
    bool reads_master_keys;
};

// alice is the office-level officer, dave bob's agent, sue his coordinator
// (no longer an officer), erin nobody of his.
constexpr UserFormReader kUserFormReaders[] = {
    {"alice", kAlicePassphrase, true},
    {"dave", "dave pass phrase", true},
    {"sue", "sue pass phrase", false},
    {"erin", "erin pass phrase", false},
};

class OfficeUserForms : public vc::test::UserRequestsTest
{
protected:
    OfficeUserForms()
    {
        for (const UserFormReader& reader : kUserFormReaders)
            if (std::string(reader.name) != "alice")
                others_.push_back(keyed_user(reader.name, reader.passphrase, false, {}));
    }

    // Bob enrolled in account recovery (dave his agent) and password reset
    // (sue his coordinator), as his client sends it.
    void enrol_bob()
    {
        vc::test::TestUserSource source;
        source.add(*alice_);
        source.add(*bob_);
        for (const auto& user : others_)
            source.add(*user);
        const auto time = static_cast<std::int64_t>(store_->newest_timestamp());
        ASSERT_TRUE(IsOk(bob_->enroll_in_account_recovery(keys_.crypto, source, 1, 1, {"dave"}, time)));
        bob_->master_keys().split_encryption_master_key_for_password_reset(
            keys_.crypto, {ObfuscatedString("First pet?")}, {ObfuscatedString("Rex")});
        ASSERT_TRUE(IsOk(bob_->distribute_password_reset_data(keys_.crypto, source, "sue", time)));
    }

    static void expect_form(const vellumcrest_user& bob, bool reads_master_keys)
    {
        EXPECT_EQ(bob.get_username(), "bob");
        EXPECT_EQ(bob.is_enrolled_in_account_recovery(), reads_master_keys);
        EXPECT_EQ(bob.is_enrolled_in_password_reset(), reads_master_keys);
        EXPECT_FALSE(bob.hashed_passphrase().is_set());
        EXPECT_FALSE(bob.passphrase_key().is_valid());
        EXPECT_EQ(bob.passphrase_history().GetSize(), 0u);
    }

    // Their keys open, as their clients hold them.
    std::vector<std::unique_ptr<vellumcrest_user>> others_;
};

TEST_F(OfficeUserForms, TheSynchronisationGivesTheMasterKeysOnlyToTheirReaders)
{
    enrol_bob();
    ASSERT_TRUE(IsOk(store_->put_user(*bob_)));
    for (const UserFormReader& reader : kUserFormReaders) {
        SCOPED_TRACE(reader.name);
        connection c = logged_in(reader.name, reader.passphrase);
        msg_cr_sync_users request;
        auto response = ask<msg_sr_sync_users>(c, request);
        ASSERT_TRUE(response && response->success);
        const auto bob = std::find_if(response->users.begin(), response->users.end(),
                                      [](const auto& user) { return user->get_username() == "bob"; });
        ASSERT_NE(bob, response->users.end());
        expect_form(**bob, reader.reads_master_keys);
    }
}

TEST_F(OfficeUserForms, TheNoticeOfAChangeGivesTheMasterKeysOnlyToTheirReaders)
{
    std::vector<connection> readers;
    for (const UserFormReader& reader : kUserFormReaders)
        readers.push_back(joined(reader.name, reader.passphrase));
    connection bob = joined("bob", kBobPassphrase);
    enrol_bob();
    msg_cr_modify_user enrol;
    enrol.user = bob_->clone();
    auto enrolled = ask<msg_sr_modify_user>(bob, enrol);
    ASSERT_TRUE(enrolled && enrolled->success) << (enrolled ? enrolled->error_text : "");

    for (std::size_t i = 0; i < readers.size(); ++i) {
        SCOPED_TRACE(kUserFormReaders[i].name);
        auto told = notice_as<msg_sn_modify_user>(readers[i]);
        ASSERT_TRUE(told && told->user);
        expect_form(*told->user, kUserFormReaders[i].reads_master_keys);
    }
}

TEST_F(OfficeUserForms, AStaleSignerGetsTheSignedRecordInItsOwnForm)
{
    enrol_bob();
    ASSERT_TRUE(IsOk(store_->put_user(*bob_)));
    for (const UserFormReader& reader : kUserFormReaders) {
        SCOPED_TRACE(reader.name);
        vellumcrest_user* signer = alice_.get();
        for (const auto& user : others_)
            if (user->get_username() == reader.name)
                signer = user.get();
        std::unique_ptr<vellumcrest_user> copy = bob_->clone();
        auto signature = std::make_unique<vellumcrest_user_key_signature>();
        signature->username = "bob";
        signature->key_index = bob_->get_key_index();
        signature->signature = *signer->sign_user_key_set(*copy, keys_.crypto, true);

        connection c = logged_in(reader.name, reader.passphrase);
        msg_cr_set_user_key_signatures request;
        request.last_known_user_timestamp = 0;
        request.signatures.push_back(std::move(signature));
        auto response = ask<msg_sr_set_user_key_signatures>(c, request);
        ASSERT_TRUE(response && response->success) << (response ? response->error_text : "");
        ASSERT_EQ(response->users.size(), 1u);
        expect_form(*response->users[0], reader.reads_master_keys);
    }
}

} // namespace
