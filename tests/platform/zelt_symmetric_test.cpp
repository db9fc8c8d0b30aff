// Z library: contexts, the output protocol, symmetric keys, AES, hashes, HMAC,
// derivation, secret sharing, random bytes and shutdown.
#include "platform/zelt/zelt_library.h"
#include "zelt_test_support.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

using namespace zelt_test;

namespace {

// Failure is recorded with EXPECT, since ASSERT can't be used in a function that returns a value.
// The handle starts out invalid, so a failed call doesn't hand an uninitialised value to the test.
ZHandle new_key(ZHandle context, std::uint32_t length = 32)
{
    ZHandle key = Z_INVALID_HANDLE;
    EXPECT_EQ(Z_Generate_Symmetric_Key(context, length, &key), Z_OK);
    return key;
}

// Runs one message through a state of its own: init, update and end, with the functions picked by
// direction. The input goes through in one update, so tests that need chunks or in-place work call
// the library directly.
Bytes aes(ZHandle context, ZHandle key, bool encrypt, const Bytes& iv, const Bytes& input)
{
    ZHandle state = Z_INVALID_HANDLE;
    EXPECT_EQ((encrypt ? Z_AES_Encrypt_Init : Z_AES_Decrypt_Init)(context, 1, key, iv.data(), 16, &state),
              Z_OK);
    const auto update = encrypt ? Z_AES_Encrypt_Update : Z_AES_Decrypt_Update;
    // The lambda takes just the output pointer and length, which is what changes between a size
    // query and the real call. The state is the same for both, so a query that moved it on would
    // spoil the result.
    Bytes out = two_calls([&](std::uint8_t* o, std::uint32_t* length) {
        return update(context, state, input.data(), static_cast<std::uint32_t>(input.size()), o, length);
    });
    // Decryption states may be ended by either End function.
    EXPECT_EQ(Z_AES_Encrypt_End(context, state), Z_OK);
    return out;
}

} // namespace

// Opens one context with proper arguments, then spoils single arguments to see each refused, and
// ends with the rule that a context can be closed once.
TEST(ZeltContexts, OpeningChecksLimitsPathsAndTheInterfaceValue)
{
    // Eleven 32-bit values are 44 bytes, the size passed with them below.
    const std::uint32_t limits[11] = {};
    const char* path = "/opt/vellumcrest/ZELT.dll";
    // Must match the number of characters in the path, without its terminating zero.
    const std::uint32_t path_length = 25;
    ZHandle context = Z_INVALID_HANDLE;
    EXPECT_EQ(Z_Open_Context(limits, 44, &path, &path_length, 1, 1, Z_INTERFACE_CHECK, 20, &context), Z_OK);
    EXPECT_NE(context, Z_INVALID_HANDLE);
    // Zero is not handed out as a handle either, so a zeroed variable can't be taken for an open
    // context.
    EXPECT_NE(context, 0u);
    std::uint8_t wrong[20];
    std::memcpy(wrong, Z_INTERFACE_CHECK, 20);
    // Changes one bit in the last of the 20 bytes, so a comparison that stopped early would let it
    // through.
    wrong[19] ^= 1;
    ZHandle other = Z_INVALID_HANDLE;
    EXPECT_EQ(Z_Open_Context(limits, 44, &path, &path_length, 1, 1, wrong, 20, &other), Z_ERROR_BAD_ARGUMENT);
    // The limits are declared 4 bytes short of 44, which is one value missing.
    EXPECT_EQ(Z_Open_Context(limits, 40, nullptr, nullptr, 0, 0, nullptr, 0, &other), Z_ERROR_BAD_ARGUMENT);
    // Here the limits have their full size, but the argument after the two null path arrays is 1
    // instead of 0, so entries are announced that aren't there.
    EXPECT_EQ(Z_Open_Context(limits, 44, nullptr, nullptr, 1, 0, nullptr, 0, &other), Z_ERROR_BAD_ARGUMENT);
    // None of the three refused calls wrote to the output handle.
    EXPECT_EQ(other, Z_INVALID_HANDLE);
    EXPECT_EQ(Z_Close_Context(context), Z_OK);
    EXPECT_EQ(Z_Close_Context(context), Z_ERROR_BAD_HANDLE);
    EXPECT_EQ(Z_Close_Context(Z_INVALID_HANDLE), Z_ERROR_BAD_HANDLE);
}

