// Office data against the office playing old records back: data signed
// earlier than the stored copy is refused and the stored copy kept, and the
// database remembers which officers' office data it took, so that one never
// seen before can be pointed out.
#include "office_test_support.h"

#include "engine/database/office/vellumcrest_office_data_history.h"
#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "engine/objects/keys/vellumcrest_office_data.h"
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "platform/vc_clock.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace office_data_age_test {

using namespace vc::test;

namespace {

constexpr std::int64_t kStoredTime = 1'700'000'000;

class OfficeDataAge : public OfficeDatabaseTest
{
protected:
    // Office data signed by the signer at the time, whose policy (any class
    // the database can read) carries the text.
    vellumcrest_office_data signed_at(const std::string& signer, std::int64_t time, const std::string& text)
    {
        vellumcrest_user_activity policy;
        policy.status_text = text;
        ClearBuffer bytes;
        serialize_object_to_array(&policy, bytes);
        vellumcrest_office_data data;
        data.set_policy(2, bytes);
        data.sign(crypto(), person(signer), time);
        return data;
    }

    vc::Status store(vellumcrest_office_data data, bool& new_signer)
    {
        return database_.set_local_office_data(crypto(), &vellumcrest_engine_serializer::object_builder,
                                               vellumcrest_user_activity::kClassTag, data, new_signer);
    }
    vc::Status store(vellumcrest_office_data data)
    {
        bool new_signer = false;
        return store(std::move(data), new_signer);
    }

    // The policy text of the stored office data.
    std::string stored_text()
    {
        std::int32_t number = -1;
        std::unique_ptr<vellumcrest_serialized_object> policy;
        vellumcrest_digital_signature signature;
        if (!database_.get_local_office_data(crypto(), &vellumcrest_engine_serializer::object_builder,
                                             vellumcrest_user_activity::kClassTag, number, policy, signature))
            return "(does not read)";
        const auto* activity = dynamic_cast<const vellumcrest_user_activity*>(policy.get());
        return activity != nullptr ? activity->status_text : "(none)";
    }

    void reopen()
    {
        database_.close();
        ASSERT_TRUE(IsOk(database_.open_database(folder_.base(), kType, kOffice, kUser, false)));
    }
};

} // namespace

