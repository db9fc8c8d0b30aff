/*
 * Runs both ways of getting an encryption master key back without the old pass phrase: password
 * reset with a coordinator and answers, and account recovery from disclosed splits. Each test
 * makes several users in one session, records the original secret, enrols, recovers under a new
 * pass phrase and compares the stored key with the original. The comparison goes through the
 * serialized form, so it tests what was wrapped and not what is still open in memory. Both ways
 * keep the encryption master key and give up the signing one.
 */
#include "engine/crypto/keys/vellumcrest_master_keys.h"
#include "engine/crypto/keys/vellumcrest_passphrase_key.h"
#include "key_set_test_support.h"
#include "support/log_capture.h"
#include "support/log_to_stderr.h"
#include "support/status_assertions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace master_keys_recovery_test {

using namespace vc::test;

namespace {

// A user's master keys under a pass phrase, with a key set made under them.
struct User
{
    // The order matters: the master keys are wrapped under the pass-phrase key, and the key set is
    // made under the master keys.
    User(KeySetSession& s, const char* name, std::int32_t key_index)
    {
        passphrase.make_key(s.crypto, ObfuscatedString("old pass phrase"));
        keys.make_master_keys(s.crypto, 0, passphrase);
        key_set.make(keys, s.crypto, name, "office", key_index, 12);
    }
    vellumcrest_passphrase_key passphrase;
    vellumcrest_master_keys keys;
    vellumcrest_key_set key_set;
};

// The stored encryption master key, opened with the pass-phrase key in a
// record read back from its stored form.
std::vector<std::uint8_t> stored_encryption_secret(KeySetSession& s, vellumcrest_master_keys& keys,
                                                   const vellumcrest_passphrase_key& passphrase)
{
    // Opened keys are not part of the stored form, so the copy read back has to unwrap its bytes
    // with the given pass-phrase key. Asking keys directly could be answered from its cache.
    std::unique_ptr<vellumcrest_master_keys> read = round_trip(keys);
    vellumcrest_master_keys::master_key_reference opened;
    EXPECT_TRUE(IsOk(read->get_encryption_master_key(s.crypto, 0, passphrase, opened)));
    // An empty result makes the caller's comparison with the original fail instead of reading a
    // reference that was not set.
    return opened.is_set() ? secret_of(opened) : std::vector<std::uint8_t>();
}

} // namespace

TEST(MasterKeysRecovery, PasswordResetReplacesTheEncryptionMasterKeyAndLosesSigning)
{
    KeySetSession s;
    User user(s, "alice", 1);
    User coordinator(s, "carol", 3);
    const std::vector<std::uint8_t> original = secret_of(user.keys.get_encryption_master_key());
    const auto questions = strings({"First pet?"});
    user.keys.split_encryption_master_key_for_password_reset(s.crypto, questions, strings({"Rex"}));
    // Enrols carol as coordinator. The index recorded for her is that of her key set, 3.
    ASSERT_TRUE(IsOk(user.keys.distribute_other_half_for_password_reset(s.crypto, coordinator.key_set)));
    std::int32_t key_index = -1;
    EXPECT_TRUE(user.keys.is_password_reset_coordinator("carol", key_index));
    EXPECT_EQ(key_index, 3);

    // A pass-phrase change in between leaves the reset data as it was.
    vellumcrest_passphrase_key changed;
    changed.make_key(s.crypto, ObfuscatedString("changed pass phrase"));
    // A full copy taken before the change, since the comparison below needs the old bytes.
    const vellumcrest_password_reset_data enrolled = user.keys.password_reset;
    ASSERT_TRUE(IsOk(user.keys.change_passphrase_key(s.crypto, user.passphrase, changed)));
    EXPECT_EQ(user.keys.password_reset.wrapped_user_half, enrolled.wrapped_user_half);
    EXPECT_EQ(user.keys.password_reset.reset_copy, enrolled.reset_copy);

    const auto& carol_key = coordinator.key_set.get_encryption_key(s.crypto, coordinator.keys);
    vellumcrest_passphrase_key new_passphrase;
    new_passphrase.make_key(s.crypto, ObfuscatedString("new pass phrase"));
    // Keeps the wrapped key as it was before the refused attempt, to show that wrong answers
    // change nothing.
    const vellumcrest_master_keys before(user.keys);
    LogCapture capture;
    const char* const kWrongAnswers =
        "vellumcrest_crypto_manager::recover_master_key_by_password_reset: user half does not open";
    // "Max" is not the enrolled answer, so the user half does not open. The record must stay
    // usable: the signing key is not marked lost and the wrapped encryption key is the same as
    // before.
    EXPECT_TRUE(IsRefused(user.keys.recover_encryption_master_key_by_password_reset(
                              s.crypto, "carol", carol_key, questions, strings({"Max"}), new_passphrase),
                          kWrongAnswers));
    EXPECT_TRUE(capture.contains(kWrongAnswers));
    EXPECT_FALSE(user.keys.is_signing_key_lost());
    EXPECT_EQ(user.keys.get_wrapped_encryption_key(), before.get_wrapped_encryption_key());

    // "rex" is accepted for the enrolled "Rex", because letter case does not count in answers.
    ASSERT_TRUE(IsOk(user.keys.recover_encryption_master_key_by_password_reset(
        s.crypto, "carol", carol_key, questions, strings({"rex"}), new_passphrase)));
    EXPECT_TRUE(user.keys.is_signing_key_lost());
    EXPECT_EQ(user.keys.get_wrapped_signing_key().GetSize(), 0u);
    // The secret is the original one, now wrapped under the new pass phrase, so data encrypted
    // under it stays readable.
    EXPECT_EQ(stored_encryption_secret(s, user.keys, new_passphrase), original);
    // Once the signing key is lost, asking for it is a program error. Logging goes to stderr
    // inside the child process, where the death test looks for the function name.
    EXPECT_EXIT(
        {
            log_to_stderr();
            user.keys.get_signing_master_key();
        },
        ::testing::ExitedWithCode(255), "get_signing_master_key");
}

