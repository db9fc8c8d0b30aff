// Records of other users arrive from the server and may be hostile: extreme
// times, string arrays with impossible counts, recovery numbers that do not
// add up. Each must be refused (or shown as a fixed text) with a logged
// reason, and the process must live on: a fatal error here would end the
// whole test run.
#include "engine/crypto/keys/vellumcrest_digital_signature.h"
#include "engine/crypto/keys/vellumcrest_key_set.h"
#include "engine/crypto/keys/vellumcrest_master_keys.h"
#include "engine/crypto/keys/vellumcrest_passphrase_key.h"
#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "key_set_test_support.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace vc::test;

namespace {

constexpr std::int64_t kLatest = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kEarliest = std::numeric_limits<std::int64_t>::min();
// Far past any year the calendar's int field can hold, yet far from the limits.
constexpr std::int64_t kYearOverflow = std::int64_t{1} << 60;

const std::vector<ObfuscatedString> kQuestions = strings({"First pet?", "City of birth?"});
const std::vector<ObfuscatedString> kAnswers = strings({"Rex", "Le Havre"});

// A user's master keys under a pass phrase, with a key set made under them.
struct User
{
    User(KeySetSession& s, const char* name, std::int32_t key_index)
    {
        passphrase.make_key(s.crypto, ObfuscatedString("pass phrase"));
        keys.make_master_keys(s.crypto, 0, passphrase);
        key_set.make(keys, s.crypto, name, "office", key_index, 12);
    }
    const vellumcrest_key_set::asymmetric_key& encryption_key(KeySetSession& s)
    {
        return key_set.get_encryption_key(s.crypto, keys);
    }
    vellumcrest_passphrase_key passphrase;
    vellumcrest_master_keys keys;
    vellumcrest_key_set key_set;
};

// alice's record is the one that turns hostile. She enrolled in password
// reset with carol as coordinator, and in account recovery with bob and carol
// as agents (2 of 2); bob has disclosed his share to carol.
struct Office
{
    Office() : alice(s, "alice", 1), bob(s, "bob", 2), carol(s, "carol", 3)
    {
        alice.keys.split_encryption_master_key_for_password_reset(s.crypto, kQuestions, kAnswers);
        EXPECT_TRUE(alice.keys.distribute_other_half_for_password_reset(s.crypto, carol.key_set));
        EXPECT_TRUE(alice.keys.split_encryption_master_key_for_account_recovery(
            s.crypto, 2, 2, {bob.key_set, carol.key_set}));
        EXPECT_TRUE(alice.keys.disclose_account_recovery_split(s.crypto, "bob", bob.encryption_key(s),
                                                               carol.key_set));
        new_passphrase.make_key(s.crypto, ObfuscatedString("new pass phrase"));
        alice.key_set.get_digest(s.crypto, 0, alice_digest);
    }

