/*
 * Checks key sets and digital signatures with real keys in an open crypto session: making,
 * storing, digesting, signing, verifying, expiring and reopening them. KeySetSession supplies the
 * session, a signing and an encryption master key, and a deque of key sets, so references to
 * earlier sets stay valid as more are made. The usual path takes a digest, signs it with a set's
 * signing key and verifies it with the public key, often after a trip through the serializer. A
 * copy that has been stored and read must open its keys again, which needs the master keys they
 * were wrapped under. Expected digests and messages are put together byte by byte here, apart from
 * the code they check.
 */
#include "engine/crypto/keys/vellumcrest_digital_signature.h"
#include "engine/crypto/keys/vellumcrest_fingerprint_text.h"
#include "engine/crypto/keys/vellumcrest_key_set.h"
#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "key_set_test_support.h"
#include "support/log_capture.h"
#include "support/log_to_stderr.h"
#include "support/status_assertions.h"
#include "support/test_crypto_session.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <ctime>
#include <string>
#include <vector>

using namespace vc::test;

namespace {

// Computes the reference digests with OpenSSL directly. The buffer is sized from the digest type
// beforehand because EVP_Digest does not grow it: 20 bytes for SHA-1, 32 for SHA-256, 48 for
// SHA-384.
std::vector<std::uint8_t> digest_of(const EVP_MD* type, const std::vector<std::uint8_t>& input)
{
    std::vector<std::uint8_t> out(EVP_MD_get_size(type));
    unsigned int length = 0;
    EVP_Digest(input.data(), input.size(), out.data(), &length, type, nullptr);
    return out;
}

// The length is passed explicitly so that a string literal goes in without its terminating zero.
void append(std::vector<std::uint8_t>& out, const void* bytes, std::size_t n)
{
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    out.insert(out.end(), p, p + n);
}

// Lowest byte first: the value 12 in 4 bytes becomes 0c 00 00 00. At most 8 bytes may be asked
// for, since a 64-bit value can't be shifted by 64 or more.
void append_le(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::int64_t months_ago(int months)
{
    const std::time_t now = std::time(nullptr);
    std::tm fields{};
    localtime_r(&now, &fields);
    // mktime carries an out-of-range month into the year: February is 1, and 1 - 3 = -2 is
    // November of the year before. A day that the month lacks rolls over into the next one, moving
    // the date by a few days, so the callers stay at least a month away from any expiry limit.
    fields.tm_mon -= months;
    // Today's daylight-saving flag may not fit the earlier date; -1 makes mktime work it out,
    // otherwise the time could be an hour off.
    fields.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&fields));
}

} // namespace

TEST(KeySet, MadeKeySetRoundTripsAndItsKeysOpenAgainFromTheStoredForm)
{
    KeySetSession s;
    vellumcrest_key_set& made = s.key_set("alice", 3, 12);
    EXPECT_TRUE(made.is_set);
    EXPECT_EQ(made.key_index, 3);
    EXPECT_EQ(made.signatures.size(), 0u);
    EXPECT_EQ(made.get_curve_index(), 0);

    std::unique_ptr<vellumcrest_key_set> read = round_trip(made);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->equals(made));
    EXPECT_TRUE(read->equals_public_part(made));

    // The read copy has no cached keys: it opens them from the stored blocks.
    ClearBuffer digest;
    made.get_digest(s.crypto, 0, digest);
    vellumcrest_digital_signature signature;
    // The read copy signs and the original's public key verifies, which shows that the unwrapped
    // private key is the matching one and not merely one that opens.
    signature.sign(s.crypto, 0, "alice", "office", 3, 2, 1000, digest,
                   read->get_signing_key(s.crypto, s.signing_master));
    EXPECT_TRUE(IsOk(signature.verify(s.crypto, 0, digest, made.get_signing_public_key())));

    const ClearBuffer plain = bytes_of("private data");
    ClearBuffer package, opened;
    s.crypto.encrypt_buffer_with_symmetric_key(
        plain, made.get_private_data_symmetric_key(s.crypto, s.encryption_master), package);
    ASSERT_TRUE(IsOk(s.crypto.decrypt_buffer_with_symmetric_key(
        package, read->get_private_data_symmetric_key(s.crypto, s.encryption_master), opened)));
    EXPECT_EQ(opened, plain);
    // Each wrapped key is a key of its own.
    EXPECT_TRUE(
        IsRefused(s.crypto.decrypt_buffer_with_symmetric_key(
                      package, read->get_local_database_symmetric_key(s.crypto, s.encryption_master), opened),
                  "vellumcrest_crypto_manager::unwrap_package: can't unwrap package: invalid hmac"));
}

