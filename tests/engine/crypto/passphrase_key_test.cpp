// Pass-phrase keys, the keys derived from them and the pass-phrase history.
#include "engine/crypto/keys/vellumcrest_passphrase_key.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "key_test_support.h"
#include "support/log_capture.h"
#include "support/log_to_stderr.h"
#include "support/status_assertions.h"

using namespace vc::test;

namespace {

// True when the two keys derive the same symmetric key.
bool same_derived_key(manager& crypto, const passphrase_ref& a, const passphrase_ref& b)
{
    // The keys aren't compared byte by byte: one seals a probe package and the other tries to open
    // it. The status alone decides, as a package sealed under another key doesn't open.
    symmetric_ref key_a, key_b;
    crypto.make_passphrase_symmetric_key(a, key_a);
    crypto.make_passphrase_symmetric_key(b, key_b);
    ClearBuffer package, opened;
    crypto.encrypt_buffer_with_symmetric_key(bytes_of("probe"), key_a, package);
    return crypto.decrypt_buffer_with_symmetric_key(package, key_b, opened).is_ok();
}

} // namespace

TEST(PassphraseKeys, AKeySetAgainFromItsSaltAndCountDerivesTheSameKeys)
{
    KeySession session;
    manager& crypto = session.crypto;
    const ObfuscatedString passphrase("root of everything");
    ClearBuffer salt1, salt2;
    std::int32_t rounds1 = 0, rounds2 = 0;
    passphrase_ref key1, key2, again, wrong;
    crypto.make_passphrase_key(passphrase, salt1, rounds1, key1);
    crypto.make_passphrase_key(passphrase, salt2, rounds2, key2);
    EXPECT_NE(salt1, salt2);
    EXPECT_EQ(rounds1, 16384);
    // Both keys come from one pass phrase, so a salt that is drawn anew and goes into the hash is
    // what sets them apart.
    EXPECT_FALSE(same_derived_key(crypto, key1, key2));

    ASSERT_TRUE(IsOk(crypto.set_passphrase_key(passphrase, salt1, rounds1, again)));
    EXPECT_TRUE(same_derived_key(crypto, key1, again));
    // One letter differs, in case only. The call still succeeds, as it has only a salt and a count
    // and nothing to check the pass phrase against; a wrong one comes to light when something
    // fails to open.
    ASSERT_TRUE(
        IsOk(crypto.set_passphrase_key(ObfuscatedString("root of everythinG"), salt1, rounds1, wrong)));
    EXPECT_FALSE(same_derived_key(crypto, key1, wrong));

    // The three forms: curve 2's common context, a symmetric key's context and
    // a key pair's context (and so its curve's key length).
    symmetric_ref common_form, in_context;
    crypto.make_passphrase_symmetric_key(key1, common_form);
    EXPECT_EQ(common_form.get_data()->parent.get_data()->curve_index, 2);
    asymmetric_ref pair;
    ClearBuffer public_value, block;
    // The pair is made on curve 0, while the common context above is curve 2's, so the last check
    // can't pass with a key put in the common context.
    crypto.make_asymmetric_key(0, bytes_of("p"), public_value, block, pair);
    symmetric_ref sibling;
    crypto.make_symmetric_key(pair, sibling);
    crypto.make_passphrase_symmetric_key(sibling, key1, in_context);
    // Compared by address: the new key must share the very context its sibling has, not an equal
    // one.
    EXPECT_EQ(in_context.get_data()->parent.get_data(), pair.get_data());
}

