// The office playing its security policy against a client: an older policy
// an officer signed is refused at login and the stored one kept, a newer one
// that weakens the policy or comes from an officer the client never saw sign
// one is taken, and the user hears of it, with the signer's name.
#include "end_to_end_support.h"

#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "engine/objects/keys/vellumcrest_office_data.h"
#include "engine/protocol/client/vellumcrest_client_records.h"
#include "platform/vc_clock.h"

namespace vc::test {
namespace {

constexpr std::int64_t kSignedAt = 1'700'000'000;

class OfficePolicyEndToEnd : public EndToEnd
{
protected:
    void SetUp() override
    {
        EndToEnd::SetUp();
        add_officer("olga");
    }

    void add_officer(const std::string& name)
    {
        auto officer = make_user_with_keys(keys_.crypto, name, passphrase_of(name).c_str());
        officer->set_enabled(true);
        officer->set_security_officer(true);
        ASSERT_TRUE(IsOk(server_->store().add_user(*officer)));
        officers_[name] = std::move(officer);
    }

    // The office now serves this policy, signed by the officer at the time.
    void serve_policy(const std::string& officer, std::int64_t time, std::int32_t level,
                      std::int32_t key_expiry_months)
    {
        front::OfficePolicy policy;
        policy.key_expiry_months = key_expiry_months;
        ClearBuffer bytes;
        serialize_object_to_array(&policy, bytes);
        vellumcrest_office_data data;
        data.set_policy(level, bytes);
        data.sign(keys_.crypto, *officers_.at(officer), time);
        ASSERT_TRUE(IsOk(server_->store().put_office_data(data)));
    }

    // The stored level and key expiry as "level/months".
    static std::string stored_policy(Engine& engine)
    {
        std::int32_t level = -1;
        std::unique_ptr<vellumcrest_serialized_object> policy;
        vellumcrest_digital_signature signature;
        if (!engine.client.get_local_office_data(level, policy, signature))
            return "(does not read)";
        const auto* office = dynamic_cast<const front::OfficePolicy*>(policy.get());
        return office == nullptr ? "(none)"
                                 : std::to_string(level) + "/" + std::to_string(office->key_expiry_months);
    }

    // The reasons of every policy notice of the last login.
    static std::vector<std::int32_t> notices(const Engine& engine)
    {
        std::vector<std::int32_t> reasons;
        for (const front::Event& e : engine.target.events())
            if (e.code == kOfficePolicyNoticeCode)
                reasons.push_back(e.a);
        return reasons;
    }

    // Logs in and out; the policy notices of that login.
    std::vector<std::int32_t> log_in_and_out(Engine& engine, const std::string& user)
    {
        EXPECT_TRUE(engine.login(port(), user));
        engine.client.unblock_notifications();
        const std::vector<std::int32_t> reasons = notices(engine);
        policy_after_login_ = stored_policy(engine);
        engine.end();
        return reasons;
    }

    // One login with the fault switched on: the office declares the local
    // database foreign and the client moves it aside.
    void move_database_aside(Engine& engine, vc::office::office_fault fault)
    {
        set_fault(fault);
        ASSERT_TRUE(engine.start(port(), "alice"));
        ASSERT_TRUE(engine.wait_for_end());
        ASSERT_FALSE(engine.client.get_moved_database_folder().empty()) << "the database was not moved aside";
        set_fault(vc::office::office_fault::none);
    }