TEST(KeySet, DigestCoversNamesIndexLifetimeCreationAndPublicKeysOnly)
{
    KeySetSession s;
    vellumcrest_key_set& key_set = s.key_set("alice", 1, 12);
    std::vector<std::uint8_t> expected;
    // Names go in without lengths or separators: 5 + 6 bytes of names, 4 for the key index, 4 for
    // the months and 8 for the creation time make 27 bytes ahead of the public keys.
    append(expected, "alice", 5);
    append(expected, "office", 6);
    append_le(expected, 1, 4);
    append_le(expected, 12, 4);
    append_le(expected, static_cast<std::uint64_t>(key_set.creation_time), 8);
    append(expected, key_set.signing_public_key.GetData(), key_set.signing_public_key.GetSize());
    append(expected, key_set.encryption_public_key.GetData(), key_set.encryption_public_key.GetSize());
    ClearBuffer digest;
    key_set.get_digest(s.crypto, 0, digest);
    EXPECT_EQ(to_vector(digest), digest_of(EVP_sha256(), expected));
    // The curve index also picks the digest: 0 gives SHA-256 and 1 gives SHA-384 over the same
    // input.
    key_set.get_digest(s.crypto, 1, digest);
    EXPECT_EQ(to_vector(digest), digest_of(EVP_sha384(), expected));

    // The fingerprint shows the SHA-1 of the digest.
    std::string hex, words;
    key_set.get_fingerprint(s.crypto, 0, hex, words);
    const std::vector<std::uint8_t> sha1 = digest_of(EVP_sha1(), digest_of(EVP_sha256(), expected));
    EXPECT_EQ(hex, FormatFingerprintHex(sha1.data(), sha1.size()));
    EXPECT_EQ(words, FormatFingerprintWords(sha1.data(), sha1.size()));
    // The 20 bytes of a SHA-1 take 40 hex digits; the other 4 characters come from the formatting.
    EXPECT_EQ(hex.size(), 44u);

    // The timestamp is not covered, but the public part compares it.
    vellumcrest_key_set stamped(key_set);
    stamped.timestamp = 12345;
    std::string stamped_hex, stamped_words;
    stamped.get_fingerprint(s.crypto, 0, stamped_hex, stamped_words);
    EXPECT_EQ(stamped_hex, hex);
    EXPECT_EQ(stamped_words, words);
    EXPECT_FALSE(stamped.equals_public_part(key_set));

    vellumcrest_key_set renamed(key_set);
    // Only the last letter changes and the length stays the same, so the difference must come from
    // the name's content.
    renamed.user_name = "alicf";
    std::string renamed_hex, renamed_words;
    renamed.get_fingerprint(s.crypto, 0, renamed_hex, renamed_words);
    EXPECT_NE(renamed_hex, hex);
}

