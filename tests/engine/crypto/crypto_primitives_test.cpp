/*
 * Tests the building blocks of the crypto manager one at a time: AES, HMAC, hashes, and random
 * bytes and permutations. The stream-like ones follow one pattern, in which a state is
 * initialized, fed in chunks and, for HMAC and hashes, finalized once; the tests show that the way
 * the input is cut does not change the result. Randomness is checked by its bounds and its spread,
 * since no exact value can be expected. The last test lists misuse that has to be fatal, with the
 * method that must be named in the message.
 */
#include "support/fatal_cases.h"
#include "support/test_crypto_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using manager = vellumcrest_crypto_manager;
using aes_ref = manager::reference<manager::aes_context_data>;
using hmac_ref = manager::reference<manager::hmac_context_data>;
using hash_ref = manager::reference<manager::hash_context_data>;

namespace {

// Gives the same bytes on each call. As 131 is odd, the values repeat only after 256 bytes (7,
// 138, 13, ...), so data that is shifted or repeated by a block does not compare equal.
std::vector<std::uint8_t> pattern(std::size_t n)
{
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 131 + 7);
    return bytes;
}

std::string hex(const ClearBuffer& buffer)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::uint32_t i = 0; i < buffer.GetSize(); ++i) {
        // The high half of the byte comes first, so 0xa9 becomes "a9", matching the usual way of
        // writing digests.
        text += digits[buffer[i] >> 4];
        text += digits[buffer[i] & 15];
    }
    return text;
}

// Runs the bytes through one state in chunks of the given sizes (the rest in
// one last chunk).
std::vector<std::uint8_t> run_chunks(manager& crypto, const aes_ref& aes,
                                     const std::vector<std::uint8_t>& input,
                                     const std::vector<std::size_t>& cuts, bool encrypt)
{
    std::vector<std::uint8_t> output(input.size());
    std::size_t at = 0;
    // Input and output move on by the same offset, as a chunk of n bytes always gives n bytes
    // back.
    auto run = [&](std::size_t n) {
        if (encrypt)
            crypto.encrypt_aes_chunk(aes, input.data() + at, static_cast<std::uint32_t>(n),
                                     output.data() + at);
        else
            crypto.decrypt_aes_chunk(aes, input.data() + at, static_cast<std::uint32_t>(n),
                                     output.data() + at);
        at += n;
    };
    for (std::size_t cut : cuts)
        run(cut);
    // With no cuts this is the whole input. The cuts must not add up to more than the input, or
    // this subtraction would wrap around.
    run(input.size() - at);
    return output;
}

} // namespace

TEST(CryptoAes, ChunksOfAnyLengthFormOneContinuousEncryptionThatDecryptsBack)
{
    vc::test::CryptoSession session;
    manager& crypto = session.crypto();
    const auto key = session.symmetric_key(0);
    ClearBuffer iv;
    crypto.make_iv(iv);
    // 1000 is 62 blocks and 8 bytes, so the input also ends inside a block and must come through
    // without padding.
    const std::vector<std::uint8_t> plain = pattern(1000);

    aes_ref whole;
    crypto.initialize_aes_encrypt(key, iv, whole);
    const auto reference_cipher = run_chunks(crypto, whole, plain, {}, true);
    EXPECT_NE(reference_cipher, plain);

    aes_ref chunked;
    crypto.initialize_aes_encrypt(key, iv, chunked);
    // The cuts end inside blocks and on their borders, and the 0 checks that an empty chunk leaves
    // the state as it was. They add up to 349, so a last chunk of 651 follows.
    EXPECT_EQ(run_chunks(crypto, chunked, plain, {1, 15, 16, 17, 0, 300}, true), reference_cipher);

    aes_ref decrypt;
    crypto.initialize_aes_decrypt(key, iv, decrypt);
    // Cut differently from the encryption, since the two sides need not agree on chunk sizes.
    EXPECT_EQ(run_chunks(crypto, decrypt, reference_cipher, {33, 64, 5}, false), plain);

    // Another IV or another key gives other bytes.
    ClearBuffer other_iv = iv;
    // One changed bit in the last byte is enough to require a different result.
    other_iv[15] ^= 1;
    aes_ref shifted;
    crypto.initialize_aes_encrypt(key, other_iv, shifted);
    EXPECT_NE(run_chunks(crypto, shifted, plain, {}, true), reference_cipher);
    aes_ref other_key;
    // Each call to symmetric_key gives a new key, so only the key differs here and the IV stays
    // the same.
    crypto.initialize_aes_encrypt(session.symmetric_key(0), iv, other_key);
    EXPECT_NE(run_chunks(crypto, other_key, plain, {}, true), reference_cipher);
}

