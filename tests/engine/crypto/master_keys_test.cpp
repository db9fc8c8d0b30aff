// Master keys: made, wrapped under the pass-phrase key, re-wrapped on a
// pass-phrase change, opened and cached per session.
#include "engine/crypto/keys/vellumcrest_master_keys.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "key_test_support.h"
#include "support/log_capture.h"
#include "support/status_assertions.h"

using namespace vc::test;

namespace {

// Compares clear copies of the secrets and nothing else. Two keys with different curve indices can
// therefore count as the same.
bool same_secret(const master_ref& a, const master_ref& b)
{
    ClearBuffer secret_a, secret_b;
    a.get_data()->key.GetClearBuffer(secret_a);
    b.get_data()->key.GetClearBuffer(secret_b);
    return secret_a == secret_b;
}

ClearBuffer serialized(vellumcrest_serialized_object& object)
{
    ClearBuffer bytes;
    serialize_object_to_array(&object, bytes);
    return bytes;
}

// Fields 5 to 23 filled with something to compare.
void enrol(vellumcrest_master_keys& keys)
{
    keys.password_reset.enrolled = true;
    keys.password_reset.answers_check_salt = filled(32, 5);
    keys.password_reset.answers_check_round_count = 20000;
    keys.password_reset.reset_copy = filled(60, 6);
    // The values need not fit together: agent_count says 3 while one split is inserted. The record
    // is compared and copied, not used for a recovery.
    keys.password_reset.set_distributed_other_half("carol", 2, filled(121, 7));
    keys.account_recovery.enrolled = true;
    keys.account_recovery.threshold = 2;
    keys.account_recovery.agent_count = 3;
    keys.account_recovery.recovery_copy = filled(60, 8);
    auto split = std::make_unique<vellumcrest_master_keys::split>();
    split->name = "dave";
    split->key_index = 1;
    split->encrypted_share = filled(121, 9);
    // Has to come before set_disclosure, which ends the process when the agent has no split.
    keys.account_recovery.insert_split(std::move(split));
    keys.account_recovery.set_disclosure("dave", "erin", 4, filled(121, 10));
}

} // namespace

// Follows one master key through wrap, open and re-wrap, then tries every pairing in a table of
// unusable ones. The successes come first because the table needs their output, such as the
// re-wrapped bytes.
TEST(MasterKeyOperations, AWrappedMasterKeyOpensOnlyUnderItsPassphraseKey)
{
    KeySession session;
    manager& crypto = session.crypto;
    ClearBuffer salt;
    std::int32_t rounds = 0;
    passphrase_ref p1, p2;
    crypto.make_passphrase_key(ObfuscatedString("one"), salt, rounds, p1);
    crypto.make_passphrase_key(ObfuscatedString("two"), salt, rounds, p2);

    ClearBuffer wrapped;
    master_ref made;
    crypto.make_master_key(p1, 1, wrapped, made);
    EXPECT_EQ(made.get_data()->curve_index, 1);
    ClearBuffer secret;
    made.get_data()->key.GetClearBuffer(secret);
    EXPECT_EQ(secret.GetSize(), 32u);

    master_ref opened;
    ASSERT_TRUE(IsOk(crypto.set_master_key(p1, 1, wrapped, opened)));
    EXPECT_TRUE(same_secret(made, opened));
    ClearBuffer rewrapped, wrapped_again;
    // Goes from p1 to p2 on the wrapped bytes alone, without handing out the opened key.
    // wrap_master_key below reaches the same end from a key that is already open.
    ASSERT_TRUE(IsOk(crypto.rewrap_master_key(p1, p2, wrapped, rewrapped)));
    ASSERT_TRUE(IsOk(crypto.set_master_key(p2, 1, rewrapped, opened)));
    EXPECT_TRUE(same_secret(made, opened));
    crypto.wrap_master_key(p2, made, wrapped_again);
    // The curve index comes from the caller and is not checked against the wrapped bytes: the key
    // was made with 1, is opened with 0, and reports 0 with the same secret.
    ASSERT_TRUE(IsOk(crypto.set_master_key(p2, 0, wrapped_again, opened)));
    EXPECT_TRUE(same_secret(made, opened));
    EXPECT_EQ(opened.get_data()->curve_index, 0);

    // The table of refusals: wrong pass-phrase key, damaged, truncated, empty.
    ClearBuffer damaged(wrapped), truncated(wrapped);
    // Flips a single bit, which must be enough for the package to be refused.
    damaged[30] ^= 1;
    truncated.SetSize(wrapped.GetSize() - 16);
    struct Case
    {
        const char* name;
        const passphrase_ref& key;
        // A reference member can hold the temporary ClearBuffer() of the last row, because brace
        // initialisation of an aggregate extends its life to that of the table.
        const ClearBuffer& bytes;
    } const cases[] = {
        {"old key on rewrapped", p1, rewrapped},
        {"new key on original", p2, wrapped},
        {"damaged", p1, damaged},
        {"truncated", p1, truncated},
        {"empty", p1, ClearBuffer()},
    };
    // Each refusal names the operation; the package's own line comes before it.
    const std::string set_refusal = "vellumcrest_crypto_manager::set_master_key: can't open master key";
    const std::string rewrap_refusal = "vellumcrest_crypto_manager::rewrap_master_key: can't open master key";
    // Counted before the loop, so that a refused opening that left a record behind in the manager
    // would show.
    const std::size_t records = crypto.count_records();
    for (const Case& c : cases) {
        // A new capture for each case, so that the count of four lines below starts from nothing.
        LogCapture log;
        master_ref none;
        ClearBuffer untouched = bytes_of("untouched");
        EXPECT_TRUE(IsRefused(crypto.set_master_key(c.key, 1, c.bytes, none), set_refusal)) << c.name;
        EXPECT_TRUE(IsRefused(crypto.rewrap_master_key(c.key, p2, c.bytes, untouched), rewrap_refusal))
            << c.name;
        const std::vector<std::string> lines = log.messages();
        // Two refused calls give two lines each, the package's reason and then the operation's, so
        // the operations are at indices 1 and 3.
        ASSERT_EQ(lines.size(), 4u) << c.name;
        EXPECT_EQ(lines[1], set_refusal) << c.name;
        EXPECT_EQ(lines[3], rewrap_refusal) << c.name;
        EXPECT_FALSE(none.is_set()) << c.name;
        // A refusal must not touch the output buffer, so a caller may pass one that still holds
        // something of value.
        EXPECT_EQ(untouched, bytes_of("untouched")) << c.name;
        EXPECT_EQ(crypto.count_records(), records) << c.name;
    }
}