TEST(PassphraseKeys, StoredParametersOutsideTheLimitsAreRefused)
{
    KeySession session;
    manager::set_passphrase_round_ceiling(100000);
    const std::string refused = "vellumcrest_crypto_manager::set_passphrase_key: refused pass-phrase hash: ";
    struct Case
    {
        const char* name;
        ClearBuffer salt;
        // Signed and 64 bits wide: -1 has no special meaning and is refused as below the floor.
        // Read as unsigned it would be reported as above the ceiling.
        std::int64_t rounds;
        std::string reason;
    } const cases[] = {
        {"below the floor", filled(32, 1), 16383, refused + "16383 rounds, fewer than 16384"},
        {"above the ceiling", filled(32, 1), 100001, refused + "100001 rounds, more than 100000"},
        {"default count", filled(32, 1), -1, refused + "-1 rounds, fewer than 16384"},
        {"zero salt", filled(32, 0), 16384, refused + "empty or zero salt"},
        {"no salt", ClearBuffer(), 16384, refused + "empty or zero salt"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        passphrase_ref key;
        EXPECT_TRUE(IsRefused(session.crypto.set_passphrase_key(ObfuscatedString("p"), c.salt, c.rounds, key),
                              c.reason))
            << c.name;
        EXPECT_FALSE(key.is_set()) << c.name;
        EXPECT_EQ(log.messages(), std::vector<std::string>{c.reason}) << c.name;
    }
    // Set for the whole class, so it must be put back or later tests would run with 100000.
    manager::set_passphrase_round_ceiling(0);
}

TEST(PassphraseKeys, TheObjectHashesOncePerSessionAndRoundTrips)
{
    KeySession session;
    manager& crypto = session.crypto;
    const ObfuscatedString passphrase("typed");
    vellumcrest_passphrase_key object;
    EXPECT_FALSE(object.is_valid());
    object.make_key(crypto, passphrase);
    EXPECT_TRUE(object.is_valid());
    EXPECT_EQ(object.get_salt().GetSize(), 32u);

    ClearBuffer bytes;
    // The reader creates the object from the bytes and returns it as the base class; the cast
    // below checks that it chose the right type.
    serialize_object_to_array(&object, bytes);
    std::unique_ptr<vellumcrest_serialized_object> read;
    serialize_object_from_array(bytes.GetSize(), bytes.GetData(), read);
    auto* copy = dynamic_cast<vellumcrest_passphrase_key*>(read.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->is_valid());
    EXPECT_EQ(copy->get_round_count(), object.get_round_count());
    EXPECT_EQ(copy->get_salt(), object.get_salt());

    // The read copy has no key yet: it derives it once, then reuses it.
    passphrase_ref first, second;
    ASSERT_TRUE(IsOk(copy->get_key(crypto, passphrase, first)));
    ASSERT_TRUE(IsOk(copy->get_key(crypto, passphrase, second)));
    // The same address is the proof that the second call didn't hash again; two derivations would
    // give equal keys in two places.
    EXPECT_EQ(first.get_data(), second.get_data());
    EXPECT_EQ(&copy->get_key().get_data()->key, &first.get_data()->key);
    EXPECT_TRUE(same_derived_key(crypto, first, object.get_key()));

    // In a new session the cached key is stale and is derived again.
    session.crypto.close_session();
    session.crypto.initialize_session();
    passphrase_ref renewed;
    // object has held a key since make_key, but one of the closed session. It can renew it from
    // its salt and count once the pass phrase is given again.
    ASSERT_TRUE(IsOk(object.get_key(crypto, passphrase, renewed)));
    EXPECT_EQ(renewed.get_session(), crypto.get_session_id());
}

TEST(PassphraseHistory, DecryptsInOrderAndRewrapsUnderTheNewKeyOnly)
{
    KeySession session;
    manager& crypto = session.crypto;
    ClearBuffer salt;
    std::int32_t rounds = 0;
    passphrase_ref old_key, new_key;
    crypto.make_passphrase_key(ObfuscatedString("old"), salt, rounds, old_key);
    // Salt and count are outputs and are written over by this call. The old ones aren't needed
    // again, as old_key already holds what was derived.
    crypto.make_passphrase_key(ObfuscatedString("new"), salt, rounds, new_key);

    // The empty entry in the middle must keep its place: dropped, it would make the count 2 and
    // shift the third.
    const std::vector<ObfuscatedString> earlier = strings({"first", "", "third pass phrase"});
    ClearBuffer history;
    crypto.set_passphrase_history(old_key, earlier, history);
    std::vector<ObfuscatedString> read;
    ASSERT_TRUE(IsOk(crypto.get_passphrase_history(old_key, history, read)));
    ASSERT_EQ(read.size(), 3u);
    for (std::size_t i = 0; i < read.size(); ++i)
        EXPECT_EQ(read[i].Compare(earlier[i]), 0) << i;

    ClearBuffer rewrapped;
    ASSERT_TRUE(IsOk(crypto.rewrap_passphrase_history(old_key, new_key, history, rewrapped)));
    std::vector<ObfuscatedString> after;
    ASSERT_TRUE(IsOk(crypto.get_passphrase_history(new_key, rewrapped, after)));
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[2].Compare("third pass phrase"), 0);

    // Refusals leave the output untouched.
    LogCapture log;
    ClearBuffer damaged(history), truncated(history);
    damaged[damaged.GetSize() - 2] ^= 1;
    truncated.SetSize(20);
    std::vector<ObfuscatedString> untouched = strings({"keep"});
    const char* const kNotOpened = "vellumcrest_crypto_manager::get_passphrase_history: can't open history";
    // A wrong key, a changed byte and a cut package all give the same reason, so the caller can't
    // tell from it which one it was.
    EXPECT_TRUE(IsRefused(crypto.get_passphrase_history(old_key, rewrapped, untouched), kNotOpened));
    EXPECT_TRUE(IsRefused(crypto.get_passphrase_history(new_key, history, untouched), kNotOpened));
    EXPECT_TRUE(IsRefused(crypto.get_passphrase_history(old_key, damaged, untouched), kNotOpened));
    EXPECT_TRUE(IsRefused(crypto.get_passphrase_history(old_key, truncated, untouched), kNotOpened));
    ClearBuffer out = bytes_of("keep");
    // The keys are swapped: the history is still under old_key, so opening it with new_key fails
    // before anything is wrapped.
    EXPECT_TRUE(IsRefused(crypto.rewrap_passphrase_history(new_key, old_key, history, out),
                          "vellumcrest_crypto_manager::rewrap_passphrase_history: can't open history"));
    ASSERT_EQ(untouched.size(), 1u);
    EXPECT_EQ(untouched[0].Compare("keep"), 0);
    EXPECT_EQ(out, bytes_of("keep"));
}