TEST(CryptoHmac, SizeFollowsTheCurveAndChunkingDoesNotChangeTheMac)
{
    vc::test::CryptoSession session;
    manager& crypto = session.crypto();
    const std::vector<std::uint8_t> bytes = pattern(777);
    // Indexed by curve; these are the output sizes of SHA-256, SHA-384 and SHA-512.
    const std::uint32_t expected_sizes[] = {32, 48, 64};
    for (std::int32_t curve = 0; curve < 3; ++curve) {
        SCOPED_TRACE(curve);
        const auto key = session.symmetric_key(curve);
        EXPECT_EQ(crypto.get_expected_hmac_digest_size(key), expected_sizes[curve]);

        ClearBuffer whole_mac, chunked_mac, other_mac;
        hmac_ref whole;
        crypto.initialize_hmac(key, whole);
        crypto.hmac_chunk(whole, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        crypto.finalize_hmac(whole, whole_mac);
        EXPECT_EQ(whole_mac.GetSize(), expected_sizes[curve]);

        hmac_ref chunked;
        crypto.initialize_hmac(key, chunked);
        crypto.hmac_chunk(chunked, bytes.data(), 100);
        // An empty chunk between two real ones must not affect the MAC.
        crypto.hmac_chunk(chunked, bytes.data() + 100, 0);
        crypto.hmac_chunk(chunked, bytes.data() + 100, static_cast<std::uint32_t>(bytes.size() - 100));
        crypto.finalize_hmac(chunked, chunked_mac);
        EXPECT_TRUE(chunked_mac == whole_mac);

        hmac_ref other;
        crypto.initialize_hmac(session.symmetric_key(curve), other);
        crypto.hmac_chunk(other, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        crypto.finalize_hmac(other, other_mac);
        // The same bytes under another key of the same curve must not give the same MAC.
        EXPECT_FALSE(other_mac == whole_mac);
    }
    // Finished states are released without being finished again; an
    // unfinished one is finished into scratch when its handle goes.
    const std::size_t before = crypto.count_records();
    {
        hmac_ref unfinished;
        crypto.initialize_hmac(session.symmetric_key(0), unfinished);
        crypto.hmac_chunk(unfinished, bytes.data(), 10);
    }
    EXPECT_EQ(crypto.count_records(), before);
}

TEST(CryptoHash, KnownDigestsOfEachHash)
{
    vc::test::CryptoSession session;
    manager& crypto = session.crypto();
    struct Case
    {
        int curve; // -1: SHA-1
        const char* digest_of_abc;
    };
    // These are the standard digests of "abc" for SHA-1, SHA-256, SHA-384 and SHA-512, so the
    // results are held against fixed values and not just against another run of the same code.
    const Case cases[] = {
        {-1, "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {0, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {1,
         "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
        {2, "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd"
            "454d4423643ce80e2a9ac94fa54ca49f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.curve);
        hash_ref hash;
        if (c.curve < 0)
            crypto.initialize_sha1_hash(hash);
        else
            crypto.initialize_hash(c.curve, hash);
        // Fed in two pieces, so a hash that kept only its last chunk would fail as well.
        crypto.hash_chunk(hash, "a", 1);
        crypto.hash_chunk(hash, "bc", 2);
        ClearBuffer digest;
        crypto.finalize_hash(hash, digest);
        EXPECT_EQ(hex(digest), c.digest_of_abc);
    }
}

TEST(CryptoRandom, DrawsWriteExactlyTheRequestedBytes)
{
    vc::test::CryptoSession session;
    manager& crypto = session.crypto();
    for (std::uint32_t n : {0u, 1u, 2u, 3u, 4u, 5u, 64u}) {
        SCOPED_TRACE(n);
        // Four marker bytes stand on each side of the target area, and a write outside the
        // requested range would change them. For n = 0 only the eight markers exist.
        std::vector<std::uint8_t> area(n + 8, 0xA5);
        crypto.make_pseudorandom_bytes(n, false, area.data() + 4);
        EXPECT_TRUE(std::all_of(area.begin(), area.begin() + 4, [](std::uint8_t b) { return b == 0xA5; }));
        EXPECT_TRUE(std::all_of(area.end() - 4, area.end(), [](std::uint8_t b) { return b == 0xA5; }));
        ClearBuffer buffer;
        // Non-zero bytes are asked for only when there is at least one, because such a draw of no
        // bytes is fatal. With n = 1 the single byte must itself be non-zero.
        crypto.make_pseudorandom_bytes(n, n > 0, buffer);
        EXPECT_EQ(buffer.GetSize(), n);
        if (n > 0) {
            EXPECT_FALSE(buffer.IsZero());
        }
    }
    ClearBuffer first, second;
    crypto.make_iv(first);
    crypto.make_iv(second);
    EXPECT_EQ(first.GetSize(), 16u);
    EXPECT_FALSE(first.IsZero());
    // Two random 16-byte values are equal by chance only once in 2^128 draws, so a match would
    // mean a repeated IV.
    EXPECT_FALSE(first == second);
}

TEST(CryptoRandom, PermutationsAreCompleteAndUniform)
{
    vc::test::CryptoSession session;
    manager& crypto = session.crypto();
    // Starts with old content to show that the call replaces the array and does not append to it.
    std::vector<std::int32_t> array{9, 9, 9};
    crypto.make_pseudorandom_permutation(array, 0);
    EXPECT_TRUE(array.empty());
    crypto.make_pseudorandom_permutation(array, 1);
    EXPECT_EQ(array, std::vector<std::int32_t>{0});
    crypto.make_pseudorandom_permutation(array, 1000);
    std::vector<std::int32_t> sorted = array;
    std::sort(sorted.begin(), sorted.end());
    // If sorting gives exactly 0 to 999, each index occurred once, with none missing or repeated.
    for (std::int32_t i = 0; i < 1000; ++i)
        ASSERT_EQ(sorted[static_cast<std::size_t>(i)], i);

    // Each of the 6 orders of 3 elements: expected 500 of 3000, standard
    // deviation about 20; a biased draw (modulo bias, a wrong mask, an
    // off-by-one bound) moves some count far outside 400 .. 600.
    std::map<std::vector<std::int32_t>, int> counts;
    for (int run = 0; run < 3000; ++run) {
        crypto.make_pseudorandom_permutation(array, 3);
        ++counts[array];
    }
    // Six distinct keys mean that every order turned up and that no malformed result was counted
    // as a seventh.
    EXPECT_EQ(counts.size(), 6u);
    for (const auto& [order, count] : counts) {
        // The limits are almost five standard deviations from 500, so a fair draw very rarely
        // fails here.
        EXPECT_GT(count, 400);
        EXPECT_LT(count, 600);
    }
}

TEST(CryptoPrimitivesDeath, BrokenPreconditionsAreFatal)
{
    // Each case sets up its own manager and captures nothing, so none depends on what another left
    // behind.
    const vc::test::FatalCase cases[] = {
        {"IV of 15 bytes",
         [] {
             vc::test::CryptoSession session;
             // The IV must be exactly 16 bytes; this one is a byte short.
             aes_ref aes;
             session.crypto().initialize_aes_encrypt(session.symmetric_key(0),
                                                     ClearBuffer(15, "012345678901234"), aes);
         },
         "vellumcrest_crypto_manager::initialize_aes_encrypt"},
        {"hash of curve 3",
         [] {
             vc::test::CryptoSession session;
             hash_ref hash;
             // Valid curves are 0 to 2, so 3 is the first index past the end.
             session.crypto().initialize_hash(3, hash);
         },
         "vellumcrest_crypto_manager::initialize_hash"},
        {"HMAC finished twice",
         [] {
             vc::test::CryptoSession session;
             hmac_ref hmac;
             session.crypto().initialize_hmac(session.symmetric_key(0), hmac);
             ClearBuffer mac;
             session.crypto().finalize_hmac(hmac, mac);
             // The first call has used up the state. Letting the handle go afterwards is allowed,
             // but finishing it again is not.
             session.crypto().finalize_hmac(hmac, mac);
         },
         "vellumcrest_crypto_manager::finalize_hmac"},
        {"non-zero draw of no bytes",
         [] {
             vc::test::CryptoSession session;
             ClearBuffer bytes;
             session.crypto().make_pseudorandom_bytes(0, true, bytes);
         },
         "vellumcrest_crypto_manager::make_pseudorandom_bytes"},
        {"negative permutation",
         [] {
             vc::test::CryptoSession session;
             std::vector<std::int32_t> array;
             session.crypto().make_pseudorandom_permutation(array, -1);
         },
         "vellumcrest_crypto_manager::make_pseudorandom_permutation"},
        {"random without a session",
         [] {
             // No session is ever opened on this manager. The expected text names
             // make_pseudorandom_bytes because make_iv gets its bytes from there.
             manager crypto(0);
             ClearBuffer iv;
             crypto.make_iv(iv);
         },
         "vellumcrest_crypto_manager::make_pseudorandom_bytes"},
    };
    vc::test::expect_fatal_cases(cases);
}