TEST(MasterKeyOperations, DerivedSymmetricKeysFollowTheMasterKeyAndTheContext)
{
    KeySession session;
    manager& crypto = session.crypto;
    const ProtectedBuffer secret(filled(32, 3));
    // Two separate records over the same secret. If the keys derived from them agree, the
    // agreement comes from the secret and not from a shared record.
    const master_ref master(crypto.new_master_key_data(0, secret), &crypto, crypto.get_session_id());
    const master_ref same(crypto.new_master_key_data(0, secret), &crypto, crypto.get_session_id());
    symmetric_ref a, b;
    crypto.make_master_symmetric_key(master, a);
    crypto.make_master_symmetric_key(same, b);
    EXPECT_EQ(a.get_data()->parent.get_data()->curve_index, 0);
    ClearBuffer package, opened;
    crypto.encrypt_buffer_with_symmetric_key(bytes_of("reset data"), a, package);
    // Encrypted under a and opened under b, which works only if both derivations gave the same
    // key.
    ASSERT_TRUE(IsOk(crypto.decrypt_buffer_with_symmetric_key(package, b, opened)));
    symmetric_ref in_context;
    // This overload takes a context key before the master key. The result has the same parent
    // object as a, the key given as context.
    crypto.make_master_symmetric_key(a, master, in_context);
    EXPECT_EQ(in_context.get_data()->parent.get_data(), a.get_data()->parent.get_data());
}