TEST(PassphraseHistory, AnUnpackableHistoryIsRefusedAndAnEmptyOneIsAProgramError)
{
    KeySession session;
    manager& crypto = session.crypto;
    ClearBuffer salt;
    std::int32_t rounds = 0;
    passphrase_ref key;
    crypto.make_passphrase_key(ObfuscatedString("k"), salt, rounds, key);
    // A package that opens but claims more pass phrases than it holds.
    symmetric_ref history_key;
    // Derived the way the history's own key is, so that the package opens and the refusal comes
    // from unpacking.
    crypto.make_passphrase_symmetric_key(key, history_key);
    // The leading 5 is the claimed number of pass phrases, in little-endian order; the bytes after
    // it hold fewer.
    const std::uint8_t packed[] = {5, 0, 0, 0, 1, 0, 0, 0, 0x21, 'x'};
    ClearBuffer package;
    crypto.wrap_package(history_key, false, false, 0, packed, sizeof packed, package);
    LogCapture log;
    std::vector<ObfuscatedString> out;
    EXPECT_TRUE(IsRefused(crypto.get_passphrase_history(key, package, out),
                          "vellumcrest_crypto_manager::get_passphrase_history: can't unpack history"));
    EXPECT_TRUE(out.empty());

    // An empty list comes from the program itself, not from stored data, so it ends the process.
    // The child must log to stderr for the function name to be matched.
    EXPECT_EXIT(
        {
            log_to_stderr();
            ClearBuffer history;
            crypto.set_passphrase_history(key, {}, history);
        },
        ::testing::ExitedWithCode(255), "vellumcrest_crypto_manager::set_passphrase_history");
}
