// The facade's local queries over a real local database: every accessor
// refuses until the session is ready, object ids in signed order, unique-id
// matches, the permission checks from share lists, object snapshots with the
// transfer flags and the default private data (and without private data that
// does not open), the login-time questions, and
// the users' live activity as the core keeps it and copies it into records.
#include "client_core_support.h"

#include "engine/crypto/keys/vellumcrest_digital_signature.h"
#include "engine/database/core/vellumcrest_database.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/objects/audits/vellumcrest_object_unique_id.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/snapshots/vellumcrest_object_summary.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/stored/vellumcrest_object_private_data.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "support/client_query_tables.h"
#include "support/key_session.h"
#include "support/log_capture.h"
#include "support/object_summary_text.h"
#include "support/share_list_samples.h"
#include "support/temp_dir.h"
#include "support/test_front_end.h"
#include "support/test_users.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace client_queries_test {

namespace {

using namespace vc::test;
namespace perm = vc::share_permission;

constexpr const char* kOffice = "acme";
constexpr const char* kOwner = "alice";
constexpr const char* kPassphrase = "alice pass phrase";
// Also listed in kKindOneIds, but the loop over plain objects skips it, because store_signed
// writes this one.
constexpr std::int64_t kSignedObject = 7;
constexpr const char* kSignedUniqueText = "signed object";
// A signed object of kind 3 whose private data for alice does not open.
constexpr std::int64_t kUnreadablePrivateData = 50;
// Objects of the permission table: one per share word, from this id on.
constexpr std::int64_t kFirstPermissionObject = 100;
// Lies just below the first permission object and in none of the id lists, so no object is stored
// under it.
constexpr std::int64_t kNotStored = 99;
constexpr std::int64_t kMinimumId = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kUserTimestamp = 1000;
// This and the next value differ, so the timestamp query would be caught if it mixed up its two
// outputs.
constexpr std::uint64_t kObjectTimestamp = 41;
constexpr std::uint64_t kPrivateDataTimestamp = 42;

// Kind 1 holds ids on both sides of zero; the database keeps them unsigned.
const std::vector<std::int64_t> kKindOneIds = {kMinimumId, -3, 1, 5, kSignedObject, 12};
// Kept unsigned, -1 is the largest possible id, yet it must be listed before 20. That is what
// makes the signed order visible even with two ids.
const std::vector<std::int64_t> kKindTwoIds = {-1, 20};

// The questions asked at login, as the database answers them for alice with
// each policy value; the client must give the same answers.
struct LoginAnswers
{
    // One set is filled by ask_database and another through the client. The vectors hold one
    // answer per policy value in the order of the arrays below, so equal positions belong to equal
    // questions.
    bool null_key = false;
    bool recovered_key = false;
    bool recovery_threshold_exceeded = false;
    std::vector<bool> expired_key;         // lifetimes -1, 0, 1200 months
    std::vector<bool> expired_passphrase;  // maximum ages -1, 0, 3650 days
    std::vector<bool> reset_enrollment;    // required false, true
    std::vector<bool> recovery_enrollment; // (false, 0, 0), (true, 1, 1), (true, 2, 3)
};

// Both sides loop over these arrays. A value added here is asked of the database and of the client
// without further change.
const std::int32_t kKeyLifetimes[] = {-1, 0, 1200};
const std::int32_t kPassphraseAges[] = {-1, 0, 3650};
struct RecoveryPolicy
{
    bool required;
    std::int32_t threshold;
    std::int32_t agents;
};
const RecoveryPolicy kRecoveryPolicies[] = {{false, 0, 0}, {true, 1, 1}, {true, 2, 3}};

// Takes the name explicitly, while the client's versions of these questions always speak of the
// signed-in user. Comparing the two shows that the client fills in the right name.
LoginAnswers ask_database(vellumcrest_database& database, const std::string& name)
{
    LoginAnswers answers;
    answers.null_key = database.user_has_null_key(name);
    answers.recovered_key = database.user_has_recovered_key(name);
    answers.recovery_threshold_exceeded = database.is_user_account_recovery_threshold_exceeded(name);
    for (const std::int32_t months : kKeyLifetimes)
        answers.expired_key.push_back(database.user_has_expired_key(name, months));
    for (const std::int32_t days : kPassphraseAges)
        answers.expired_passphrase.push_back(database.user_has_expired_passphrase(name, days));
    for (const bool required : {false, true})
        answers.reset_enrollment.push_back(database.user_requires_password_reset_enrollment(name, required));
    for (const RecoveryPolicy& p : kRecoveryPolicies)
        answers.recovery_enrollment.push_back(
            database.user_requires_account_recovery_enrollment(name, p.required, p.threshold, p.agents));
    return answers;
}

// alice (an officer, with keys and a pass phrase) and bob (without keys),
// plain objects of kinds 1 to 3 with share lists, and one object alice
// created and signed as the server hands it back.
class OfficeWriter
{
public:
    // The order matters: the users are written first, then alice signs in with her stored record,
    // then the objects that need her keys are made, and the login questions come last, when the
    // content is final.
    explicit OfficeWriter(const std::string& base)
    {
        if (!database_.create_database(base, 1, kOffice, kOwner))
            throw std::runtime_error("create failed");
        auto owner = make_user_with_keys(session_.crypto, kOwner, kPassphrase);
        if (!owner->change_passphrase(session_.crypto, -1, 0, ObfuscatedString(kPassphrase)))
            throw std::runtime_error("pass phrase not set");
        // Set before the record is written; the test on users expects to find officer_at_fetch on
        // the record that comes back.
        owner->set_security_officer(true);
        owner->set_full_name("Alice Archer");
        owner->set_timestamp(kUserTimestamp);
        // bob has no keys, so a login question asked about him instead of alice would get another
        // answer.
        auto bob = make_user("bob");
        bob->set_enabled(true);
        bob->set_full_name("Bob Baker");
        bob->set_timestamp(kUserTimestamp);
        database_.begin_transaction();
        database_.write_user(*owner);
        database_.write_user(*bob);
        database_.commit_transaction();
        // Signing in must follow write_user and come before store_signed, which creates its change
        // as the current user and fetches that user for the merge.
        if (!database_.set_current_local_user(kOwner, session_.crypto, ObfuscatedString(kPassphrase)))
            throw std::runtime_error("alice's keys do not open");

        for (const std::int64_t id : kKindOneIds) {
            if (id != kSignedObject)
                store_plain(id, 1, perm::kManager);
        }
        for (const std::int64_t id : kKindTwoIds)
            store_plain(id, 2, perm::kManager);
        // Ids are given out in the order of permission_words(), so the third word belongs to
        // object 102. The permission test counts the same way to find the object of a word.
        std::int64_t id = kFirstPermissionObject;
        for (const std::int32_t word : permission_words())
            store_plain(id++, 3, word);
        store_signed(kSignedObject, 1, kSignedUniqueText);
        store_signed(kUnreadablePrivateData, 3, "unreadable private data");
        // The object itself is complete and signed; only the private data stored for it cannot be
        // opened, so a snapshot has one good part and one bad part.
        store_private_data_alice_cannot_open(kUnreadablePrivateData);
        database_.begin_transaction();
        database_.write_last_known_user_timestamp(kUserTimestamp);
        database_.write_last_known_object_timestamp(kObjectTimestamp);
        database_.write_last_known_object_private_data_timestamp(kPrivateDataTimestamp);
        database_.commit_transaction();
        // Asked while alice is still signed in and copied, so the answers remain after this
        // database is closed.
        answers_ = ask_database(database_, kOwner);
    }