TEST(MasterKeysRecord, MakeCachesBothKeysAndAPassphraseChangeRewrapsOnlyThem)
{
    KeySession session;
    manager& crypto = session.crypto;
    vellumcrest_passphrase_key old_key, new_key;
    old_key.make_key(crypto, ObfuscatedString("old pass phrase"));
    new_key.make_key(crypto, ObfuscatedString("new pass phrase"));

    vellumcrest_master_keys keys;
    // Enrolled before the keys are made, so that the checks below can see make_master_keys clear
    // it.
    enrol(keys);
    keys.make_master_keys(crypto, 0, old_key);
    EXPECT_TRUE(keys.is_set());
    EXPECT_FALSE(keys.password_reset.enrolled); // new keys void every enrolment
    EXPECT_FALSE(keys.account_recovery.enrolled);
    const master_ref signing = keys.get_signing_master_key();
    const master_ref encryption = keys.get_encryption_master_key();
    EXPECT_FALSE(same_secret(signing, encryption));
    master_ref got;
    ASSERT_TRUE(IsOk(keys.get_signing_master_key(crypto, 0, old_key, got)));
    // Compares the addresses of the key data, not the secrets: the call must return the cached key
    // and not open a second one.
    EXPECT_EQ(got.get_data(), signing.get_data()); // no new opening in the same session

    // Enrolled again because making the keys wiped the first enrolment, and there must be
    // something for the pass-phrase change to preserve.
    enrol(keys);
    vellumcrest_master_keys before(keys);
    ASSERT_TRUE(IsOk(keys.change_passphrase_key(crypto, old_key, new_key)));
    EXPECT_NE(keys.get_wrapped_signing_key(), before.get_wrapped_signing_key());
    EXPECT_NE(keys.get_wrapped_encryption_key(), before.get_wrapped_encryption_key());
    // Fields 5 to 23 are byte for byte what they were.
    vellumcrest_master_keys reset_part(keys), reset_part_before(before);
    // Reduces both records to their reset and recovery parts by copying these into a blank record.
    // The wrapped keys, which are meant to differ, drop out, and the serialized bytes compare the
    // rest.
    for (vellumcrest_master_keys* k : {&reset_part, &reset_part_before}) {
        vellumcrest_master_keys blank;
        blank.password_reset = k->password_reset;
        blank.account_recovery = k->account_recovery;
        *k = blank;
    }
    EXPECT_EQ(serialized(reset_part), serialized(reset_part_before));

    // In a new session the stored keys open with the new pass-phrase key only.
    ClearBuffer bytes = serialized(keys);
    // Ends the session in which the keys were opened, so what follows has to work from the stored
    // bytes and the pass phrases.
    crypto.close_session();
    crypto.initialize_session();
    std::unique_ptr<vellumcrest_serialized_object> read;
    serialize_object_from_array(bytes.GetSize(), bytes.GetData(), read);
    auto* stored = dynamic_cast<vellumcrest_master_keys*>(read.get());
    ASSERT_NE(stored, nullptr);
    vellumcrest_passphrase_key old_again(old_key), new_again(new_key);
    passphrase_ref key;
    // Both pass-phrase keys must open in the new session first. The refusals below then come from
    // the wrapped master keys and not from a wrong pass phrase.
    ASSERT_TRUE(IsOk(old_again.get_key(crypto, ObfuscatedString("old pass phrase"), key)));
    ASSERT_TRUE(IsOk(new_again.get_key(crypto, ObfuscatedString("new pass phrase"), key)));
    LogCapture log;
    master_ref opened;
    const char* const kWrongPassphrase = "vellumcrest_crypto_manager::set_master_key: can't open master key";
    EXPECT_TRUE(IsRefused(stored->get_encryption_master_key(crypto, 0, old_again, opened), kWrongPassphrase));
    EXPECT_TRUE(IsRefused(stored->get_signing_master_key(crypto, 0, old_again, opened), kWrongPassphrase));
    ASSERT_TRUE(IsOk(stored->get_encryption_master_key(crypto, 0, new_again, opened)));
    // The form without arguments returns a reference to the cached key, so two calls give the same
    // address.
    EXPECT_EQ(&stored->get_encryption_master_key(), &stored->get_encryption_master_key());
    ASSERT_TRUE(IsOk(stored->get_signing_master_key(crypto, 0, new_again, opened)));
    // A failed change leaves both wrapped keys as they were.
    const ClearBuffer wrapped_before = stored->get_wrapped_encryption_key();
    // The stored keys are already under the new pass-phrase key, so naming the old one as current
    // is refused.
    EXPECT_TRUE(IsRefused(stored->change_passphrase_key(crypto, old_again, new_again),
                          "vellumcrest_crypto_manager::rewrap_master_key: can't open master key"));
    EXPECT_EQ(stored->get_wrapped_encryption_key(), wrapped_before);
}

TEST(MasterKeysRecord, ProgramErrorsAreFatal)
{
    // The lambdas capture nothing, which lets them convert to the plain function pointer in
    // KeyFatalCase. Each runs in a child process with its own session, and its last string must
    // match the fatal text.
    const KeyFatalCase cases[] = {
        {"not set",
         [](manager&) {
             vellumcrest_master_keys keys;
             keys.get_encryption_master_key();
         },
         "vellumcrest_master_keys::get_encryption_master_key"},
        {"nothing cached after reading",
         [](manager& crypto) {
             vellumcrest_passphrase_key key;
             key.make_key(crypto, ObfuscatedString("p"));
             vellumcrest_master_keys keys;
             keys.make_master_keys(crypto, 0, key);
             ClearBuffer bytes;
             serialize_object_to_array(&keys, bytes);
             std::unique_ptr<vellumcrest_serialized_object> read;
             serialize_object_from_array(bytes.GetSize(), bytes.GetData(), read);
             // The session that made the keys is still open, and yet the copy has nothing to
             // return: opened keys belong to the record object and are not serialized.
             static_cast<vellumcrest_master_keys*>(read.get())->get_signing_master_key();
         },
         "vellumcrest_master_keys::get_signing_master_key"},
        {"curve index 3",
         [](manager& crypto) {
             vellumcrest_passphrase_key key;
             key.make_key(crypto, ObfuscatedString("p"));
             vellumcrest_master_keys keys;
             // The range check sits in the manager, so the fatal text names make_master_key and
             // not the record's make_master_keys.
             keys.make_master_keys(crypto, 3, key);
         },
         "vellumcrest_crypto_manager::make_master_key"},
    };
    expect_fatal_key_cases(cases);
}