TEST(KeySet, ExpiryUsesTheSmallerLifetimeOnTheCalendar)
{
    KeySetSession s;
    vellumcrest_key_set& key_set = s.key_set("alice", 1, 12);
    // Lifetimes are in months, and -1 sets no limit. With both at -1 there is no expiry date, so
    // even a set made 600 months ago is still good; with one limit given, that one counts.
    struct Case
    {
        std::int32_t own, maximum;
        int created_months_ago;
        bool has_date, expired;
    };
    // In the first row the smaller limit is 6 and the set is 7 months old, so it ran out about a
    // month ago; at 5 months it has about one left.
    const Case cases[] = {
        {12, 6, 7, true, true},   // the policy's 6 months are over
        {12, 6, 5, true, false},  // not yet
        {12, -1, 7, true, false}, // its own 12 months are not
        {-1, -1, 600, false, false}, {-1, 1, 2, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.own) + " " + std::to_string(c.maximum));
        // One key set serves all the cases, so both fields that decide the expiry are replaced
        // each time.
        key_set.expiry_months = c.own;
        key_set.creation_time = months_ago(c.created_months_ago);
        std::int64_t expiry = 0;
        EXPECT_EQ(key_set.get_expiry_date(c.maximum, expiry), c.has_date);
        EXPECT_EQ(key_set.is_expired(c.maximum), c.expired);
    }
}

TEST(KeySet, SignaturesStaySortedWithOnePerSigner)
{
    KeySetSession s;
    vellumcrest_key_set& key_set = s.key_set("alice", 1, 12);
    // These signatures are never verified, so nothing is signed: is_set is raised by hand, and the
    // name and kind are all that the list checks look at.
    const auto signature_by = [](const char* signer, std::int32_t kind) {
        auto signature = std::make_unique<vellumcrest_digital_signature>();
        signature->is_set = true;
        signature->signer_user_name = signer;
        signature->kind = kind;
        return signature;
    };
    key_set.add_signature(signature_by("carol", 1));
    key_set.add_signature(signature_by("alice", 2));
    key_set.add_signature(signature_by("Bob", 1));
    // A second signature by carol replaces her first, so four additions leave three entries, and
    // her kind is now 2.
    key_set.add_signature(signature_by("carol", 2));
    ASSERT_EQ(key_set.signatures.size(), 3u);
    // The order goes by character code, where capitals come before small letters: Bob, alice,
    // carol.
    EXPECT_EQ(key_set.signatures[0]->signer_user_name, "Bob");
    EXPECT_EQ(key_set.signatures[1]->signer_user_name, "alice");
    EXPECT_EQ(key_set.get_signature("carol")->kind, 2);
    int insertion = -1;
    // The search minds case, so "bob" does not match "Bob". It would belong after alice at 1 and
    // before carol, hence position 2. Starting from -1 shows that the call really sets the
    // position.
    EXPECT_EQ(key_set.find_signature("bob", &insertion), -1);
    EXPECT_EQ(insertion, 2);

    vellumcrest_key_set copy(key_set);
    // Changing the original after the copy was made shows that the copy owns its signatures and
    // does not share them.
    key_set.get_signature("alice")->kind = 7;
    EXPECT_EQ(copy.get_signature("alice")->kind, 2);
    std::unique_ptr<vellumcrest_key_set> read = round_trip(copy);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->signatures.size(), 3u);
    EXPECT_EQ(read->get_signature("Bob")->kind, 1);
}