    // Signs the user out before the database closes. The client can open the same folder only
    // after this has run.
    ~OfficeWriter()
    {
        database_.set_current_local_user(nullptr);
        database_.close();
    }

    const LoginAnswers& answers() const { return answers_; }

    // Static, so that a test can calculate the id of a stored object with its own crypto session;
    // the same text gives the same id.
    static vellumcrest_object_unique_id unique_id(vellumcrest_crypto_manager& crypto,
                                                  const char* text = kSignedUniqueText)
    {
        vellumcrest_object_unique_id id;
        id.calculate(0, crypto, {text});
        return id;
    }

private:
    // Writes the object without any signature, which makes it a sample for queries that must
    // refuse unsigned data. bob's word stays the same, so only alice's decides what the permission
    // checks say.
    void store_plain(std::int64_t id, std::uint32_t kind, std::int32_t alice_word)
    {
        vellumcrest_object object;
        // The cast keeps the bits, so -3 is stored as 18446744073709551613 and turns back into -3
        // when the client reads it as signed.
        object.set_object_id(static_cast<std::uint64_t>(id));
        object.set_object_type(kind);
        object.share_list() = make_share_list(1, {{kOwner, alice_word}, {"bob", perm::kManager}});
        database_.begin_transaction();
        database_.write_object(object);
        database_.commit_transaction();
    }

