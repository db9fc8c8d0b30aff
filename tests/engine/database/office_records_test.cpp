// The office data and the share groups of the database: stored only when a
// stored office-level security officer signed them and the signatures
// verify, checked again after every load by their signatures alone, and
// refused - never fatal - otherwise.
#include "office_test_support.h"

#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "engine/objects/keys/vellumcrest_office_data.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/object_test_support.h"
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace office_records_test {

using namespace vc::test;

namespace {

// Turns a record into a string so that two states can be compared whole with one EXPECT_EQ,
// without naming the fields.
std::string bytes_of(vellumcrest_serialized_object& object)
{
    ClearBuffer bytes;
    serialize_object_to_array(&object, bytes);
    return std::string(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetSize());
}

// A policy object as the security policy editor would serialize it.
ClearBuffer policy_bytes(const std::string& text)
{
    // A user activity plays the policy: its text can be found in the serialized bytes for
    // tampering, and its class tag gives the reader something to match or reject.
    vellumcrest_user_activity policy;
    policy.username = "policy";
    policy.status_text = text;
    ClearBuffer bytes;
    serialize_object_to_array(&policy, bytes);
    return bytes;
}

// The record as it travels: its bytes, with one byte inside `inside` flipped
// when tamper is set, read back.
template <class T> std::unique_ptr<T> travelled(T& record, bool tamper, const std::string& inside)
{
    Bytes bytes = object_bytes(record);
    if (tamper) {
        // Finds the first place where the text occurs, so `inside` must be a string that appears
        // as such in the serialized record. Flipping the lowest bit turns "member-x" into
        // "lember-x": the length stays the same and the record still reads, so only the signature
        // can show the change.
        const auto at = std::search(bytes.begin(), bytes.end(), inside.begin(), inside.end());
        EXPECT_NE(at, bytes.end());
        *at ^= 0x01;
    }
    std::unique_ptr<T> read;
    // The altered record must still read, or the tests would meet a parse failure rather than a
    // bad signature.
    EXPECT_TRUE(IsOk(read_object_bytes(bytes, read)));
    return read;
}

// `covered` decides which signature protects the group: a covered group goes under the signature
// of the whole set, an uncovered one carries its own.
std::unique_ptr<vellumcrest_share_group> make_group(const std::string& name, bool covered,
                                                    const share_entries& members)
{
    auto group = std::make_unique<vellumcrest_share_group>();
    group->set_name(name);
    group->set_covered(covered);
    group->get_members() = make_share_list(members);
    return group;
}

// Two covered groups and one signed on its own.
std::unique_ptr<vellumcrest_share_groups> make_groups()
{
    auto groups = std::make_unique<vellumcrest_share_groups>();
    // A set that is not marked valid counts as no share groups at all and would be refused before
    // its signatures matter.
    groups->set_valid(true);
    groups->add_share_group(make_group("board", true, {{"alice", 4095}}));
    groups->add_share_group(make_group("staff", true, {{"bob", 499}, {"olga", 1}}));
    // "member-x" occurs in this group alone, so tampering with it breaks the group's own signature
    // and leaves the one over board and staff intact. The tests also rely on the order: board is
    // index 0 and guests index 2.
    groups->add_share_group(make_group("guests", false, {{"member-x", 1}}));
    return groups;
}

// Builds signed records, intact or altered, and passes them to the database either through the
// checking setters or, in some tests, straight through the write calls. The record helpers work
// for any signer `person` knows, whether or not the database would accept that signer.
class OfficeRecords : public OfficeDatabaseTest
{
protected:
    std::unique_ptr<vellumcrest_office_data> office_data_signed_by(const std::string& signer,
                                                                   bool tamper = false,
                                                                   const std::string& text = "strict policy")
    {
        vellumcrest_office_data data;
        data.set_policy(7, policy_bytes(text));
        // Signing comes before the byte is flipped; the other way round the signature would match
        // the altered text.
        data.sign(crypto(), person(signer));
        return travelled(data, tamper, text);
    }

    std::unique_ptr<vellumcrest_share_groups> share_groups_signed_by(const std::string& signer,
                                                                     bool tamper = false)
    {
        auto groups = make_groups();
        groups->sign(crypto(), person(signer));
        return travelled(*groups, tamper, "member-x");
    }

    // New office data whose policy must read as the policy class.
    vc::Status store_office_data(vellumcrest_office_data& data,
                                 std::uint32_t class_tag = vellumcrest_user_activity::kClassTag)
    {
        // The builder and the class tag let the setter read the policy back as an object before it
        // stores anything. Passing another tag is how a test provokes a policy of the wrong class.
        return database_.set_local_office_data(crypto(), &vellumcrest_engine_serializer::object_builder,
                                               class_tag, data);
    }

    // The stored record is fetched anew on each call, so comparing two results shows whether a
    // call in between changed it.
    std::string stored_office_data() { return bytes_of(*database_.fetch_office_data()); }
    std::string stored_share_groups() { return bytes_of(*database_.fetch_share_groups()); }

    // The three outputs are filled together on success. On a refusal they keep what the caller put
    // in them, so tests preset them to tell the two apart.
    vc::Status read_office_data(std::int32_t& number, std::unique_ptr<vellumcrest_serialized_object>& policy,
                                vellumcrest_digital_signature& signature,
                                std::uint32_t class_tag = vellumcrest_user_activity::kClassTag)
    {
        return database_.get_local_office_data(crypto(), &vellumcrest_engine_serializer::object_builder,
                                               class_tag, number, policy, signature);
    }

    // Closing and opening makes the database load its records again, which drops what it
    // remembered about earlier verifications.
    void reopen()
    {
        database_.close();
        ASSERT_TRUE(IsOk(database_.open_database(folder_.base(), kType, kOffice, kUser, false)));
    }
};

} // namespace

TEST_F(OfficeRecords, NewDataCountsOnlyWhenAStoredOfficeOfficerSignedIt)
{
    // Both record kinds go through the same table, so they must accept the same signers and give
    // the same reasons. The signature, the signer's presence in the database, the office-level
    // role and the enabled flag each have a case of their own. Sam and Sue show that an officer of
    // a lower level is not enough.
    const struct
    {
        const char* what;
        const char* signer;
        bool tamper;
        const char* reason; // null: accepted
    } cases[] = {
        {"the current user, an office officer", "alice", false, nullptr},
        {"another office officer", "olga", false, nullptr},
        {"a bad signature", "olga", true, "invalid signature"},
        {"an unknown signer", "mallory", false, "unknown signer mallory"},
        {"a signer who is no officer", "bob", false, "signer bob is not an office security officer"},
        {"a section officer", "sam", false, "signer sam is not an office security officer"},
        {"a subsection officer", "sue", false, "signer sue is not an office security officer"},
        {"a disabled office officer", "dora", false, "signer dora is disabled"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from records nobody has set.
        vellumcrest_office_data empty_data;
        vellumcrest_share_groups empty_groups;
        // The write calls skip the signature checks, which is the only way to put back unsigned,
        // empty records. Without this reset, data accepted in an earlier case would still be
        // stored when the next one begins.
        database_.begin_transaction();
        database_.write_office_data(empty_data);
        database_.write_share_groups(empty_groups);
        database_.commit_transaction();
        const std::string office_before = stored_office_data();
        const std::string groups_before = stored_share_groups();

        // Each row pairs a setter with a way to read what is stored and the bytes from before. The
        // lambdas capture the current case by reference, which holds because they run within the
        // same iteration.
        const struct
        {
            const char* record;
            std::function<vc::Status()> set;
            std::function<std::string()> stored;
            std::string before;
        } records[] = {
            {"office data", [&] { return store_office_data(*office_data_signed_by(c.signer, c.tamper)); },
             [&] { return stored_office_data(); }, office_before},
            {"share groups",
             [&] {
                 return database_.set_local_share_groups(crypto(),
                                                         *share_groups_signed_by(c.signer, c.tamper));
             },
             [&] { return stored_share_groups(); }, groups_before},
        };
        for (const auto& record : records) {
            SCOPED_TRACE(record.record);
            // A new capture for each record, so the message found below belongs to this call and
            // not to the record before it.
            LogCapture log;
            const vc::Status status = record.set();
            if (c.reason == nullptr) {
                EXPECT_TRUE(IsOk(status));
                // The starting record was empty, so any accepted record must change the stored
                // bytes.
                EXPECT_NE(record.stored(), record.before);
                continue;
            }
            ASSERT_TRUE(IsRefused(status));
            EXPECT_NE(status.reason().find(c.reason), std::string::npos) << status.reason();
            EXPECT_TRUE(log.contains(status.reason())) << "the refusal is logged";
            // Besides the status, the stored bytes must equal those from before the call, so a
            // refusal cannot leave a half-written record.
            EXPECT_EQ(record.stored(), record.before) << "nothing stored";
        }
    }
}

TEST_F(OfficeRecords, DataWithoutPolicyOrGroupsIsRefused)
{
    // Default-constructed records have no policy and are not marked valid. They are refused with a
    // reason of their own rather than as badly signed.
    vellumcrest_office_data empty_data;
    vellumcrest_share_groups empty_groups;
    EXPECT_TRUE(IsRefused(store_office_data(empty_data),
                          "vellumcrest_database::set_local_office_data: no office data"));
    EXPECT_TRUE(IsRefused(database_.set_local_share_groups(crypto(), empty_groups),
                          "vellumcrest_database::set_local_share_groups: no share groups"));
}

TEST_F(OfficeRecords, WellSignedDataWhosePolicyDoesNotReadIsRefusedAndNothingStored)
{
    // A good policy is stored first, so "nothing stored" means that this one is still there, not
    // merely that the record is empty.
    ASSERT_TRUE(IsOk(store_office_data(*office_data_signed_by("olga", false, "first policy"))));
    const std::string before = stored_office_data();
    ClearBuffer garbage;
    // 23 is the length of the text without its terminating zero.
    garbage.Append("not a serialized object", 23);
    // The first case holds a sound user activity but asks for the tag of the office data class;
    // the second asks for the right tag but holds bytes that are no object.
    const struct
    {
        const char* what;
        ClearBuffer policy;
        std::uint32_t class_tag;
    } cases[] = {
        {"a policy of another class", policy_bytes("second policy"), vellumcrest_office_data::kClassTag},
        {"policy bytes that are no object", garbage, vellumcrest_user_activity::kClassTag},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vellumcrest_office_data data;
        data.set_policy(8, c.policy);
        // The signature is made over whatever bytes the policy holds, and Olga is an accepted
        // signer. The signature and role checks therefore pass, and only reading the policy can
        // cause the refusal.
        data.sign(crypto(), person("olga"));
        LogCapture log;
        const vc::Status status = store_office_data(data, c.class_tag);
        ASSERT_TRUE(IsRefused(status));
        EXPECT_NE(
            status.reason().find("vellumcrest_database::set_local_office_data: the policy does not read"),
            std::string::npos)
            << status.reason();
        EXPECT_TRUE(log.contains(status.reason()));
        EXPECT_EQ(stored_office_data(), before);
    }
}

TEST_F(OfficeRecords, OfficeDataReadsBackWithItsPolicyNumberPolicyAndSignature)
{
    // The number and the policy start with values that a successful read must replace: with no
    // policy stored they become -1 and null.
    std::int32_t number = 99;
    std::unique_ptr<vellumcrest_serialized_object> policy = std::make_unique<vellumcrest_user_activity>();
    vellumcrest_digital_signature signature;
    ASSERT_TRUE(IsOk(read_office_data(number, policy, signature)));
    EXPECT_EQ(number, -1) << "no policy yet";
    EXPECT_EQ(policy, nullptr);

    vellumcrest_office_data data;
    data.set_policy(7, policy_bytes("strict policy"));
    // Signs as the current user, unlike `office_data_signed_by`, which takes any signer; the next
    // line checks the name that ends up in the signature.
    database_.sign_office_data(crypto(), data);
    EXPECT_EQ(data.get_signature().signer_user_name, kUser);
    ASSERT_TRUE(IsOk(store_office_data(data)));

    ASSERT_TRUE(IsOk(read_office_data(number, policy, signature)));
    EXPECT_EQ(number, 7);
    ASSERT_NE(policy, nullptr);
    EXPECT_EQ(static_cast<vellumcrest_user_activity&>(*policy).status_text, "strict policy");
    EXPECT_EQ(signature.signer_user_name, kUser);
    EXPECT_EQ(signature.signature, data.get_signature().signature);

    ClearBuffer stored_hash;
    ClearBuffer expected_hash;
    // The hash the database gives for its stored copy must match the one computed from the
    // caller's record, so the two can be compared without handing over the record itself.
    database_.get_local_office_data_hash(crypto(), stored_hash);
    data.calculate_hash(crypto(), expected_hash);
    EXPECT_EQ(stored_hash, expected_hash);

    // A policy of another class than the caller expects is refused, not fatal.
    number = 99;
    policy.reset();
    // The stored data is sound and only the expected tag differs. The refusal must leave the
    // number at 99 and the policy null, although a read just before succeeded with the right tag.
    EXPECT_TRUE(IsRefused(read_office_data(number, policy, signature, vellumcrest_office_data::kClassTag)));
    EXPECT_EQ(number, 99);
    EXPECT_EQ(policy, nullptr);
}

TEST_F(OfficeRecords, ShareGroupsReadBackAsACopyWithTheirDigest)
{
    auto groups = make_groups();
    database_.sign_share_groups(crypto(), *groups);
    ASSERT_TRUE(IsOk(database_.set_local_share_groups(crypto(), *groups)));
    std::unique_ptr<vellumcrest_share_groups> read;
    ASSERT_TRUE(IsOk(database_.get_local_share_groups(crypto(), read)));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(bytes_of(*read), bytes_of(*groups));
    // Taking a group out of the returned set leaves two there, while the database must still count
    // three.
    read->remove_share_group(0);
    EXPECT_EQ(database_.fetch_share_groups()->get_share_group_count(), 3) << "the caller's copy is its own";

    ClearBuffer stored_digest;
    ClearBuffer expected_digest;
    database_.get_local_share_groups_hash(crypto(), stored_digest);
    groups->calculate_digest(crypto(), expected_digest);
    EXPECT_EQ(stored_digest, expected_digest);
}

TEST_F(OfficeRecords, AStoredCopyThatNoLongerVerifiesIsRefusedAndTheOutputsStayUntouched)
{
    // Written past the checks, as a damaged or altered data file would hold them.
    database_.begin_transaction();
    // The setters would refuse these altered records, so they are written directly. The tests can
    // then see what the getters do with a copy that is already stored.
    database_.write_office_data(*office_data_signed_by("olga", true));
    database_.write_share_groups(*share_groups_signed_by("olga", true));
    database_.commit_transaction();

    std::int32_t number = 99;
    std::unique_ptr<vellumcrest_serialized_object> policy;
    vellumcrest_digital_signature signature;
    LogCapture log;
    EXPECT_TRUE(IsRefused(read_office_data(number, policy, signature)));
    EXPECT_EQ(number, 99);
    EXPECT_EQ(policy, nullptr);
    // The signature was default-constructed, so an empty signer name shows that it was not filled
    // in before the check failed.
    EXPECT_TRUE(signature.signer_user_name.empty());

    std::unique_ptr<vellumcrest_share_groups> groups;
    EXPECT_TRUE(IsRefused(database_.get_local_share_groups(crypto(), groups)));
    EXPECT_EQ(groups, nullptr);
    // The logged reason names the getter first and then the check that failed. It is the check of
    // a single group because the altered byte lies in guests, which has its own signature.
    EXPECT_TRUE(log.contains("vellumcrest_database::get_local_share_groups: "
                             "vellumcrest_share_group::verify_signature: invalid signature"));
}

TEST_F(OfficeRecords, TheRoleCountsWhenDataArrivesNotWhenAStoredCopyIsCheckedAgain)
{
    // Both records have to be stored while Olga is still an enabled officer; after the demotion
    // below the setters would refuse them.
    ASSERT_TRUE(IsOk(store_office_data(*office_data_signed_by("olga"))));
    ASSERT_TRUE(IsOk(database_.set_local_share_groups(crypto(), *share_groups_signed_by("olga"))));
    // Olga is demoted and disabled; the copies she signed stay valid.
    person("olga").set_security_officer(false);
    person("olga").set_enabled(false);
    // Only the role and the enabled flag change. Her keys stay the same, so what she signed
    // earlier still verifies against the stored user.
    store_user(person("olga"));
    // Without a new load the share groups could be accepted on an earlier verification, and the
    // test would prove nothing about checking again.
    reopen();

    std::int32_t number = 0;
    std::unique_ptr<vellumcrest_serialized_object> policy;
    vellumcrest_digital_signature signature;
    EXPECT_TRUE(IsOk(read_office_data(number, policy, signature)));
    std::unique_ptr<vellumcrest_share_groups> groups;
    EXPECT_TRUE(IsOk(database_.get_local_share_groups(crypto(), groups)));

    // New data she signs no longer counts.
    EXPECT_TRUE(IsRefused(store_office_data(*office_data_signed_by("olga"))));
}

TEST_F(OfficeRecords, ShareGroupsAreVerifiedOnceAfterEachLoad)
{
    ASSERT_TRUE(IsOk(database_.set_local_share_groups(crypto(), *share_groups_signed_by("olga"))));
    std::unique_ptr<vellumcrest_share_groups> groups;
    ASSERT_TRUE(IsOk(database_.get_local_share_groups(crypto(), groups)));

    // Olga's record now holds other keys: a verification from here on fails.
    auto impostor = make_user_with_keys(crypto(), "olga", "other pass phrase");
    // The officer flag is set so that the new record differs from the old one in its keys, not in
    // its role.
    impostor->set_security_officer(true);
    store_user(*impostor);
    // Succeeds although the signature no longer fits the stored keys, because the loaded copy has
    // already been verified and is not checked again until the next load.
    EXPECT_TRUE(IsOk(database_.get_local_share_groups(crypto(), groups))) << "verified again without a load";

    // A compaction reloads the stored copy, which is then checked again.
    compact();
    EXPECT_TRUE(IsRefused(database_.get_local_share_groups(crypto(), groups)));
}

TEST_F(OfficeRecords, SignatureChecksForTheWindowsVerifyTheStoredCopyAfresh)
{
    // Gives four answers in a fixed order: office data, board, guests and a name no group has. The
    // expected vectors below use the same order.
    const auto verify_all = [&] {
        return std::vector<bool>{
            static_cast<bool>(database_.verify_local_office_data_signature(crypto())),
            static_cast<bool>(database_.verify_local_share_group_signature(crypto(), "board")),
            static_cast<bool>(database_.verify_local_share_group_signature(crypto(), "guests")),
            static_cast<bool>(database_.verify_local_share_group_signature(crypto(), "nobody")),
        };
    };
    LogCapture log;
    // Nothing stored yet.
    EXPECT_EQ(verify_all(), (std::vector<bool>{false, false, false, false}));

    const struct
    {
        const char* what;
        bool tamper;
        // In the altered case board stays true while guests turns false: the signature over the
        // covered groups does not reach into a group that signs for itself.
        std::vector<bool> verified; // office data, board (covered), guests (own signature), unknown
    } cases[] = {
        {"as signed", false, {true, true, true, false}},
        // One byte of the policy text and of the uncovered group's members.
        {"altered by a byte", true, {false, true, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Written directly, since the setters would refuse the altered pair. There is no reopening
        // between the cases, so true has to turn into false for the changed records; a remembered
        // result would fail here.
        database_.begin_transaction();
        database_.write_office_data(*office_data_signed_by("olga", c.tamper));
        database_.write_share_groups(*share_groups_signed_by("olga", c.tamper));
        database_.commit_transaction();
        EXPECT_EQ(verify_all(), c.verified);
    }
    EXPECT_TRUE(log.contains(
        "vellumcrest_database::verify_local_share_group_signature: no share group named nobody"));
}

TEST_F(OfficeRecords, TheSignatureCheckOfAShownShareGroupsSetChecksThatSetNotTheStoredOne)
{
    // Exactly one of the two sets is altered in each case, so the answer for guests tells which
    // set was checked. The groups are addressed by index, 0 for board and 2 for guests, and index
    // 3 is one past the end and must give false instead of failing hard.
    const struct
    {
        const char* what;
        bool stored_tampered;
        bool shown_tampered;
        std::vector<bool> verified; // board (covered), guests (own signature), an index past the end
    } cases[] = {
        {"shown as signed, stored altered", true, false, {true, true, false}},
        {"shown altered, stored as signed", false, true, {true, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        database_.begin_transaction();
        database_.write_share_groups(*share_groups_signed_by("olga", c.stored_tampered));
        database_.commit_transaction();
        const std::unique_ptr<vellumcrest_share_groups> shown =
            share_groups_signed_by("olga", c.shown_tampered);
        // Taken before the checks, as verifying can leave cached results in a record and the shown
        // set must not gain any.
        const std::string shown_before = bytes_of(*shown);
        const std::vector<bool> verified = {
            static_cast<bool>(database_.verify_share_group_record_signature(crypto(), *shown, 0)),
            static_cast<bool>(database_.verify_share_group_record_signature(crypto(), *shown, 2)),
            static_cast<bool>(database_.verify_share_group_record_signature(crypto(), *shown, 3)),
        };
        EXPECT_EQ(verified, c.verified);
        EXPECT_EQ(bytes_of(*shown), shown_before) << "the shown set is checked on a copy";
    }
    // A set not marked valid gives false even for index 0.
    vellumcrest_share_groups not_valid;
    EXPECT_FALSE(static_cast<bool>(database_.verify_share_group_record_signature(crypto(), not_valid, 0)));
}

} // namespace office_records_test