// Sets up a key and a hash state in each of two contexts and closes one. The closed side must
// refuse its handles, while the other side goes on working with objects of the same kinds.
TEST(ZeltContexts, ClosingAContextEndsEverythingInIt)
{
    const ZHandle context = open_context();
    const ZHandle key = new_key(context);
    ZHandle hash = Z_INVALID_HANDLE;
    ASSERT_EQ(Z_SHA1_Init(context, &hash), Z_OK);
    // Another context's objects live on.
    const ZHandle other = open_context();
    const ZHandle other_key = new_key(other);
    ZHandle other_hash = Z_INVALID_HANDLE;
    ASSERT_EQ(Z_SHA1_Init(other, &other_hash), Z_OK);
    ASSERT_EQ(Z_Close_Context(context), Z_OK);
    // The key and the hash were never ended one by one; closing their context is what made the
    // handles invalid.
    EXPECT_EQ(Z_Destroy_Symmetric_Key(context, key), Z_ERROR_BAD_HANDLE);
    EXPECT_EQ(Z_SHA1_Update(context, hash, "x", 1), Z_ERROR_BAD_HANDLE);
    EXPECT_EQ(Z_SHA1_Update(other, other_hash, "x", 1), Z_OK);
    // Destroying succeeds here because the key is still alive. On a key that had gone with the
    // first context it would return the bad handle error.
    EXPECT_EQ(Z_Destroy_Symmetric_Key(other, other_key), Z_OK);
    EXPECT_EQ(Z_Close_Context(other), Z_OK);
}