    // Takes an object through its whole way in one place: alice creates and signs a change, the
    // lines below add what the server would assign, and a merge into an empty object gives the
    // record to store.
    void store_signed(std::int64_t id, std::uint32_t kind, const char* unique_text)
    {
        front::Header header("header");
        front::Metadata metadata("metadata");
        std::unique_ptr<vellumcrest_object> change;
        const vc::Status made = database_.create_object_change(
            session_.crypto, 2000, make_share_list({{kOwner, perm::kManager}}), kind, &header, &metadata,
            unique_id(session_.crypto, unique_text), 0, nullptr, false, change);
        if (!made)
            throw std::runtime_error("create change refused: " + made.reason());
        // Id and timestamps are filled in after the change has been created, because in real use
        // the server hands them out and not the user who signs.
        change->set_object_id(static_cast<std::uint64_t>(id));
        change->set_timestamp(1);
        change->set_audit_timestamps(1);
        vellumcrest_object stored;
        bool versions_removed = false;
        const vc::Status merged =
            stored.merge_change(session_.crypto, database_.users(), &database_.fetch_current_local_user(),
                                *change, false, versions_removed);
        if (!merged)
            throw std::runtime_error("merge refused: " + merged.reason());
        database_.begin_transaction();
        database_.write_object(stored);
        database_.commit_transaction();
    }

    // Stored under alice's name as the server would hand it out, but wrapped
    // under another user's key.
    void store_private_data_alice_cannot_open(std::int64_t id)
    {
        // mallory is not written to the database. Only her keys are needed, so that the data is
        // wrapped for someone other than alice.
        const auto mallory = make_user_with_keys(session_.crypto, "mallory", "mallory pass phrase");
        front::PrivateData notes("notes");
        vellumcrest_object_private_data record;
        record.set_private_data(session_.crypto, *mallory, &notes);
        // The name is set after the encryption: the record is then found as alice's, while its key
        // is still the one of mallory.
        record.set_username(kOwner);
        record.set_object_id(static_cast<std::uint64_t>(id));
        record.set_timestamp(kPrivateDataTimestamp);
        database_.begin_transaction();
        database_.write_object_private_data(record);
        database_.commit_transaction();
    }

    // Declared before the database and therefore destroyed after it, so the crypto session lasts
    // as long as anything that was opened with it.
    KeySession session_;
    vellumcrest_database database_;
    LoginAnswers answers_;
};

// SetUp opens the client but starts no session, so that a test can look at it before it is ready.
// The others call start() first.
class ClientQueries : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The temporary writer lives to the end of this statement. Its answers are copied first,
        // then its destructor closes the database, and only then does the client open the same
        // folder.
        answers_ = OfficeWriter(base()).answers();
        client_.set_callbacks(front::callbacks(&target_));
        ASSERT_TRUE(client_.open(0, "", 0, "", "", "127.0.0.1", 1, 30, base(), false, kOwner, kOffice,
                                 ObfuscatedString(kPassphrase)));
    }

    void TearDown() override
    {
        if (client_.is_offline())
            client_.stop_offline();
    }

    void start() { ASSERT_TRUE(client_.start_offline()); }

    std::string base() const { return temp_.path().string(); }

    // The folder and the callback target stand before the client and so are destroyed after it;
    // the client can still use both while it goes down.
    TempDir temp_;
    front::RecordingTarget target_;
    vellumcrest_client client_;
    LoginAnswers answers_;
};

} // namespace