TEST(KeySet, LosingTheSigningMasterKeyDropsSigningButKeepsEncryption)
{
    KeySetSession s;
    vellumcrest_key_set& key_set = s.key_set("alice", 1, 12);
    ClearBuffer digest;
    key_set.get_digest(s.crypto, 0, digest);
    // The set signs itself so that there is a signature to keep in the first change of master keys
    // and to lose in the second.
    auto self = std::make_unique<vellumcrest_digital_signature>();
    self->sign(s.crypto, 0, "alice", "office", 1, 2, 1000, digest, key_set.get_signing_key());
    key_set.add_signature(std::move(self));

    // Moving to other master keys keeps everything openable under the new ones.
    const master_ref new_signing = s.master(0);
    const master_ref new_encryption = s.master(0);
    key_set.change_master_key(s.crypto, s.signing_master, s.encryption_master, new_signing, new_encryption);
    // Storing and reading drops the open keys, so the calls below must unwrap with the new master
    // keys and can't pass on cached ones.
    vellumcrest_key_set reopened(*round_trip(key_set));
    EXPECT_TRUE(reopened.get_signing_key(s.crypto, new_signing).is_set());
    EXPECT_TRUE(reopened.get_local_database_symmetric_key(s.crypto, new_encryption).is_set());
    EXPECT_EQ(reopened.signatures.size(), 1u);

    // A lost signing master key (empty handle) loses the signing key for good.
    const master_ref lost;
    const master_ref after_reset = s.master(0);
    // The keys handed in as the old ones are those of the first change, because that is what the
    // set is wrapped under by now.
    reopened.change_master_key(s.crypto, new_signing, new_encryption, lost, after_reset);
    EXPECT_TRUE(reopened.signing_key_lost);
    EXPECT_EQ(reopened.signing_private_key.GetSize(), 0u);
    EXPECT_TRUE(reopened.signatures.empty());
    vellumcrest_key_set fresh(*round_trip(reopened));
    EXPECT_TRUE(fresh.get_encryption_key(s.crypto, after_reset).is_set());
    EXPECT_TRUE(fresh.get_cached_verification_symmetric_key(s.crypto, after_reset).is_set());
    // Asking for a lost signing key ends the process instead of returning a refusal, so it runs in
    // a death test. The log is sent to stderr inside the statement because that is where the
    // expected text is matched, and only the child process is affected.
    EXPECT_EXIT(
        {
            log_to_stderr();
            fresh.get_signing_key(s.crypto, after_reset);
        },
        ::testing::ExitedWithCode(255), "vellumcrest_key_set::get_signing_key");
}

TEST(DigitalSignature, SignedMessageLayout)
{
    ClearBuffer message;
    // Each byte within the key index and the time is different, so a wrong order or width would
    // show. The message is 2 + 1 bytes of names, 4 of key index, 4 of kind, 8 of time and 1 of
    // digest, 20 in all, with the numbers lowest byte first.
    vellumcrest_digital_signature::build_signed_message("ab", "c", 0x01020304, 2, 0x0102030405060708LL,
                                                        bytes_of("D"), message);
    const std::vector<std::uint8_t> expected = {'a', 'b', 'c', 4, 3, 2, 1, 2, 0, 0,
                                                0,   8,   7,   6, 5, 4, 3, 2, 1, 'D'};
    EXPECT_EQ(to_vector(message), expected);
}

TEST(DigitalSignature, HashValuesFeedTheNamesNumbersAndSignatureBytesInOrder)
{
    vc::test::CryptoSession session;
    vellumcrest_digital_signature signature;
    signature.signer_user_name = "ab";
    signature.signer_office_name = "c";
    signature.key_index = 0x01020304;
    signature.kind = 2;
    signature.time = 0x0102030405060708LL;
    signature.signature = bytes_of("SIG");
    // The cache is the verifier's, not the signer's: it is not fed.
    signature.cached_key_index = 7;
    signature.cached_mac = bytes_of("MAC");
    const std::vector<std::uint8_t> expected = {'a', 'b', 'c', 4, 3, 2, 1, 2, 0,   0,   0,
                                                8,   7,   6,   5, 4, 3, 2, 1, 'S', 'I', 'G'};
    // Feeding field by field must equal hashing the 22 expected bytes in one piece, and this is
    // repeated for each curve index because that index picks the hash.
    for (std::int32_t curve = 0; curve <= 2; ++curve) {
        SCOPED_TRACE(curve);
        vellumcrest_digital_signature::hash_handle fed;
        session.crypto().initialize_hash(curve, fed);
        signature.hash_values(session.crypto(), fed);
        ClearBuffer fed_digest;
        session.crypto().finalize_hash(fed, fed_digest);

        vellumcrest_digital_signature::hash_handle direct;
        session.crypto().initialize_hash(curve, direct);
        session.crypto().hash_chunk(direct, expected.data(), static_cast<std::uint32_t>(expected.size()));
        ClearBuffer expected_digest;
        session.crypto().finalize_hash(direct, expected_digest);
        EXPECT_EQ(to_vector(fed_digest), to_vector(expected_digest));
    }
}