    std::map<std::string, std::unique_ptr<vellumcrest_user>> officers_;
    std::string policy_after_login_;
};

using Reasons = std::vector<std::int32_t>;

TEST_F(OfficePolicyEndToEnd, AReplayedOlderPolicyIsRefusedAndAWeakerNewerOneIsShown)
{
    serve_policy("olga", kSignedAt, 2, 7);
    for (const char* user : {"alice", "bob"}) {
        SCOPED_TRACE(user);
        Engine& client = engine();
        EXPECT_EQ(log_in_and_out(client, user), Reasons{}) << "the first policy is taken as it comes";
        EXPECT_EQ(policy_after_login_, "2/7");

        // olga's policy from before, weaker in every way: refused, unseen.
        serve_policy("olga", kSignedAt - 3600, 0, -1);
        EXPECT_EQ(log_in_and_out(client, user), Reasons{});
        EXPECT_EQ(policy_after_login_, "2/7");

        // A newer one of hers with a lower level, then one whose keys never
        // expire: taken, and shown each time.
        serve_policy("olga", kSignedAt + 3600, 1, 7);
        EXPECT_EQ(log_in_and_out(client, user), Reasons{kOfficePolicyLowered});
        EXPECT_EQ(policy_after_login_, "1/7");
        serve_policy("olga", kSignedAt + 7200, 1, -1);
        EXPECT_EQ(log_in_and_out(client, user), Reasons{kOfficePolicyLowered});
        EXPECT_EQ(policy_after_login_, "1/-1");

        // Stricter again: nothing to tell.
        serve_policy("olga", kSignedAt + 10800, 2, 6);
        EXPECT_EQ(log_in_and_out(client, user), Reasons{});
        EXPECT_EQ(policy_after_login_, "2/6");

        serve_policy("olga", kSignedAt, 2, 7);
    }
}

TEST_F(OfficePolicyEndToEnd, APolicyFromAnOfficerTheOfficeJustMadeIsShown)
{
    serve_policy("olga", kSignedAt, 2, 7);
    Engine& alice = engine();
    EXPECT_EQ(log_in_and_out(alice, "alice"), Reasons{});

    // The office makes mallory an officer; her policy, stricter than olga's,
    // is taken (the office may make officers) but not unseen. (A policy of
    // the same content would not even be sent: the client's hash matches.)
    add_officer("mallory");
    serve_policy("mallory", kSignedAt + 60, 2, 6);
    EXPECT_EQ(log_in_and_out(alice, "alice"), Reasons{kOfficePolicyNewSigner});
    EXPECT_EQ(policy_after_login_, "2/6");

    // Weaker as well: both reasons.
    add_officer("trent");
    serve_policy("trent", kSignedAt + 120, 0, 7);
    EXPECT_EQ(log_in_and_out(alice, "alice"), Reasons{kOfficePolicyLowered | kOfficePolicyNewSigner});

    // Seen now, and olga was seen before.
    serve_policy("mallory", kSignedAt + 180, 2, 5);
    EXPECT_EQ(log_in_and_out(alice, "alice"), Reasons{});
    serve_policy("olga", kSignedAt + 240, 2, 4);
    EXPECT_EQ(log_in_and_out(alice, "alice"), Reasons{});
    EXPECT_EQ(policy_after_login_, "2/4");
}

// The office forces a fresh local database (another magic number, or "out
// of step") and serves, as the fresh database's first policy, the weaker one
// olga signed before the one in force, or one of an officer it just made:
// the fresh database starts from what the old one knew, so the older policy
// is refused as it would have been without the roll-back, and the new
// officer's is shown.
TEST_F(OfficePolicyEndToEnd, AForcedFreshDatabaseStillRefusesAnOlderPolicyAndShowsANewSigner)
{
    const struct
    {
        vc::office::office_fault fault;
        const char* new_officer;
    } cases[] = {
        {vc::office::office_fault::other_magic_number, "mallory"},
        {vc::office::office_fault::out_of_step, "trent"},
    };
    for (const auto& [fault, new_officer] : cases) {
        SCOPED_TRACE(std::string(vc::office::office_fault_name(fault)));
        serve_policy("olga", kSignedAt, 0, -1);
        Engine& alice = engine();
        EXPECT_EQ(log_in_and_out(alice, "alice"), Reasons{});
        serve_policy("olga", kSignedAt + 3600, 2, 7);
        EXPECT_EQ(log_in_and_out(alice, "alice"), Reasons{});
        EXPECT_EQ(policy_after_login_, "2/7");

        serve_policy("olga", kSignedAt, 0, -1);
        move_database_aside(alice, fault);
        EXPECT_EQ(log_in_and_out(alice, "alice"), Reasons{});
        EXPECT_EQ(policy_after_login_, "2/7") << "the replayed weaker policy is in force";

        add_officer(new_officer);
        serve_policy(new_officer, kSignedAt + 7200, 2, 6);
        move_database_aside(alice, fault);
        EXPECT_EQ(log_in_and_out(alice, "alice"), Reasons{kOfficePolicyNewSigner});
        EXPECT_EQ(policy_after_login_, "2/6");
    }
}

// The office makes mallory an officer and serves her policy signed "in the
// year 2100": were it taken, every real policy signed later would be refused
// as older, the real officer's own change by his own client too.
TEST_F(OfficePolicyEndToEnd, AFutureDatedPolicyIsRefusedAndTheRealOfficersLaterOneTaken)
{
    serve_policy("olga", kSignedAt, 2, 7);
    Engine& alice = engine();
    EXPECT_EQ(log_in_and_out(alice, "alice"), Reasons{});

    add_officer("mallory");
    serve_policy("mallory", 4'102'444'800, 2, 5);
    EXPECT_EQ(log_in_and_out(alice, "alice"), Reasons{});
    EXPECT_EQ(policy_after_login_, "2/7") << "a policy dated in 2100 is in force";

    serve_policy("olga", kSignedAt + 60, 2, 6);
    EXPECT_EQ(log_in_and_out(alice, "alice"), Reasons{});
    EXPECT_EQ(policy_after_login_, "2/6") << "alice is locked on mallory's future-dated policy";
}

// olga signed the policy in force on a computer whose clock runs an hour
// ahead; pete, an officer too, changes it in the security options an instant
// later by his own clock: his client signs it after olga's, so that his own
// client and everyone else's take it.
TEST_F(OfficePolicyEndToEnd, AnOfficersOwnChangeReplacesAPolicySignedAheadOfHisClock)
{
    {
        auto pete = make_user_with_keys(keys_.crypto, "pete", passphrase_of("pete").c_str());
        ASSERT_TRUE(IsOk(
            pete->change_passphrase(keys_.crypto, -1, 0, ObfuscatedString(passphrase_of("pete").c_str()))));
        pete->set_enabled(true);
        pete->set_security_officer(true);
        ASSERT_TRUE(IsOk(server_->store().add_user(*pete)));
        officers_["pete"] = std::move(pete);
    }
    serve_policy("olga", vc::platform::unix_time_seconds() + 3600, 2, 7);
    Engine& alice = engine();
    EXPECT_EQ(log_in_and_out(alice, "alice"), Reasons{});

    Engine& pete = engine();
    ASSERT_TRUE(pete.login(port(), "pete"));
    pete.client.unblock_notifications();
    front::OfficePolicy policy;
    policy.key_expiry_months = 3;
    std::int32_t id = -1;
    ASSERT_TRUE(pete.client.request_set_office_data(2, policy, id));
    EXPECT_NE(wait_request_event(pete, 0x11, id, 300), nullptr)
        << "pete's own change of the policy is refused by his own client";
    EXPECT_EQ(stored_policy(pete), "2/3");
    pete.end();

    log_in_and_out(alice, "alice");
    EXPECT_EQ(policy_after_login_, "2/3");
}

} // namespace
} // namespace vc::test