TEST_F(ClientQueries, EveryAccessorRefusesUntilTheSessionIsReadyAndTheServerInfoNever)
{
    // The third argument is object 102, the one written for the third permission word.
    const std::vector<Refusal> cases = accessor_refusals(kOwner, kSignedObject, kFirstPermissionObject + 2);
    // Open (the database is there, no session) and closed again after an
    // offline session.
    for (const char* phase : {"open", "closed after a session"}) {
        // The first pass sees the client open without a session. At its end a session is started
        // and stopped, so the second pass sees it closed.
        SCOPED_TRACE(phase);
        expect_every_accessor_refuses(client_, cases);
        // Values that no answer would give, so the checks below prove that each output was written
        // and not just left alone.
        std::int32_t protocol = -5;
        std::int32_t minimum = -5;
        std::int32_t latest = -5;
        std::string comment = "x";
        std::string link = "x";
        std::string text = "x";
        EXPECT_TRUE(client_.get_server_info(protocol, minimum, latest, comment, link, text));
        // No init message without a connection: the values of none.
        EXPECT_EQ(protocol, 0);
        EXPECT_EQ(minimum, 0);
        EXPECT_EQ(latest, 0);
        EXPECT_EQ(comment + link + text, "");
        // True only in the first pass. After the second pass the client is closed and there is
        // nothing more to prepare.
        if (client_.get_state() == vellumcrest_client::kOpen) {
            start();
            client_.stop_offline();
        }
    }
}