TEST(DigitalSignature, RoundTripAndRefusals)
{
    KeySetSession s;
    vellumcrest_key_set& alice = s.key_set("alice", 2, 12);
    vellumcrest_key_set& bob = s.key_set("bob", 0, 12);
    const ClearBuffer digest = filled(32, 0x5A);
    vellumcrest_digital_signature signature;
    signature.sign(s.crypto, 0, "alice", "office", 2, 0, vc::test::now(), digest, alice.get_signing_key());
    std::unique_ptr<vellumcrest_digital_signature> read = round_trip(signature);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(IsOk(read->verify(s.crypto, 0, digest, alice.get_signing_public_key())));
    EXPECT_TRUE(IsOk(read->verify_with_key_set(s.crypto, 0, digest, alice, -1)));

    struct Case
    {
        const char* what;
        // Lambdas without captures, generic ones too, convert to this plain function pointer. Each
        // gets the signature, the digest and the signer's set, and changes only what its case
        // needs.
        void (*change)(vellumcrest_digital_signature&, ClearBuffer&, vellumcrest_key_set&);
        bool use_other_signer;
        const char* logged;
    };
    const Case cases[] = {
        {"other signer", [](auto&, auto&, auto&) {}, true,
         "vellumcrest_digital_signature::verify_with_key_set: invalid user"},
        {"altered message", [](auto&, ClearBuffer& d, auto&) { d[0] ^= 1; }, false,
         "vellumcrest_digital_signature::verify: invalid signature"},
        {"other key index",
         [](vellumcrest_digital_signature& sig, auto&, vellumcrest_key_set& set) {
             // Both indexes move to 3 so that they still agree with each other. The refusal then
             // has to come from the signature itself, which was made over a message holding index
             // 2.
             sig.key_index = 3;
             set.key_index = 3;
         },
         false, "vellumcrest_digital_signature::verify: invalid signature"},
        {"expired set",
         [](auto&, auto&, vellumcrest_key_set& set) {
             // One month of life and an age of three months put the expiry about two months back.
             // The maximum passed below is -1, so the set's own lifetime decides.
             set.expiry_months = 1;
             set.creation_time = months_ago(3);
         },
         false, "vellumcrest_digital_signature::verify_with_key_set: expired key set"},
        {"empty signature", [](vellumcrest_digital_signature& sig, auto&, auto&) { sig.signature.Empty(); },
         false, "vellumcrest_digital_signature::verify: invalid signature"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case changes fresh copies, so the damage done by one can't cause the refusal
        // expected in the next.
        vellumcrest_digital_signature candidate(*read);
        ClearBuffer candidate_digest(digest);
        vellumcrest_key_set signer(c.use_other_signer ? bob : alice);
        c.change(candidate, candidate_digest, signer);
        LogCapture capture;
        EXPECT_TRUE(
            IsRefused(candidate.verify_with_key_set(s.crypto, 0, candidate_digest, signer, -1), c.logged));
        EXPECT_TRUE(capture.contains(c.logged));
    }
    // Another signer's public key never verifies the signature.
    EXPECT_TRUE(IsRefused(read->verify(s.crypto, 0, digest, bob.get_signing_public_key()),
                          "vellumcrest_digital_signature::verify: invalid signature"));
}

TEST(DigitalSignature, CachedVerificationNeedsOnlyTheMacUnderTheSameKey)
{
    KeySetSession s;
    vellumcrest_key_set& alice = s.key_set("alice", 0, 12);
    vellumcrest_key_set& bob = s.key_set("bob", 0, 12);
    // The cache key is Bob's because he is the one verifying; the signature itself is Alice's.
    const symmetric_ref cache_key = bob.get_cached_verification_symmetric_key(s.crypto, s.encryption_master);
    const ClearBuffer digest = filled(32, 0x11);
    vellumcrest_digital_signature signature;
    signature.sign(s.crypto, 0, "alice", "office", 0, 0, 1000, digest, alice.get_signing_key());

    bool changed = false;
    // With nothing cached yet, the public key is really used. Success then stores a MAC with key
    // index 4 and sets `changed`, which tells the caller that the signature has something new to
    // be stored.
    EXPECT_TRUE(IsOk(signature.verify_with_caching(s.crypto, 0, digest, alice.get_signing_public_key(),
                                                   cache_key, 4, changed)));
    EXPECT_TRUE(changed);
    EXPECT_EQ(signature.cached_key_index, 4);

    // The trip through the serializer shows that the cached MAC and its index are stored with the
    // signature.
    std::unique_ptr<vellumcrest_digital_signature> read = round_trip(signature);
    ASSERT_NE(read, nullptr);
    // Bob's public key would never verify it: only the MAC is checked.
    EXPECT_TRUE(IsOk(
        read->verify_with_caching(s.crypto, 0, digest, bob.get_signing_public_key(), cache_key, 4, changed)));
    // The flag was still true from the first call, so this also shows that a hit in the cache
    // clears it.
    EXPECT_FALSE(changed);

    LogCapture capture;
    const char* const kOtherIndex =
        "vellumcrest_digital_signature::verify_with_caching: invalid cached verification key index";
    // Alice's public key would verify this signature, yet index 5 against the cached 4 is refused:
    // a cache that does not match is an error and does not lead back to the full check.
    EXPECT_TRUE(IsRefused(
        read->verify_with_caching(s.crypto, 0, digest, alice.get_signing_public_key(), cache_key, 5, changed),
        kOtherIndex));
    EXPECT_TRUE(capture.contains(kOtherIndex));
    ClearBuffer other_digest(digest);
    // The index is 4 again so that the call gets past the index check and reaches the MAC, which
    // was made over the unaltered digest.
    other_digest[5] ^= 0x80;
    const char* const kOtherMac =
        "vellumcrest_digital_signature::verify_with_caching: invalid cached verification";
    EXPECT_TRUE(IsRefused(read->verify_with_caching(s.crypto, 0, other_digest, alice.get_signing_public_key(),
                                                    cache_key, 4, changed),
                          kOtherMac));
    EXPECT_TRUE(capture.contains(kOtherMac));

    // A new signature drops the cache.
    read->sign(s.crypto, 0, "alice", "office", 0, 0, 2000, digest, alice.get_signing_key());
    EXPECT_EQ(read->cached_key_index, -1);
    EXPECT_EQ(read->cached_mac.GetSize(), 0u);
}

TEST(KeySet, HandlesOfAClosedSessionAreForgottenAndKeysReopenInTheNext)
{
    KeySetSession s;
    vellumcrest_key_set& key_set = s.key_set("alice", 1, 12);
    // The secret is copied out as plain bytes while the session is open, since the master key's
    // handle can't be used after it closes.
    const std::vector<std::uint8_t> secret = secret_of(s.encryption_master);
    ClearBuffer digest;
    key_set.get_digest(s.crypto, 0, digest);
    vellumcrest_digital_signature signature;
    signature.sign(s.crypto, 0, "alice", "office", 1, 0, 1000, digest, key_set.get_signing_key());

    // The session's own master handles are let go before closing, while key_set deliberately keeps
    // the handles it has.
    s.signing_master.reset();
    s.encryption_master.reset();
    s.crypto.close_session();
    s.crypto.initialize_session();
    // Copying, assigning and destroying key sets that hold stale handles.
    vellumcrest_key_set copy(key_set);
    vellumcrest_key_set assigned;
    assigned = key_set;
    // The same secret on the same curve gives an equal master key in the new session, so the
    // stored blocks still open.
    const master_ref encryption =
        s.master_from(0, ClearBuffer(static_cast<std::uint32_t>(secret.size()), secret.data()));
    EXPECT_TRUE(copy.get_encryption_key(s.crypto, encryption).is_set());
    EXPECT_TRUE(assigned.get_private_data_symmetric_key(s.crypto, encryption).is_set());
    // The signature comes from the first session, so this shows that the copy's public key is
    // opened again and is still the same key.
    EXPECT_TRUE(IsOk(signature.verify(s.crypto, 0, digest, copy.get_signing_public_key())));
}