TEST_F(OfficeDataAge, DataSignedBeforeTheStoredCopyIsRefusedAndTheStoredCopyKept)
{
    const struct
    {
        const char* what;
        const char* signer;
        std::int64_t time;
        bool taken;
    } cases[] = {
        {"older, by the same officer", "olga", kStoredTime - 1, false},
        {"older, by another officer", "alice", kStoredTime - 86400, false},
        {"as old", "olga", kStoredTime, true},
        {"newer", "olga", kStoredTime + 1, true},
        {"newer, by another officer", "alice", kStoredTime + 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(IsOk(store(signed_at("olga", kStoredTime, "stored"))));
        LogCapture log;
        const vc::Status status = store(signed_at(c.signer, c.time, "received"));
        if (c.taken) {
            EXPECT_TRUE(IsOk(status));
            EXPECT_EQ(stored_text(), "received");
        } else {
            ASSERT_TRUE(IsRefused(status));
            EXPECT_NE(status.reason().find("is older than the stored one"), std::string::npos)
                << status.reason();
            EXPECT_NE(status.reason().find("2023"), std::string::npos) << "years in four digits";
            EXPECT_TRUE(log.contains(status.reason())) << "the refusal is logged";
            EXPECT_EQ(stored_text(), "stored");
        }
        // Back to a database holding no office data for the next case.
        vellumcrest_office_data none;
        database_.begin_transaction();
        database_.write_office_data(none);
        database_.commit_transaction();
    }
}

TEST_F(OfficeDataAge, DataDatedFurtherAheadOfThisClockThanTheToleranceIsRefused)
{
    const std::int64_t now = vc::platform::unix_time_seconds();
    constexpr std::int64_t kTolerance = vellumcrest_database::kOfficeDataClockToleranceSeconds;
    const struct
    {
        const char* what;
        std::int64_t time;
        bool taken;
    } cases[] = {
        {"a clock a little ahead", now + kTolerance - 3600, true},
        {"beyond the tolerance", now + kTolerance + 3600, false},
        {"in the year 2100", 4'102'444'800, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(IsOk(store(signed_at("olga", kStoredTime, "stored"))));
        LogCapture log;
        const vc::Status status = store(signed_at("olga", c.time, "received"));
        if (c.taken) {
            EXPECT_TRUE(IsOk(status));
            EXPECT_EQ(stored_text(), "received");
        } else {
            ASSERT_TRUE(IsRefused(status));
            EXPECT_NE(status.reason().find("ahead of this computer's clock"), std::string::npos)
                << status.reason();
            EXPECT_TRUE(log.contains(status.reason())) << "the refusal is logged";
            EXPECT_EQ(stored_text(), "stored");
        }
        vellumcrest_office_data none;
        database_.begin_transaction();
        database_.write_office_data(none);
        database_.commit_transaction();
    }
    // The first policy of a database is no exception.
    ASSERT_TRUE(IsRefused(store(signed_at("olga", 4'102'444'800, "first"))));
    EXPECT_NE(stored_text(), "first");
}

// Another client's clock ran ahead when an officer signed the stored policy:
// the local officer's own policy is signed just after it, so his own client
// (and every other one) takes it.
TEST_F(OfficeDataAge, TheLocalOfficerSignsAfterAStoredPolicyDatedAheadOfHisClock)
{
    // As the policy request signs (the current user), and as the change of
    // the user's own record with the policy signs (the record sent).
    for (const bool as_current_user : {true, false}) {
        SCOPED_TRACE(as_current_user);
        const std::int64_t ahead = vc::platform::unix_time_seconds() + 3600;
        ASSERT_TRUE(IsOk(store(signed_at("olga", ahead, "stored"))));
        vellumcrest_office_data mine = signed_at(kUser, 0, "mine");
        if (as_current_user)
            database_.sign_office_data(crypto(), mine);
        else
            database_.sign_office_data(crypto(), mine, person(kUser));
        EXPECT_EQ(mine.get_signature().time, ahead + 1);
        ASSERT_TRUE(IsOk(store(mine)));
        EXPECT_EQ(stored_text(), "mine");
        vellumcrest_office_data none;
        database_.begin_transaction();
        database_.write_office_data(none);
        database_.commit_transaction();
    }
}

TEST_F(OfficeDataAge, AnOfficerNeverSeenSigningIsReportedOnceAndRememberedOverAReopen)
{
    const struct
    {
        const char* signer;
        bool new_signer;
    } steps[] = {
        {"olga", false},  // the first policy: nothing to compare with
        {"olga", false},  // seen
        {"alice", true},  // never signed before
        {"alice", false}, // now seen
        {"olga", false},  // still seen
    };
    std::int64_t time = kStoredTime;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.signer);
        bool new_signer = !step.new_signer;
        ASSERT_TRUE(IsOk(store(signed_at(step.signer, ++time, "policy"), new_signer)));
        EXPECT_EQ(new_signer, step.new_signer);
    }
    reopen();
    bool new_signer = true;
    ASSERT_TRUE(IsOk(store(signed_at("alice", ++time, "policy"), new_signer)));
    EXPECT_FALSE(new_signer) << "remembered in the database";

    // A refused record teaches nothing.
    ASSERT_TRUE(IsRefused(store(signed_at("mallory", ++time, "policy"), new_signer)));
    EXPECT_FALSE(new_signer);
}

TEST_F(OfficeDataAge, ADatabaseFromBeforeTheSignersWereKeptKnowsTheSignerOfItsPolicy)
{
    // Stored as an older program stored it: no signer remembered.
    vellumcrest_office_data old = signed_at("olga", kStoredTime, "old");
    database_.begin_transaction();
    database_.write_office_data(old);
    database_.commit_transaction();

    bool new_signer = true;
    ASSERT_TRUE(IsOk(store(signed_at("olga", kStoredTime + 1, "new"), new_signer)));
    EXPECT_FALSE(new_signer);
    ASSERT_TRUE(IsOk(store(signed_at("alice", kStoredTime + 2, "newer"), new_signer)));
    EXPECT_TRUE(new_signer);
}

// The office declared the database foreign and the client replaced it with
// a fresh one at its place: started from the old one's history, the fresh
// database refuses what the old one would have refused and knows whose
// office data the old one took, over a reopen too.
TEST_F(OfficeDataAge, AFreshDatabaseStartedFromTheHistoryOfTheOneItReplacesKeepsItsAgeAndSigners)
{
    ASSERT_TRUE(IsOk(store(signed_at("olga", kStoredTime, "olga's"))));
    ASSERT_TRUE(IsOk(store(signed_at(kUser, kStoredTime + 60, "newest"))));
    const vellumcrest_office_data_history history = database_.fetch_office_data_history();
    EXPECT_EQ(history.signers, (std::vector<std::string>{"olga", kUser}));

    database_.close();
    ASSERT_TRUE(IsOk(database_.create_database(folder_.base(), kType, kOffice, kUser)));
    for (const char* name : {kUser, "olga", "mallory"})
        store_user(person(name));
    database_.set_current_local_user(person(kUser).clone());
    database_.start_office_data_history(history);
    reopen();
    EXPECT_EQ(stored_text(), "newest");

    bool new_signer = true;
    const vc::Status older = store(signed_at("olga", kStoredTime + 30, "replayed"), new_signer);
    ASSERT_TRUE(IsRefused(older));
    EXPECT_NE(older.reason().find("is older than the stored one"), std::string::npos) << older.reason();
    EXPECT_EQ(stored_text(), "newest");
    ASSERT_TRUE(IsOk(store(signed_at("olga", kStoredTime + 90, "olga's again"), new_signer)));
    EXPECT_FALSE(new_signer) << "olga signed the old database's office data";
    ASSERT_TRUE(IsOk(store(signed_at("mallory", kStoredTime + 120, "mallory's"), new_signer)));
    EXPECT_TRUE(new_signer);
}

// A database from before the signers were kept carries the signer of the
// policy it holds; one that took no office data carries nothing.
TEST_F(OfficeDataAge, TheHistoryOfADatabaseNamesTheSignerOfItsPolicyAlways)
{
    EXPECT_TRUE(database_.fetch_office_data_history().is_empty());
    vellumcrest_office_data old = signed_at("olga", kStoredTime, "old");
    database_.begin_transaction();
    database_.write_office_data(old);
    database_.commit_transaction();
    const vellumcrest_office_data_history history = database_.fetch_office_data_history();
    EXPECT_TRUE(history.newest.is_present());
    EXPECT_EQ(history.signers, std::vector<std::string>{"olga"});
}

} // namespace office_data_age_test