TEST_F(ClientQueries, ObjectIdsAscendAsSignedValuesWithNegativeIdsFirst)
{
    start();
    const struct
    {
        // Kind 5 has no objects. That is still an answer: the call gives true and an empty list,
        // and the ids left over in the vector must be gone.
        std::uint32_t kind;
        std::vector<std::int64_t> ids;
    } cases[] = {{1, kKindOneIds}, {2, kKindTwoIds}, {5, {}}};
    for (const auto& c : cases) {
        std::vector<std::int64_t> ids = {42, 43}; // emptied first
        ASSERT_TRUE(client_.get_object_ids(c.kind, ids));
        EXPECT_EQ(ids, c.ids) << "kind " << c.kind;
    }
    const struct
    {
        std::int64_t a;
        std::int64_t b;
        // Exactly -1, 0 or 1 is expected, not just the sign. Compared as unsigned numbers, -1
        // would come after 1, which the first two pairs would show.
        int expected;
    } comparisons[] = {{-1, 1, -1}, {1, -1, 1}, {kMinimumId, -1, -1}, {5, 5, 0}, {-1, kMinimumId, 1}};
    for (const auto& c : comparisons)
        EXPECT_EQ(vellumcrest_client::compare_object_ids(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST_F(ClientQueries, UniqueIdsMatchTheStoredObjectOrGiveZero)
{
    start();
    KeySession session;
    vellumcrest_object_unique_id other;
    other.calculate(0, session.crypto, {"nothing stored"});
    const struct
    {
        const char* what;
        vellumcrest_object_unique_id id;
        std::int64_t expected;
    } cases[] = {
        {"the signed object's", OfficeWriter::unique_id(session.crypto), kSignedObject},
        {"a hash nothing holds", other, 0},
        {"a null id", vellumcrest_object_unique_id(), 0},
    };
    for (const auto& c : cases) {
        // Starts at a number that is no stored id, so the expected 0 must come from the call.
        std::int64_t found = 77;
        // Finding nothing is an answer and not a refusal: the result is true in all cases and only
        // the id tells whether there was a match.
        EXPECT_TRUE(client_.fetch_matching_object_unique_id(c.id, found)) << c.what;
        EXPECT_EQ(found, c.expected) << c.what;
    }
}

TEST_F(ClientQueries, PermissionChecksReadTheSignedInUsersShareWord)
{
    start();
    // Counts from the same first id through the same list as OfficeWriter, so each word leads to
    // the object on which alice holds it.
    std::map<std::int32_t, std::int64_t> object_of_word;
    std::int64_t id = kFirstPermissionObject;
    for (const std::int32_t word : permission_words())
        object_of_word[word] = id++;
    expect_permissions_follow_share_words(client_, object_of_word, kNotStored);
}

TEST_F(ClientQueries, ObjectSnapshotsCarryTransferFlagsAndDefaultPrivateData)
{
    start();
    // The first three rows ask for one part each and the last for all of them, so the blocks below
    // run one at a time and then together.
    const struct
    {
        const char* what;
        std::uint32_t flags;
    } cases[] = {
        {"header only", vellumcrest_object_info::kHeaderObject},
        {"version summary", vellumcrest_object_info::kVersionSummary},
        {"private data", vellumcrest_object_info::kPrivateData},
        {"everything", vellumcrest_object_info::kAll},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vellumcrest_object_info info;
        // Stale values a reused snapshot might hold.
        info.is_uploading = true;
        info.is_synchronizing = true;
        // The snapshot starts with both transfer flags raised. When the version summary is asked
        // for, the call has to lower them and not just leave them out.
        ASSERT_TRUE(client_.get_object_info(kSignedObject, c.flags, info));
        EXPECT_EQ(info.object_id, static_cast<std::uint64_t>(kSignedObject));
        if (c.flags & vellumcrest_object_info::kHeaderObject) {
            auto* header = dynamic_cast<front::Header*>(info.get_header_object());
            ASSERT_NE(header, nullptr);
            EXPECT_EQ(header->text, "header");
        }
        if (c.flags & vellumcrest_object_info::kVersionSummary) {
            // Nothing is queued for transfer.
            EXPECT_FALSE(info.get_is_uploading());
            EXPECT_FALSE(info.get_is_synchronizing());
        }
        if (c.flags & vellumcrest_object_info::kPrivateData) {
            // alice keeps none: the user interface's default for kind 1.
            EXPECT_NE(dynamic_cast<front::PrivateData*>(info.get_private_data_object()), nullptr);
        } else {
            // A part that was not asked for stays null, so the default private data is made only
            // on request.
            EXPECT_EQ(info.private_data_object, nullptr);
        }
    }
    // Not stored, or stored without its signatures: no snapshot.
    for (const std::int64_t id : {kNotStored, std::int64_t{5}}) {
        // Object 5 is stored, but store_plain gave it no signatures. The checked snapshot treats
        // it like an object that does not exist.
        vellumcrest_object_info info;
        EXPECT_FALSE(client_.get_object_info(id, vellumcrest_object_info::kHeaderObject, info)) << id;
    }
}

// Unlike the checked snapshot, a summary leaves no gaps: each id asked for gets an entry at its
// own position, an unknown one with stored set to false, and an id asked twice gets two equal
// entries.
TEST_F(ClientQueries, SummariesAnswerEveryObjectInTheOrderAsked)
{
    start();
    // Not stored; stored and signed; stored without its signatures (no
    // signature is checked).
    const std::vector<std::int64_t> ids = {kNotStored, kSignedObject, 5, kSignedObject};
    std::vector<vellumcrest_object_summary> summaries;
    ASSERT_TRUE(client_.get_unverified_object_summaries(ids, summaries));
    // An ASSERT, because the loop and the checks below index both vectors by the same position.
    ASSERT_EQ(summaries.size(), ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(summaries[i].object_id, ids[i]);
        EXPECT_EQ(summaries[i].stored, ids[i] != kNotStored) << ids[i];
    }
    // The signed object as its checked snapshot shows it.
    vellumcrest_object_info info;
    ASSERT_TRUE(client_.get_object_info(
        kSignedObject, vellumcrest_object_info::kLock | vellumcrest_object_info::kVersionSummary, info));
    // Both sides are turned into text and compared, so the shorter way without signature checks
    // must give the same fields as a summary taken from the checked snapshot.
    EXPECT_EQ(vc::test::describe(summaries[1]), vc::test::describe(vellumcrest_object_summary::of(info)));
    EXPECT_EQ(vc::test::describe(summaries[3]), vc::test::describe(summaries[1]));
    // Nothing is queued for transfer.
    EXPECT_FALSE(summaries[1].is_uploading || summaries[1].is_synchronizing);
    // Asking for nothing succeeds too, and it empties the four entries of the call before.
    EXPECT_TRUE(client_.get_unverified_object_summaries({}, summaries));
    EXPECT_TRUE(summaries.empty());
}

TEST_F(ClientQueries, PrivateDataThatDoesNotOpenIsLeftOutOfAnAnsweredSnapshot)
{
    start();
    LogCapture log;
    vellumcrest_object_info info;
    const std::uint32_t flags =
        vellumcrest_object_info::kHeaderObject | vellumcrest_object_info::kPrivateData;
    // One part that does not open does not cost the caller the rest: the call gives true, keeps
    // the header and leaves the private data out of the parts it claims to have.
    ASSERT_TRUE(client_.get_object_info(kUnreadablePrivateData, flags, info));
    EXPECT_TRUE(info.has(vellumcrest_object_info::kHeaderObject));
    EXPECT_FALSE(info.has(vellumcrest_object_info::kPrivateData));
    EXPECT_EQ(info.private_data_object, nullptr) << "no default stands in for the stored copy";
    // The log is the only place where the cause shows, and the message names the object, here 50,
    // so it can be found.
    EXPECT_TRUE(
        log.contains("vellumcrest_client::get_object_info: object 50 answered without its private data"));
}

TEST_F(ClientQueries, ShareListsOverSeveralObjectsNeedEveryListStoredAndSigned)
{
    start();
    using list_query =
        bool (vellumcrest_client::*)(const std::vector<std::int64_t>&, vellumcrest_object_share_list&);
    // Pointers to member functions send both queries through the same cases, as the two must agree
    // on when they refuse.
    const struct
    {
        const char* name;
        list_query query;
    } queries[] = {{"combined", &vellumcrest_client::get_combined_share_list},
                   {"united", &vellumcrest_client::get_united_share_list}};
    const struct
    {
        const char* what;
        std::vector<std::int64_t> ids;
        // One list that is missing or unsigned is enough to refuse the whole question, even though
        // the signed object beside it could be answered.
        bool answered;
    } cases[] = {
        {"the signed object", {kSignedObject}, true},
        {"the signed object twice", {kSignedObject, kSignedObject}, true},
        {"with an object not stored", {kSignedObject, kNotStored}, false},
        {"with a list never signed", {kSignedObject, 5}, false},
    };
    for (const auto& q : queries) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(q.name) + ": " + c.what);
            vellumcrest_object_share_list list;
            EXPECT_EQ((client_.*q.query)(c.ids, list), c.answered);
            if (c.answered) {
                // The signed object's list has alice as its only entry. Counting that list twice
                // changes neither the combined nor the united result, so one text fits every
                // answered case.
                EXPECT_EQ(describe(list), "alice 4095");
            }
        }
    }
}