// Goes from whole digests through the helper to a SHA-1 state driven by hand, which shows the
// output protocol: a query or a short buffer reports the size and keeps the state, and a
// successful final ends it.
TEST(ZeltHashes, CurveHashesAndSha1MatchPublishedDigestsThroughHandles)
{
    const ZHandle context = open_context();
    // Curve number 0 hashes with SHA-256, 1 gives 48 bytes, and 2 starts like SHA-512, here
    // compared over the first 16 hex digits, which are 8 bytes.
    EXPECT_EQ(hex_of(sha(context, 0, "abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha(context, 1, "abc").size(), 48u);
    EXPECT_EQ(hex_of(sha(context, 2, "abc")).substr(0, 16), "ddaf35a193617aba");

    ZHandle state = Z_INVALID_HANDLE;
    ASSERT_EQ(Z_SHA1_Init(context, &state), Z_OK);
    // Feeding "a" and then "bc" must give the digest of "abc", so the state has to carry over
    // between updates.
    ASSERT_EQ(Z_SHA1_Update(context, state, "a", 1), Z_OK);
    ASSERT_EQ(Z_SHA1_Update(context, state, "bc", 2), Z_OK);
    // Size queries, repeated, leave the state as it was.
    std::uint32_t length = 0;
    EXPECT_EQ(Z_SHA1_Final(context, state, nullptr, &length), Z_ERROR_OUTPUT_SIZE);
    EXPECT_EQ(length, 20u);
    // One byte less than the digest, to show that a buffer which is nearly large enough is refused
    // just like a null one.
    std::uint8_t small[19];
    length = sizeof small;
    EXPECT_EQ(Z_SHA1_Final(context, state, small, &length), Z_ERROR_OUTPUT_SIZE);
    Bytes digest(20);
    // Set anew because the length goes in as the buffer's size and the calls before may have
    // changed it.
    length = 20;
    ASSERT_EQ(Z_SHA1_Final(context, state, digest.data(), &length), Z_OK);
    EXPECT_EQ(hex_of(digest), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // Final ends the state; a state of one hash is refused by another's functions.
    EXPECT_EQ(Z_SHA1_Update(context, state, "x", 1), Z_ERROR_BAD_HANDLE);
    // The variable takes a new state here; its old handle was ended by the final above.
    ASSERT_EQ(Z_Curve_Hash_Init_K283(context, &state), Z_OK);
    EXPECT_EQ(Z_Curve_Hash_Update_K409(context, state, "x", 1), Z_ERROR_BAD_HANDLE);
    EXPECT_EQ(Z_SHA1_Update(context, state, "x", 1), Z_ERROR_BAD_HANDLE);
    EXPECT_EQ(Z_Close_Context(context), Z_OK);
}

// Runs two states on one key side by side, feeding one "data" whole and the other "da" and "ta".
// Equal tags show that the states don't disturb each other and that the split doesn't matter.
TEST(ZeltSymmetric, HmacIsKeyedPerKeyAndSizeQueriesKeepItsState)
{
    const ZHandle context = open_context();
    const ZHandle key = new_key(context, 128);
    for (const std::uint32_t hash_id : {4u, 8u, 3u}) {
        ZHandle first = Z_INVALID_HANDLE, second = Z_INVALID_HANDLE;
        ASSERT_EQ(Z_HMAC_Init(context, key, hash_id, &first), Z_OK);
        ASSERT_EQ(Z_HMAC_Init(context, key, hash_id, &second), Z_OK);
        ASSERT_EQ(Z_HMAC_Update(context, first, "data", 4), Z_OK);
        ASSERT_EQ(Z_HMAC_Update(context, second, "da", 2), Z_OK);
        ASSERT_EQ(Z_HMAC_Update(context, second, "ta", 2), Z_OK);
        const Bytes a = two_calls([&](std::uint8_t* out, std::uint32_t* length) {
            return Z_HMAC_Final(context, first, out, length);
        });
        const Bytes b = two_calls([&](std::uint8_t* out, std::uint32_t* length) {
            return Z_HMAC_Final(context, second, out, length);
        });
        EXPECT_EQ(a, b);
        // The tag length follows the hash id: 32 bytes for 4, 48 for 8 and 64 for 3.
        EXPECT_EQ(a.size(), hash_id == 4 ? 32u : hash_id == 8 ? 48u : 64u);
    }
    // A second key of the same length must give a different fingerprint, or the key would have no
    // part in it.
    EXPECT_NE(key_fingerprint(context, key), key_fingerprint(context, new_key(context, 128)));
    ZHandle state = Z_INVALID_HANDLE;
    // The id 5 is one for which digest_for_hash_id gives null; through a handle it becomes an
    // argument error and no state is made.
    EXPECT_EQ(Z_HMAC_Init(context, key, 5, &state), Z_ERROR_BAD_ARGUMENT);
    EXPECT_EQ(Z_Close_Context(context), Z_OK);
}

// Gets a ciphertext in one pass, then builds the same bytes in two chunks, written over their own
// input. Any slip in the counter, from a query, a chunk boundary or the overlap, would make the
// two differ.
TEST(ZeltSymmetric, AesCtrRoundTripsAnyLengthInPlaceAndKeepsStateOnSizeQueries)
{
    const ZHandle context = open_context();
    const Bytes iv(16, 7);
    for (const std::uint32_t key_length : {32u, 64u, 128u}) {
        const ZHandle key = new_key(context, key_length);
        // 1000 is not a multiple of 16, so the last block is a partial one: 62 full blocks and 8
        // bytes.
        Bytes plain(1000);
        for (std::size_t i = 0; i < plain.size(); ++i)
            plain[i] = static_cast<std::uint8_t>(i * 7);
        const Bytes cipher = aes(context, key, true, iv, plain);
        EXPECT_EQ(cipher.size(), plain.size());
        // Without this check, a cipher that copied its input unchanged would pass the round trip.
        EXPECT_NE(cipher, plain);
        EXPECT_EQ(aes(context, key, false, iv, cipher), plain);

        // Chunked and in place, with a size query between chunks, gives the same.
        ZHandle state = Z_INVALID_HANDLE;
        ASSERT_EQ(Z_AES_Encrypt_Init(context, 1, key, iv.data(), 16, &state), Z_OK);
        Bytes buffer = plain;
        std::uint32_t length = 0;
        // A null output pointer makes this a size query, which reports 333 and must not advance
        // the counter. The chunk also ends inside a block, 13 bytes past 320, so the next one has
        // to start in the middle of the key stream.
        ASSERT_EQ(Z_AES_Encrypt_Update(context, state, buffer.data(), 333, nullptr, &length),
                  Z_ERROR_OUTPUT_SIZE);
        EXPECT_EQ(length, 333u);
        // Uses the length that the query just stored as the size of the output buffer.
        ASSERT_EQ(Z_AES_Encrypt_Update(context, state, buffer.data(), 333, buffer.data(), &length), Z_OK);
        // Cleared so that the second query starts from no room at all, like the first.
        length = 0;
        ASSERT_EQ(Z_AES_Encrypt_Update(context, state, buffer.data() + 333, 667, nullptr, &length),
                  Z_ERROR_OUTPUT_SIZE);
        length = 667;
        ASSERT_EQ(
            Z_AES_Encrypt_Update(context, state, buffer.data() + 333, 667, buffer.data() + 333, &length),
            Z_OK);
        EXPECT_EQ(buffer, cipher);
        // An encryption state is not a decryption state.
        length = 1;
        EXPECT_EQ(Z_AES_Decrypt_Update(context, state, buffer.data(), 1, buffer.data(), &length),
                  Z_ERROR_BAD_HANDLE);
        // Either End function ends a state of either direction, as in the helper above but the
        // other way round. The state is then gone, so the second End gets the bad handle error.
        EXPECT_EQ(Z_AES_Decrypt_End(context, state), Z_OK);
        EXPECT_EQ(Z_AES_Encrypt_End(context, state), Z_ERROR_BAD_HANDLE);
    }
    const ZHandle key = new_key(context);
    ZHandle state = Z_INVALID_HANDLE;
    // The same call with 1 as its second argument succeeds above, so that argument is what is
    // refused here. The next line keeps the 1 and shortens the IV to 12 bytes.
    EXPECT_EQ(Z_AES_Encrypt_Init(context, 2, key, iv.data(), 16, &state), Z_ERROR_BAD_ARGUMENT);
    EXPECT_EQ(Z_AES_Encrypt_Init(context, 1, key, iv.data(), 12, &state), Z_ERROR_BAD_ARGUMENT);
    EXPECT_EQ(Z_Close_Context(context), Z_OK);
}

// Wraps a key, opens it again and compares fingerprints, since a handle doesn't show the key bytes
// themselves. Then the wrong wrapper, a changed byte and a cut wrap must each fail with the
// authentication error.
TEST(ZeltSymmetric, WrappedKeysOpenOnlyUnderTheirWrappingKey)
{
    const ZHandle context = open_context();
    for (const std::uint32_t key_length : {32u, 64u, 128u}) {
        const ZHandle wrapper = new_key(context, key_length);
        const ZHandle key = new_key(context, key_length);
        const Bytes wrapped = wrap(context, wrapper, key);
        // The wrap is 16 bytes longer than the key: 32 gives 48, 64 gives 80 and 128 gives 144.
        // Callers that size buffers by hand depend on this.
        EXPECT_EQ(wrapped.size(), key_length == 32 ? 48u : key_length == 64 ? 80u : 144u);
        ZHandle opened = Z_INVALID_HANDLE;
        ASSERT_EQ(Z_Unwrap_Key(context, wrapper, wrapped.data(), static_cast<std::uint32_t>(wrapped.size()),
                               key_length, &opened),
                  Z_OK);
        // The opened key has a handle of its own, so equal fingerprints mean equal key material
        // and not the same object.
        EXPECT_EQ(key_fingerprint(context, opened), key_fingerprint(context, key));
        // Keys that serve AES and HMAC at once give unrelated outputs for each.
        EXPECT_NE(aes(context, key, true, Bytes(16, 0), Bytes(32, 0)), key_fingerprint(context, key));

        const ZHandle other = new_key(context, key_length);
        Bytes damaged = wrapped;
        damaged[9] ^= 1;
        EXPECT_EQ(Z_Unwrap_Key(context, other, wrapped.data(), static_cast<std::uint32_t>(wrapped.size()),
                               key_length, &opened),
                  Z_ERROR_AUTHENTICATION);
        EXPECT_EQ(Z_Unwrap_Key(context, wrapper, damaged.data(), static_cast<std::uint32_t>(damaged.size()),
                               key_length, &opened),
                  Z_ERROR_AUTHENTICATION);
        // Eight bytes are missing, yet the result is the authentication error and not an argument
        // error, so a caller sees one answer for a cut wrap and a changed one.
        EXPECT_EQ(Z_Unwrap_Key(context, wrapper, wrapped.data(),
                               static_cast<std::uint32_t>(wrapped.size() - 8), key_length, &opened),
                  Z_ERROR_AUTHENTICATION);
        EXPECT_EQ(Z_Destroy_Symmetric_Key(context, key), Z_OK);
        // A destroyed handle stays dead. The copy opened from the wrap is a separate key and is
        // left for the closing context to end.
        EXPECT_EQ(Z_Destroy_Symmetric_Key(context, key), Z_ERROR_BAD_HANDLE);
    }
    EXPECT_EQ(Z_Close_Context(context), Z_OK);
}

// Derives a base key, repeats it with the same inputs, then changes one input at a time. The first
// must match and the others differ.
TEST(ZeltSymmetric, DerivationIsDeterministicAndBoundToSecretSaltAndHash)
{
    const ZHandle context = open_context();
    // The lengths 6 and 4 are fixed in the call, so secrets passed here need six characters and
    // salts four.
    const auto derive = [&](const char* secret, const char* salt, std::uint32_t hash_id) {
        ZHandle key = Z_INVALID_HANDLE;
        EXPECT_EQ(Z_Derive_Key(context, secret, 6, salt, 4, 64, hash_id, &key), Z_OK);
        return key_fingerprint(context, key);
    };
    const Bytes base = derive("secret", "salt", 8);
    EXPECT_EQ(derive("secret", "salt", 8), base);
    // One letter in another case is a change of a single bit, and it must lead to another key.
    EXPECT_NE(derive("Secret", "salt", 8), base);
    EXPECT_NE(derive("secret", "Salt", 8), base);
    EXPECT_NE(derive("secret", "salt", 3), base);
    ZHandle key = Z_INVALID_HANDLE;
    // A missing salt is allowed and one byte of secret is enough. The next three calls each break
    // one thing: the key length 48, the hash id 1, and an absent secret.
    EXPECT_EQ(Z_Derive_Key(context, "s", 1, nullptr, 0, 32, 4, &key), Z_OK);
    EXPECT_EQ(Z_Derive_Key(context, "s", 1, nullptr, 0, 48, 4, &key), Z_ERROR_BAD_ARGUMENT);
    EXPECT_EQ(Z_Derive_Key(context, "s", 1, nullptr, 0, 32, 1, &key), Z_ERROR_BAD_ARGUMENT);
    EXPECT_EQ(Z_Derive_Key(context, nullptr, 0, nullptr, 0, 32, 4, &key), Z_ERROR_BAD_ARGUMENT);
    EXPECT_EQ(Z_Close_Context(context), Z_OK);
}

// Splits a key so that 3 of 4 shares recover it, tries all subsets, and then mixes in shares that
// don't belong together. Results are compared by fingerprint, as the secret is reachable through a
// handle alone.
TEST(ZeltShares, EveryThresholdSubsetRecoversFewerOrDuplicatesFail)
{
    const ZHandle context = open_context();
    const ZHandle secret = new_key(context, 64);
    const Bytes expected = key_fingerprint(context, secret);
    const std::uint32_t n = 4, m = 3;
    std::uint32_t count = 0;
    // With no output array the call reports how many handles it needs. The count is then passed
    // back in as the room available.
    EXPECT_EQ(Z_Split_Secret(context, secret, n, m, nullptr, &count), Z_ERROR_OUTPUT_SIZE);
    EXPECT_EQ(count, n);
    std::vector<ZHandle> shares(n);
    ASSERT_EQ(Z_Split_Secret(context, secret, n, m, shares.data(), &count), Z_OK);
    EXPECT_EQ(count, n);
    // Bit s picks shares[s]. Of the 15 non-empty subsets five have three or more shares and must
    // recover the key; the other ten must fail.
    for (unsigned subset = 1; subset < (1u << n); ++subset) {
        std::vector<ZHandle> chosen;
        for (unsigned s = 0; s < n; ++s)
            if (subset & (1u << s))
                chosen.push_back(shares[s]);
        ZHandle key = Z_INVALID_HANDLE;
        const ZResult result =
            Z_Recover_Secret(context, chosen.data(), static_cast<std::uint32_t>(chosen.size()), &key);
        if (chosen.size() >= m) {
            ASSERT_EQ(result, Z_OK) << subset;
            EXPECT_EQ(key_fingerprint(context, key), expected) << subset;
        } else {
            // Too few shares give an error here, whereas shamir_combine on its own returns bytes
            // that merely differ from the secret. The shares must therefore know their threshold.
            EXPECT_EQ(result, Z_ERROR_SHARES) << subset;
        }
    }
    // Shares survive wrapping with their number and threshold.
    const ZHandle wrapper = new_key(context, 32);
    const Bytes wrapped = wrap(context, wrapper, shares[0]);
    ZHandle unwrapped = Z_INVALID_HANDLE;
    ASSERT_EQ(Z_Unwrap_Key(context, wrapper, wrapped.data(), static_cast<std::uint32_t>(wrapped.size()), 64,
                           &unwrapped),
              Z_OK);
    // An unwrapped share stands among the originals and out of order, so recovery has to go by the
    // number each share carries and not by its place in the array.
    const ZHandle rebuilt[3] = {shares[2], unwrapped, shares[3]};
    ZHandle key = Z_INVALID_HANDLE;
    ASSERT_EQ(Z_Recover_Secret(context, rebuilt, 3, &key), Z_OK);
    EXPECT_EQ(key_fingerprint(context, key), expected);

    // The first two handles differ but hold the same share, so comparing handles would miss it.
    // Three entries with two distinct shares are below the threshold.
    const ZHandle duplicates[3] = {shares[0], unwrapped, shares[1]};
    EXPECT_EQ(Z_Recover_Secret(context, duplicates, 3, &key), Z_ERROR_SHARES);
    // The secret itself is an ordinary key without a share number, and has no place in a recovery
    // even beside proper shares.
    const ZHandle with_plain_key[3] = {shares[0], shares[1], secret};
    EXPECT_EQ(Z_Recover_Secret(context, with_plain_key, 3, &key), Z_ERROR_SHARES);
    std::vector<ZHandle> other(2);
    count = 2;
    // A second split, with a threshold of 2, provides a share that is sound in itself but belongs
    // to another set.
    ASSERT_EQ(Z_Split_Secret(context, new_key(context, 64), 2, 2, other.data(), &count), Z_OK);
    const ZHandle mixed_threshold[3] = {shares[0], shares[1], other[0]};
    EXPECT_EQ(Z_Recover_Secret(context, mixed_threshold, 3, &key), Z_ERROR_SHARES);

    // The pairs are no shares at all, a threshold above the count, a threshold of zero, and 256
    // shares. Share numbers start at 1 and fit in a byte in shamir_combine, which leaves room for
    // 255.
    for (const auto& [share_count, threshold] : {std::pair{0u, 0u}, {3u, 4u}, {3u, 0u}, {256u, 2u}}) {
        // Room for 300 handles is more than any pair asks for, so the refusal can't be about the
        // output size. It is set again each round because the call may write to it.
        count = 300;
        std::vector<ZHandle> out(300);
        EXPECT_EQ(Z_Split_Secret(context, secret, share_count, threshold, out.data(), &count),
                  Z_ERROR_BAD_ARGUMENT)
            << share_count << "/" << threshold;
    }
    EXPECT_EQ(Z_Close_Context(context), Z_OK);
}

// The count is asked for in bits and answered in bytes, rounded up: 128 bits give 16 bytes and 12
// bits give 2.
TEST(ZeltRandom, BytesComeInTheAskedCountAndSeedingIsAccepted)
{
    const ZHandle context = open_context();
    const Bytes seed(65536, 0x5a);
    EXPECT_EQ(Z_Seed_Random(context, seed.data(), static_cast<std::uint32_t>(seed.size())), Z_OK);
    std::uint32_t count = 0;
    EXPECT_EQ(Z_Random_Bytes(context, 8 * 16, nullptr, &count), Z_ERROR_OUTPUT_SIZE);
    EXPECT_EQ(count, 16u);
    Bytes a(16), b(16);
    ASSERT_EQ(Z_Random_Bytes(context, 128, a.data(), &count), Z_OK);
    ASSERT_EQ(Z_Random_Bytes(context, 128, b.data(), &count), Z_OK);
    // Two draws of 16 random bytes are equal with a chance of 1 in 2^128, so a match means the
    // generator repeated itself.
    EXPECT_NE(a, b);
    // The filler value shows where writing stopped.
    Bytes scratch(4, 0xee);
    count = 4;
    ASSERT_EQ(Z_Random_Bytes(context, 12, scratch.data(), &count), Z_OK);
    // The count went in as 4 bytes of room and comes back as the 2 bytes written; the byte right
    // after them must still be the filler.
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(scratch[2], 0xee);
    EXPECT_EQ(Z_Close_Context(context), Z_OK);
}

// Runs a table of calls that each have one wrong handle: from another context, invalid or zero, or
// of another kind. Each must end in the bad handle error.
TEST(ZeltHandles, ForeignClosedAndInvalidHandlesAreRefused)
{
    const ZHandle context = open_curve_context(0);
    const ZHandle other = open_context();
    const ZHandle foreign_key = new_key(other);
    const ZHandle key = new_key(context);
    ZHandle foreign_hash = Z_INVALID_HANDLE;
    ASSERT_EQ(Z_SHA1_Init(other, &foreign_hash), Z_OK);
    const Bytes iv(16, 1);
    std::uint8_t buffer[256] = {};
    std::uint32_t length = sizeof buffer;
    std::uint32_t key_length = 0;
    ZHandle out = Z_INVALID_HANDLE;
    // The call is stored and not yet made, so the table can be built first and run in the loop
    // with its label. The lambdas capture by reference, so the locals above must outlive the
    // table.
    struct Case
    {
        const char* what;
        std::function<ZResult()> call;
    };
    // The last three entries pass live handles of the wrong kind. Keys, hash states and contexts
    // share one handle type, so the compiler can't tell them apart and the library has to check at
    // run time.
    const Case cases[] = {
        {"destroy a key of another context", [&] { return Z_Destroy_Symmetric_Key(context, foreign_key); }},
        {"wrap with a key of another context",
         [&] { return Z_Wrap_Key(context, foreign_key, key, buffer, &length, &key_length); }},
        {"wrap a key of another context",
         [&] { return Z_Wrap_Key(context, key, foreign_key, buffer, &length, &key_length); }},
        {"AES with a key of another context",
         [&] { return Z_AES_Encrypt_Init(context, 1, foreign_key, iv.data(), 16, &out); }},
        {"HMAC with a key of another context", [&] { return Z_HMAC_Init(context, foreign_key, 4, &out); }},
        {"hash state of another context", [&] { return Z_SHA1_Update(context, foreign_hash, "x", 1); }},
        {"split a key of another context",
         [&] { return Z_Split_Secret(context, foreign_key, 2, 2, &out, &length); }},
        {"encrypt a key of another context",
         [&] {
             return Z_Asymmetric_Encrypt_Secret(context, foreign_key, buffer, 73, buffer, &length,
                                                &key_length);
         }},
        {"invalid key handle", [&] { return Z_HMAC_Init(context, Z_INVALID_HANDLE, 4, &out); }},
        {"zero key handle", [&] { return Z_Destroy_Symmetric_Key(context, 0); }},
        {"invalid context", [&] { return Z_Generate_Symmetric_Key(Z_INVALID_HANDLE, 32, &out); }},
        {"invalid context for random", [&] { return Z_Random_Bytes(Z_INVALID_HANDLE, 8, buffer, &length); }},
        {"invalid context for verify",
         [&] { return Z_Verify(Z_INVALID_HANDLE, buffer, 73, buffer, 32, buffer, 72); }},
        {"a key is not a hash state", [&] { return Z_SHA1_Update(context, key, "x", 1); }},
        {"a hash state is not a key", [&] { return Z_Destroy_Symmetric_Key(other, foreign_hash); }},
        {"a context is not a key", [&] { return Z_Destroy_Symmetric_Key(context, other); }},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.call(), Z_ERROR_BAD_HANDLE) << c.what;
    // A proper context with a key length of 16 gives the argument error instead, which keeps the
    // two kinds of refusal apart.
    EXPECT_EQ(Z_Generate_Symmetric_Key(context, 16, &out), Z_ERROR_BAD_ARGUMENT);
    EXPECT_EQ(Z_Close_Context(context), Z_OK);
    EXPECT_EQ(Z_Close_Context(other), Z_OK);
}

// Shuts down with a context and a key still open. Their handles must be dead afterwards, yet a new
// context can be opened at once without any step to start the library again.
TEST(ZeltShutdown, ZeroesEverythingAndLeavesTheLibraryUsable)
{
    const ZHandle context = open_context();
    const ZHandle key = new_key(context);
    ASSERT_EQ(Z_Shutdown(), Z_OK);
    EXPECT_EQ(Z_Destroy_Symmetric_Key(context, key), Z_ERROR_BAD_HANDLE);
    EXPECT_EQ(Z_Close_Context(context), Z_ERROR_BAD_HANDLE);
    const ZHandle again = open_context();
    EXPECT_NE(again, Z_INVALID_HANDLE);
    EXPECT_EQ(Z_Close_Context(again), Z_OK);
}

namespace {

// Holds the library lock on another thread while the fatal path shuts the
// library down; exits 0 when the shutdown came back in bounded time, zeroed
// the key bytes in place and left the library refusing further calls.
[[noreturn]] void shut_down_beside_a_stuck_lock_holder()
{
    using namespace vc::platform::zelt;
    const ZHandle context = open_context();
    const ZHandle key = new_key(context, 64);
    // Every subkey in use, so that each exists to be zeroed.
    aes(context, key, true, Bytes(16, 0), Bytes(16, 0));
    // A 64-byte key wraps into 80 bytes, so this is exactly enough room.
    std::uint8_t wrapped[80];
    std::uint32_t wrapped_length = sizeof wrapped;
    std::uint32_t key_length = 0;
    // The key wraps itself, which puts its wrapping side to use without a second key. Failure
    // leaves with code 1, so the parent sees it as a failed test.
    if (Z_Wrap_Key(context, key, key, wrapped, &wrapped_length, &key_length) != Z_OK)
        std::exit(1);
    // Guards the flags below and is separate from the library lock, so the two threads can signal
    // each other while the library lock stays taken.
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false, shut_down = false, zeroed = false;
    // Takes the library lock first and reports that through held. It then sleeps until the main
    // thread has finished its shutdown, and inspects the key before letting go.
    std::thread stuck([&] {
        LibraryLock lock;
        std::unique_lock state(mutex);
        held = true;
        changed.notify_all();
        // The wait releases the local mutex while it sleeps, but not the library lock, and that is
        // what keeps the holder stuck.
        changed.wait(state, [&] { return shut_down; });
        // Looks the key up through the same tables as before. It must still be there, because the
        // shutdown overwrites the bytes in place and doesn't free an object the lock holder might
        // be using.
        const SymmetricKey* bytes = find<SymmetricKey>(context, key);
        // Sizes are checked before contents, since a loop over an empty buffer would find nothing
        // wrong and count as zeroed.
        zeroed = bytes != nullptr && bytes->bytes.size() == 64 && !bytes->aes_key.empty() &&
                 !bytes->hmac_key.empty() && !bytes->wrap_key.empty();
        for (const SecretBytes* secret : {&bytes->bytes, &bytes->aes_key, &bytes->hmac_key, &bytes->wrap_key})
            for (std::size_t i = 0; zeroed && i < secret->size(); ++i)
                zeroed = (*secret)[i] == 0;
    });
    {
        std::unique_lock state(mutex);
        // Without this wait the shutdown could run before the other thread has the lock and would
        // take the ordinary path.
        changed.wait(state, [&] { return held; });
    }
    // A steady clock doesn't jump when the system time is set, so the bound below measures real
    // waiting.
    const auto start = std::chrono::steady_clock::now();
    const ZResult result = Z_Shutdown();
    const auto waited = std::chrono::steady_clock::now() - start;
    {
        std::lock_guard state(mutex);
        // Changed under the mutex, so the other thread can't miss the wake-up between testing the
        // flag and going to sleep.
        shut_down = true;
        changed.notify_all();
    }
    // Joining ends the lock holder, which frees the library lock for the next call, and makes its
    // write to zeroed visible here without the mutex.
    stuck.join();
    ZHandle later = Z_INVALID_HANDLE;
    // After an ordinary shutdown old handles give the bad handle error; here the library as a
    // whole refuses with the state error.
    const bool refused = Z_Generate_Symmetric_Key(context, 32, &later) == Z_ERROR_STATE;
    // Exits with 0 only if all four hold: the shutdown reported the state error, came back within
    // two seconds, left the key zeroed, and later calls are refused.
    std::exit(result == Z_ERROR_STATE && waited < std::chrono::seconds(2) && zeroed && refused ? 0 : 1);
}

} // namespace

// Unlike the ordinary shutdown above, this one is judged by the exit code of the function it runs,
// so a failed condition shows up as code 1.
TEST(ZeltShutdown, AStuckLockHolderDoesNotBlockItButKeyBytesAreZeroed)
{
    // In a child process: the library stays unusable afterwards by design.
    EXPECT_EXIT(shut_down_beside_a_stuck_lock_holder(), ::testing::ExitedWithCode(0), "");
}