    KeySetSession s;
    User alice, bob, carol;
    vellumcrest_passphrase_key new_passphrase;
    ClearBuffer alice_digest;
};

std::string verdict(bool accepted)
{
    return accepted ? "accepted" : "refused";
}
std::string verdict(const vc::Status& status)
{
    return verdict(status.is_ok());
}

// carol's key set as the server could send it: created at the given time.
std::unique_ptr<vellumcrest_key_set> carol_created_at(Office& o, std::int64_t creation_time)
{
    vellumcrest_key_set key_set(o.carol.key_set);
    key_set.creation_time = creation_time;
    return round_trip(key_set);
}

std::string expiry_of_carol_created_at(Office& o, std::int64_t creation_time, std::int32_t maximum_months)
{
    const auto key_set = carol_created_at(o, creation_time);
    std::int64_t expiry = 0;
    if (!key_set->get_expiry_date(maximum_months, expiry) || expiry != kEarliest)
        return "expiry date " + std::to_string(expiry);
    return key_set->is_expired(maximum_months) ? "expired" : "not expired";
}

// carol's signature on alice's key set, made at time.
vellumcrest_digital_signature carol_signature(Office& o, std::int64_t time)
{
    vellumcrest_digital_signature signature;
    signature.sign(o.s.crypto, 0, "carol", "office", 3, 2, time, o.alice_digest,
                   o.carol.key_set.get_signing_key(o.s.crypto, o.carol.keys));
    return signature;
}

std::string verify_against_carol_created_at(Office& o, std::int64_t creation_time)
{
    vellumcrest_digital_signature signature = carol_signature(o, vc::test::now());
    const auto key_set = carol_created_at(o, creation_time);
    return verdict(signature.verify_with_key_set(o.s.crypto, 0, o.alice_digest, *key_set, -1));
}

std::unique_ptr<vellumcrest_digital_signature> carol_signature_read_back(Office& o, std::int64_t time)
{
    vellumcrest_digital_signature signature = carol_signature(o, time);
    return round_trip(signature);
}

// The questions package for coordinators replaced by packed bytes that alice
// (who holds the coordinator key) wrapped herself, read back from the stored
// record and opened by carol.
std::string carol_reads_questions_packed_as(Office& o, const std::vector<std::uint8_t>& packed)
{
    vellumcrest_master_keys record(o.alice.keys);
    if (!packed.empty()) {
        symmetric_ref e_key, q_key;
        o.s.crypto.make_master_symmetric_key(o.alice.keys.get_encryption_master_key(), e_key);
        EXPECT_TRUE(o.s.crypto.decrypt_symmetric_key_with_symmetric_key(
            record.password_reset.wrapped_coordinator_key, e_key, q_key));
        o.s.crypto.wrap_package(q_key, true, true, 0, packed.data(),
                                static_cast<std::uint32_t>(packed.size()),
                                record.password_reset.coordinator_questions_package);
    }
    const auto read = round_trip(record);
    std::vector<ObfuscatedString> questions;
    return verdict(read->get_distributed_password_reset_questions(o.s.crypto, "carol",
                                                                  o.carol.encryption_key(o.s), questions));
}

// alice's record with its account-recovery numbers changed (and bob's
// disclosure withdrawn unless kept), read back from its stored form and
// recovered by carol with the given number of her keys. A refusal must leave
// the record as it was.
std::string carol_recovers(Office& o, std::int32_t threshold, std::int32_t agent_count, std::size_t key_count,
                           bool keep_disclosure = true)
{
    vellumcrest_master_keys record(o.alice.keys);
    record.account_recovery.threshold = threshold;
    record.account_recovery.agent_count = agent_count;
    if (!keep_disclosure)
        record.account_recovery.remove_disclosures_by_agent("bob");
    const auto read = round_trip(record);
    const ClearBuffer stored = read->get_wrapped_encryption_key();
    const std::vector<vellumcrest_key_set::asymmetric_key> keys(key_count, o.carol.encryption_key(o.s));
    vellumcrest_account_recovery_outcome outcome;
    const bool accepted = static_cast<bool>(read->recover_encryption_master_key_by_account_recovery(
        o.s.crypto, "carol", keys, o.new_passphrase, outcome));
    if (!accepted && !(read->get_wrapped_encryption_key() == stored))
        return "refused but changed";
    return verdict(accepted);
}

// The numbers handed straight to the manager with carol's own share and bob's
// disclosure, opened with the given keys.
std::string manager_recovers(Office& o, std::int32_t threshold, std::int32_t agent_count,
                             const std::vector<asymmetric_ref>& keys)
{
    const vellumcrest_account_recovery_data& data = o.alice.keys.account_recovery;
    std::vector<ClearBuffer> shares{data.find_split("bob")->find_disclosure("carol")->encrypted_share,
                                    data.find_split("carol")->encrypted_share};
    shares.resize(keys.size());
    master_ref recovered;
    return verdict(o.s.crypto.recover_master_key_by_account_recovery(threshold, agent_count, keys, shares,
                                                                     data.recovery_copy, recovered));
}

// A key pair of another curve than the office's keys.
asymmetric_ref other_curve_key(Office& o)
{
    ClearBuffer public_value, block;
    asymmetric_ref key;
    o.s.crypto.make_asymmetric_key(1, bytes_of("other curve"), public_value, block, key);
    return key;
}

struct HostileCase
{
    const char* name;
    std::string (*run)(Office&);
    std::string expected;
    // A line the trace log must hold afterwards (empty: none checked).
    std::string logged;
};

const std::string kKeySetTimeLogged = "vellumcrest_key_set::get_expiry_date: creation time ";
const std::string kVerifyTimeLogged =
    "vellumcrest_digital_signature::verify_with_key_set: key set creation time has no calendar date";
const std::string kUnpackLogged = "ObfuscatedString::DebufferizeObfuscatedStringArray: ";
const std::string kAccountRecoveryLogged =
    "vellumcrest_master_keys::recover_encryption_master_key_by_account_recovery: ";
const std::string kManagerRecoveryLogged =
    "vellumcrest_crypto_manager::recover_master_key_by_account_recovery: ";

const HostileCase kCases[] = {
    // Key sets created outside the calendar: expired whatever their lifetime,
    // and no signature verifies against them.
    {"key set created at the latest time, no lifetime",
     [](Office& o) { return expiry_of_carol_created_at(o, kLatest, -1); }, "expired",
     kKeySetTimeLogged + "9223372036854775807 has no calendar date"},
    {"key set created at the earliest time, policy lifetime",
     [](Office& o) { return expiry_of_carol_created_at(o, kEarliest, 6); }, "expired",
     kKeySetTimeLogged + "-9223372036854775808 has no calendar date"},
    {"key set created past the calendar's years",
     [](Office& o) { return expiry_of_carol_created_at(o, kYearOverflow, -1); }, "expired",
     kKeySetTimeLogged + std::to_string(kYearOverflow) + " has no calendar date"},
    {"signature checked against a key set created at the latest time",
     [](Office& o) { return verify_against_carol_created_at(o, kLatest); }, "refused", kVerifyTimeLogged},
    {"signature checked against a key set created at the earliest time",
     [](Office& o) { return verify_against_carol_created_at(o, kEarliest); }, "refused", kVerifyTimeLogged},
    {"signature checked against an unchanged key set (control)",
     [](Office& o) { return verify_against_carol_created_at(o, o.carol.key_set.creation_time); }, "accepted",
     ""},

    // Signature times outside the calendar: a fixed text, never a date.
    {"signature made at the latest time, shown",
     [](Office& o) { return carol_signature_read_back(o, kLatest)->get_date_text(); }, kInvalidDateText,
     "DateFormat: time 9223372036854775807 has no calendar date"},
    {"signature made at the earliest time, shown",
     [](Office& o) { return carol_signature_read_back(o, kEarliest)->get_date_text(); }, kInvalidDateText,
     "DateFormat: time -9223372036854775808 has no calendar date"},
    {"signature made at the latest time, checked",
     [](Office& o) {
         return verdict(carol_signature_read_back(o, kLatest)
                            ->verify_with_key_set(o.s.crypto, 0, o.alice_digest, o.carol.key_set, -1));
     },
     "refused", "vellumcrest_digital_signature::verify_with_key_set: expired key set"},
    {"date of a time past the calendar's years", [](Office&) { return DateFormat(kYearOverflow); },
     kInvalidDateText, ""},
    {"time of day of the latest time", [](Office&) { return TimeFormat(kLatest); }, kInvalidDateText,
     "TimeFormat: time 9223372036854775807 has no calendar date"},
    {"long date and time of the earliest time", [](Office&) { return LongDateTimeFormat(kEarliest); },
     kInvalidDateText, ""},

    // Questions packages whose string array cannot be what the packer wrote.
    {"questions packed with a count of 0",
     [](Office& o) {
         return carol_reads_questions_packed_as(o, {0, 0, 0, 0});
     },
     "refused", kUnpackLogged + "invalid count 0"},
    {"questions packed with a count of 0x800000",
     [](Office& o) {
         return carol_reads_questions_packed_as(o, {0, 0, 0x80, 0, 1, 0, 0, 0, 7, 'x'});
     },
     "refused", kUnpackLogged + "invalid count 8388608"},
    {"questions packed with a string of length 0x800000",
     [](Office& o) {
         return carol_reads_questions_packed_as(o, {1, 0, 0, 0, 0, 0, 0x80, 0, 7, 'x'});
     },
     "refused", kUnpackLogged + "invalid length 8388608"},
    {"questions package as enrolled (control)",
     [](Office& o) { return carol_reads_questions_packed_as(o, {}); }, "accepted", ""},

    // Account-recovery numbers that do not add up.
    {"recovery threshold 0", [](Office& o) { return carol_recovers(o, 0, 2, 2); }, "refused",
     kAccountRecoveryLogged + "invalid threshold 0 of 2 agents with 2 splits"},
    {"recovery threshold -1", [](Office& o) { return carol_recovers(o, -1, 2, 2); }, "refused",
     kAccountRecoveryLogged + "invalid threshold -1 of 2 agents with 2 splits"},
    {"recovery threshold above the agent count", [](Office& o) { return carol_recovers(o, 2, 1, 2); },
     "refused", kAccountRecoveryLogged + "invalid threshold 2 of 1 agents with 2 splits"},
    {"agent count other than the splits", [](Office& o) { return carol_recovers(o, 2, 5, 2); }, "refused",
     kAccountRecoveryLogged + "invalid threshold 2 of 5 agents with 2 splits"},
    {"agent count above 255", [](Office& o) { return carol_recovers(o, 2, 256, 2); }, "refused",
     kAccountRecoveryLogged + "invalid threshold 2 of 256 agents with 2 splits"},
    {"fewer keys than collected shares", [](Office& o) { return carol_recovers(o, 2, 2, 1); }, "refused",
     kAccountRecoveryLogged + "2 shares for 1 keys"},
    {"more keys than collected shares", [](Office& o) { return carol_recovers(o, 2, 2, 3); }, "refused",
     kAccountRecoveryLogged + "2 shares for 3 keys"},
    {"fewer collected shares than the threshold", [](Office& o) { return carol_recovers(o, 2, 2, 1, false); },
     "refused", kAccountRecoveryLogged + "1 shares, fewer than the threshold 2"},
    {"account recovery as enrolled (control)", [](Office& o) { return carol_recovers(o, 2, 2, 2); },
     "accepted", ""},
    {"manager asked with threshold 0",
     [](Office& o) { return manager_recovers(o, 0, 2, {o.carol.encryption_key(o.s)}); }, "refused",
     kManagerRecoveryLogged + "invalid threshold 0 of 2 agents with 1 keys and 1 shares"},
    {"manager asked with threshold -3",
     [](Office& o) { return manager_recovers(o, -3, 2, {o.carol.encryption_key(o.s)}); }, "refused",
     kManagerRecoveryLogged + "invalid threshold -3 of 2 agents with 1 keys and 1 shares"},
    {"manager asked with one share for threshold 2",
     [](Office& o) { return manager_recovers(o, 2, 2, {o.carol.encryption_key(o.s)}); }, "refused",
     kManagerRecoveryLogged + "invalid threshold 2 of 2 agents with 1 keys and 1 shares"},
    {"manager given keys of two curves",
     [](Office& o) {
         return manager_recovers(o, 2, 2, {o.carol.encryption_key(o.s), other_curve_key(o)});
     },
     "refused", kManagerRecoveryLogged + "keys of more than one curve"},
    {"manager given both shares (control)",
     [](Office& o) {
         const asymmetric_ref& carol = o.carol.encryption_key(o.s);
         return manager_recovers(o, 2, 2, {carol, carol});
     },
     "accepted", ""},
};

} // namespace

TEST(HostileRecords, AreRefusedWithAReasonAndTheProcessLives)
{
    Office office;
    for (const HostileCase& c : kCases) {
        SCOPED_TRACE(c.name);
        LogCapture capture;
        EXPECT_EQ(c.run(office), c.expected);
        if (!c.logged.empty()) {
            EXPECT_TRUE(capture.contains(c.logged)) << ::testing::PrintToString(capture.messages());
        }
    }
}