TEST_F(ClientQueries, TimestampsShareGroupsAndTrustOfTheLocalDatabase)
{
    start();
    std::uint64_t objects = 0;
    std::uint64_t private_data = 0;
    // The two numbers were written separately by OfficeWriter as 41 and 42, so a swapped pair
    // would fail.
    ASSERT_TRUE(client_.get_last_known_timestamps(objects, private_data));
    EXPECT_EQ(objects, kObjectTimestamp);
    EXPECT_EQ(private_data, kPrivateDataTimestamp);

    std::unique_ptr<vellumcrest_share_groups> groups;
    ASSERT_TRUE(client_.get_local_share_groups(groups));
    ASSERT_NE(groups, nullptr);
    // No groups were written, and that gives an empty object, not a null pointer or a refusal.
    EXPECT_TRUE(groups->get_share_groups().empty());

    std::unique_ptr<vellumcrest_user_info> users;
    ASSERT_TRUE(client_.get_local_users_info(users));
    EXPECT_TRUE(client_.calculate_trust(*users, true));
}

TEST_F(ClientQueries, UsersOfflineComeWithoutActivity)
{
    start();
    std::unique_ptr<vellumcrest_user> current;
    ASSERT_TRUE(client_.get_current_user(current));
    EXPECT_EQ(current->get_username(), kOwner);
    EXPECT_TRUE(current->officer_at_fetch);

    std::unique_ptr<vellumcrest_user_info> users;
    ASSERT_TRUE(client_.get_local_users_info(users));
    // Only alice and bob count. The user whose keys wrapped the unreadable private data was not
    // written as a user.
    ASSERT_EQ(users->get_count(), 2);
    for (const auto& user : users->get_users()) {
        EXPECT_FALSE(user->online) << user->get_username();
        EXPECT_EQ(user->get_activity_text(), "") << user->get_username();
        EXPECT_EQ(user->last_login, 0) << user->get_username();
    }
    std::unique_ptr<vellumcrest_user> bob;
    ASSERT_TRUE(client_.get_local_user_info("bob", bob));
    EXPECT_EQ(bob->get_username(), "bob");
    EXPECT_FALSE(bob->online);
    // A name from other users' data that is not stored is refused, not fatal.
    std::unique_ptr<vellumcrest_user> nobody;
    // The output stays null on a refusal, so a caller must look at the result before using the
    // record.
    EXPECT_FALSE(client_.get_local_user_info("nobody", nobody));
    EXPECT_EQ(nobody, nullptr);

    // Here and for the other outputs below, old content must be replaced and not added to.
    std::vector<std::string> names = {"left over"};
    ASSERT_TRUE(client_.get_online_usernames(names));
    EXPECT_TRUE(names.empty());
    names = {"left over"};
    ASSERT_TRUE(client_.get_usernames(names));
    EXPECT_EQ(names, (std::vector<std::string>{"alice", "bob"}));

    const struct
    {
        const char* name;
        const char* full_name;
    } lookups[] = {{"bob", "Bob Baker"}, {"alice", "Alice Archer"}, {"nobody", ""}};
    // An unknown name is treated differently here than by get_local_user_info: the lookup succeeds
    // and gives an empty full name.
    for (const auto& l : lookups) {
        std::string full = "left over";
        ASSERT_TRUE(client_.lookup_username(l.name, full));
        EXPECT_EQ(full, l.full_name) << l.name;
    }
}