TEST(MasterKeysRecovery, AccountRecoveryByACoordinatorWhoIsAlsoAnAgent)
{
    KeySetSession s;
    User user(s, "alice", 1);
    User bob(s, "bob", 2);
    User carol(s, "carol", 5);
    // Read before anything is split, as the value the recovered key must equal.
    const std::vector<std::uint8_t> original = secret_of(user.keys.get_encryption_master_key());
    ASSERT_TRUE(IsOk(user.keys.split_encryption_master_key_for_account_recovery(
        s.crypto, 2, 2, {carol.key_set, bob.key_set})));
    // carol and bob hold splits, but nothing has been disclosed yet, and own splits do not count.
    EXPECT_FALSE(user.keys.count_account_recovery_disclosures());
    const auto& bob_key = bob.key_set.get_encryption_key(s.crypto, bob.keys);
    // bob uses his own encryption key to open his split and discloses it to carol. The index
    // recorded is that of her key set, 5.
    ASSERT_TRUE(IsOk(user.keys.disclose_account_recovery_split(s.crypto, "bob", bob_key, carol.key_set)));
    std::int32_t key_index = -1;
    EXPECT_TRUE(user.keys.get_disclosed_account_recovery_split("carol", "bob", key_index));
    EXPECT_EQ(key_index, 5);

    const auto& carol_key = carol.key_set.get_encryption_key(s.crypto, carol.keys);
    // Keeps the keys from before the recovery, because change_master_key below needs the old ones
    // as well as the new.
    const vellumcrest_master_keys before_recovery(user.keys);
    vellumcrest_passphrase_key new_passphrase;
    new_passphrase.make_key(s.crypto, ObfuscatedString("new pass phrase"));
    vellumcrest_account_recovery_outcome outcome;
    // carol draws on two shares, her own and the one bob disclosed to her, and gives her key once
    // for each.
    ASSERT_TRUE(IsOk(user.keys.recover_encryption_master_key_by_account_recovery(
        s.crypto, "carol", {carol_key, carol_key}, new_passphrase, outcome)));
    EXPECT_TRUE(user.keys.is_signing_key_lost());
    EXPECT_EQ(stored_encryption_secret(s, user.keys, new_passphrase), original);

    // The user's key set follows to the recovered keys: signing is gone, the
    // encryption keys still open.
    vellumcrest_master_keys recovered(*round_trip(user.keys));
    // The record read back has nothing opened yet, so the encryption master key is opened under
    // the new pass phrase before the key set is moved over to it.
    vellumcrest_master_keys::master_key_reference opened;
    ASSERT_TRUE(IsOk(recovered.get_encryption_master_key(s.crypto, 0, new_passphrase, opened)));
    user.key_set.change_master_key(s.crypto, before_recovery, recovered);
    EXPECT_TRUE(user.key_set.signing_key_lost);
    EXPECT_TRUE(user.key_set.get_private_data_symmetric_key(s.crypto, recovered).is_set());
}

} // namespace master_keys_recovery_test