TEST_F(ClientQueries, LoginQuestionsHandOnTheirPolicyValuesForTheSignedInUser)
{
    start();
    // Filled in the same order as ask_database, since the vectors are compared position by
    // position.
    LoginAnswers got;
    // One variable for all questions, so its value is stored right after each call, before the
    // next question overwrites it.
    bool answer = false;
    ASSERT_TRUE(client_.user_has_null_key(got.null_key));
    ASSERT_TRUE(client_.user_has_recovered_key(got.recovered_key));
    ASSERT_TRUE(client_.is_user_account_recovery_threshold_exceeded(got.recovery_threshold_exceeded));
    for (const std::int32_t months : kKeyLifetimes) {
        ASSERT_TRUE(client_.user_has_expired_key(months, answer));
        got.expired_key.push_back(answer);
    }
    for (const std::int32_t days : kPassphraseAges) {
        ASSERT_TRUE(client_.user_has_expired_passphrase(days, answer));
        got.expired_passphrase.push_back(answer);
    }
    for (const bool required : {false, true}) {
        ASSERT_TRUE(client_.user_requires_password_reset_enrollment(required, answer));
        got.reset_enrollment.push_back(answer);
    }
    for (const RecoveryPolicy& p : kRecoveryPolicies) {
        ASSERT_TRUE(
            client_.user_requires_account_recovery_enrollment(p.required, p.threshold, p.agents, answer));
        got.recovery_enrollment.push_back(answer);
    }
    // bob has no keys: a question about him would answer differently.
    EXPECT_FALSE(got.null_key);
    // The answers of the database were taken before the client opened it, so these comparisons
    // show that the client passes on both the policy values and the signed-in user's name
    // unchanged.
    EXPECT_EQ(got.null_key, answers_.null_key);
    EXPECT_EQ(got.recovered_key, answers_.recovered_key);
    EXPECT_EQ(got.recovery_threshold_exceeded, answers_.recovery_threshold_exceeded);
    EXPECT_EQ(got.expired_key, answers_.expired_key);
    EXPECT_EQ(got.expired_passphrase, answers_.expired_passphrase);
    EXPECT_EQ(got.reset_enrollment, answers_.reset_enrollment);
    EXPECT_EQ(got.recovery_enrollment, answers_.recovery_enrollment);
    // The flag reaches the database: alice is not enrolled, so only a
    // required enrollment is missing.
    EXPECT_EQ(got.reset_enrollment, (std::vector<bool>{false, true}));
}

// The activity map on a core without a connection, offline and online.

namespace {

// The three times differ by one, so 100 gives 100, 101 and 102; a field copied into the wrong
// place would show.
std::unique_ptr<vellumcrest_user_activity> activity(const std::string& name, const std::string& status,
                                                    bool online, std::int64_t when = 0)
{
    auto a = std::make_unique<vellumcrest_user_activity>();
    a->username = name;
    a->status_text = status;
    a->online = online;
    a->last_login = when;
    a->last_activity = when + 1;
    a->last_logout = when + 2;
    return a;
}

} // namespace

TEST(ClientActivities, AppliedActivitiesReportWhetherTheStatusTextChanged)
{
    TestCore core;
    core.make_ready_online();
    // The steps build on each other, as one core keeps the last text per user. Their order is part
    // of the test: the second "busy" is unchanged only because the first came before it.
    const struct
    {
        const char* what;
        const char* name;
        const char* status;
        bool changed;
    } steps[] = {
        {"a first activity", "bob", "busy", true}, {"the same text", "bob", "busy", false},
        {"another text", "bob", "away", true},     {"an empty text", "bob", "", true},
        {"empty again", "bob", "", false},         {"a first activity with an empty text", "carol", "", true},
        {"carol busy", "carol", "busy", true},     {"a text differing only in case", "carol", "Busy", true},
    };
    for (const auto& s : steps) {
        // Starts as the opposite of what is expected, so a call that does not write its output
        // fails the step.
        bool changed = !s.changed;
        core.apply_user_activity(*activity(s.name, s.status, true), changed);
        EXPECT_EQ(changed, s.changed) << s.what;
        ASSERT_NE(core.find_user_activity(s.name), nullptr);
        EXPECT_EQ(core.find_user_activity(s.name)->status_text, s.status) << s.what;
    }
    // Eight steps but only two names: a later activity replaces the entry of the same user and
    // does not add one.
    EXPECT_EQ(core.user_activity_count(), 2u);
}

TEST(ClientActivities, OnlineNamesAreSortedWithoutCase)
{
    TestCore core;
    core.make_ready_online();
    std::vector<std::unique_ptr<vellumcrest_user_activity>> received;
    // Compared byte by byte, "Bob" and "Eve" would come before "alice". Without case, "bea" comes
    // before "Bob" because e sorts before o.
    for (const char* name : {"dave", "Bob", "carol", "alice", "Eve", "bea"})
        received.push_back(activity(name, "", true));
    received.push_back(activity("Aaron", "", false)); // offline
    core.update_user_activity(received);
    EXPECT_EQ(core.online_usernames(),
              (std::vector<std::string>{"alice", "bea", "Bob", "carol", "dave", "Eve"}));

    bool changed = false;
    // Single updates have to change the list like the batch did: Aaron comes online and moves to
    // the front, Bob goes offline and drops out although his entry existed before.
    core.apply_user_activity(*activity("Aaron", "", true), changed);
    core.apply_user_activity(*activity("Bob", "", false), changed);
    EXPECT_EQ(core.online_usernames(),
              (std::vector<std::string>{"Aaron", "alice", "bea", "carol", "dave", "Eve"}));

    // Ending the session must forget who was online, or the next session would begin with names it
    // has not heard of.
    core.reset_session(false);
    EXPECT_TRUE(core.online_usernames().empty());
}

// Holding an activity and handing it on are two things: the core may still have the entry in
// another state, but it copies it into records only while online.
TEST(ClientActivities, ActivitiesReachUserRecordsOnlyWhileOnline)
{
    const struct
    {
        const char* what;
        std::int32_t state;
        bool copied;
    } cases[] = {
        {"online", vellumcrest_client_core::kOnline, true},
        {"offline", vellumcrest_client_core::kOffline, false},
        {"open", vellumcrest_client_core::kOpen, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestCore core;
        // The activity is applied online in every case, and only then is the state under test set.
        // The entry is thus received the same way each time and the state alone makes the
        // difference.
        core.set_state(vellumcrest_client_core::kOnline);
        bool changed = false;
        core.apply_user_activity(*activity("bob", "in a meeting", true, 100), changed);
        core.set_state(c.state);

        auto bob = make_user("bob");
        core.copy_user_activity(*bob);
        EXPECT_EQ(bob->online, c.copied);
        EXPECT_EQ(bob->get_activity_text(), c.copied ? "in a meeting" : "");
        EXPECT_EQ(bob->last_login, c.copied ? 100 : 0);
        EXPECT_EQ(bob->last_activity, c.copied ? 101 : 0);
        EXPECT_EQ(bob->last_logout, c.copied ? 102 : 0);

        // A user without an activity keeps what the record held.
        auto carol = make_user("carol");
        carol->set_activity_text("stored");
        carol->last_login = 7;
        // No activity was applied for carol, so nothing may be overwritten, not even in the online
        // case where bob's record is filled.
        core.copy_user_activity(*carol);
        EXPECT_EQ(carol->get_activity_text(), "stored");
        EXPECT_EQ(carol->last_login, 7);
        EXPECT_FALSE(carol->online);
        core.set_state(vellumcrest_client_core::kClosed);
    }
}

} // namespace client_queries_test
