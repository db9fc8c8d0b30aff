// Published vectors for every primitive the Z library composes, and the
// GF(2^8) arithmetic and Shamir sharing of our own.
#include "platform/zelt/zelt_primitives.h"
#include "platform/zelt/zelt_sha2_hmac.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace vc::platform::zelt;

namespace {

// Turns a string of hex digit pairs into bytes, two characters at a time in base 16, so "0b0c"
// gives 0x0b and 0x0c. Vectors can thus be pasted as they are published. A character that is no
// hex digit at the start of a pair makes std::stoi throw, which ends the test with a failure.
Bytes hex(std::string_view text)
{
    Bytes out;
    // Testing i + 1 rather than i keeps substr on whole pairs and keeps an empty string from
    // entering the loop.
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
    return out;
}

// Copies the characters without a terminating zero, so "abc" hashes as three bytes, as the
// published digests require.
Bytes text_bytes(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

} // namespace

// SHA-1 is named through OpenSSL directly and the other three digests through digest_for_hash_id,
// so the vectors also pin the id mapping: 4 gives the 32-byte digest, 8 the 48-byte one and 3 the
// 64-byte one.
TEST(ZeltPrimitives, ShaDigestsMatchFips180Vectors)
{
    struct Case
    {
        const EVP_MD* md;
        const char* expected;
    };
    const Case cases[] = {
        {EVP_sha1(), "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {digest_for_hash_id(4), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {digest_for_hash_id(8),
         "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca1"
         "34c825a7"},
        {digest_for_hash_id(3),
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23"
         "a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(digest(c.md, text_bytes("abc")), hex(c.expected)) << c.expected;
    // An id outside the mapping gives null, not some default digest, so a caller can tell that it
    // was refused.
    EXPECT_EQ(digest_for_hash_id(0), nullptr);
    EXPECT_EQ(digest_for_hash_id(5), nullptr);
}

TEST(ZeltPrimitives, HmacMatchesRfc4231TestCases1And2)
{
    // Test case 1, between keyings of the same digest with other keys: each
    // keying starts afresh.
    EXPECT_EQ(
        hmac(digest_for_hash_id(3), Bytes(20, 0x0b), text_bytes("Hi There")),
        hex("87aa7cdea5ef619d4ff0b4241a1d6cb02379f4e2ce4ec2787ad0b30545e17cdedaa833b7d6b8a702038b274eaea3f4e4"
            "be9d914eeb61f1702e696c203a126854"));
    // Four bytes is far below either block size, so HMAC pads this key with zeros, as it does the
    // 20-byte key above.
    const Bytes key = text_bytes("Jefe");
    const Bytes data = text_bytes("what do ya want for nothing?");
    EXPECT_EQ(hmac(digest_for_hash_id(4), key, data),
              hex("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"));
    EXPECT_EQ(hmac(digest_for_hash_id(8), key, data), hex("af45d2e376484031617f78d2b58a6b1b9c7ef464f5a01b47e4"
                                                          "2ec3736322445e8e2240ca5e69e2c78b3239ecfab21649"));
    EXPECT_EQ(
        hmac(digest_for_hash_id(3), key, data),
        hex("164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea2505549758bf75c05a994a6d034f65f8f0e6fd"
            "caeab1a34d4a6b4b636e070a38bce737"));
    // Repeats the first call after three keyings with another key. The right side names SHA-512
    // itself, which ties id 3 to that digest independently of the hex vector.
    EXPECT_EQ(hmac(digest_for_hash_id(3), Bytes(20, 0x0b), text_bytes("Hi There")),
              hmac(EVP_sha512(), Bytes(20, 0x0b), text_bytes("Hi There")));
}

// The expected tags come from hmac(), which the RFC 4231 vectors above hold to published values.
// That lets this test range over key lengths and splits for which there is no published vector.
TEST(ZeltPrimitives, Sha2HmacMatchesEvpHmacForEveryDigestKeyLengthAndSplitOfTheData)
{
    // Keys around each digest's block (64 or 128 bytes; longer ones are
    // hashed first), and data fed whole, byte by byte and across a block.
    const Bytes data = text_bytes(std::string(300, 'x') + "the tail of the package");
    for (const std::uint32_t hash_id : {4u, 8u, 3u}) {
        const EVP_MD* md = digest_for_hash_id(hash_id);
        // The lengths sit on both sides of each block size. A 65-byte key is hashed first for id 4
        // but merely padded for ids 8 and 3, while a 129-byte key is hashed first for all three.
        for (const std::size_t key_length : {1, 32, 63, 64, 65, 127, 128, 129, 200}) {
            Bytes key(key_length);
            // The cast keeps the low byte, so with id 4 the value 284 at i = 40 is stored as 28.
            // Adding the id gives each digest a different key.
            for (std::size_t i = 0; i < key_length; ++i)
                key[i] = static_cast<std::uint8_t>(i * 7 + hash_id);
            const Bytes expected = hmac(md, key, data);
            Sha2Hmac state;
            ASSERT_TRUE(state.key(md, key));
            ASSERT_EQ(state.size(), expected.size());
            // Taken before any data goes in, so it holds the keyed state alone. The loop below
            // then uses up the source many times without touching it.
            const Sha2Hmac copy = state;
            // The splits give one update of 323 bytes, 323 updates of one byte, and updates of
            // 129, 129 and 65 bytes. One more than the larger block means that no update in the
            // last split ends on a block boundary.
            for (const std::size_t split : {data.size(), std::size_t{1}, std::size_t{129}}) {
                // Goes back to the state just after keying, without the key being given again.
                // Without it the second and third splits would go on from a state that has already
                // been finished.
                state.restart();
                // The last piece is usually shorter than the split, so std::min keeps the update
                // from reading past the end of the data.
                for (std::size_t at = 0; at < data.size(); at += split)
                    state.update(data.data() + at, std::min(split, data.size() - at));
                Bytes tag(state.size());
                ASSERT_TRUE(state.final(tag.data()));
                EXPECT_EQ(tag, expected) << hash_id << " " << key_length << " " << split;
            }
            // A copy of the keyed state answers alone, after its source was used.
            Sha2Hmac again = copy;
            // No restart is needed here, since the copy was made from a freshly keyed state.
            again.update(data.data(), data.size());
            Bytes tag(again.size());
            ASSERT_TRUE(again.final(tag.data()));
            EXPECT_EQ(tag, expected) << hash_id << " " << key_length;
        }
    }
    // Sha2Hmac takes SHA-2 digests and refuses SHA-1. A refused key leaves the state unkeyed, and
    // final then reports failure instead of giving a tag.
    Sha2Hmac other;
    EXPECT_FALSE(other.key(EVP_sha1(), Bytes(16, 1)));
    EXPECT_FALSE(other.keyed());
    // 64 bytes is room for the longest tag of the three digests, so the refusal can't be put down
    // to the buffer.
    std::uint8_t tag[64];
    EXPECT_FALSE(other.final(tag));
}

// Checks HKDF as a whole, then its expand step alone in two forms, against one published result.
// Agreement between them shows that extract followed by expand is what hkdf() does.
TEST(ZeltPrimitives, HkdfMatchesRfc5869TestCases1And3)
{
    const Bytes ikm(22, 0x0b);
    const Bytes salt = hex("000102030405060708090a0b0c");
    const Bytes info = hex("f0f1f2f3f4f5f6f7f8f9");
    // 42 bytes is more than one SHA-256 output, so expand has to chain two blocks and cut the
    // second short: 32 bytes and then 10.
    Bytes okm(42);
    ASSERT_TRUE(hkdf(EVP_sha256(), ikm, salt, info, okm.data(), okm.size()));
    EXPECT_EQ(okm,
              hex("3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"));
    // Expand alone with the PRK of test case 1 gives the same key material.
    const Bytes prk = hex("077709362c2e32df0ddc3f0dc47bba6390b6c73bb50f9c3122ec844ad7c2b3e5");
    // A buffer of its own keeps okm intact as the value to compare with.
    Bytes expanded(42);
    ASSERT_TRUE(hkdf_expand(EVP_sha256(), prk, info, expanded.data(), expanded.size()));
    EXPECT_EQ(expanded, okm);
    // So does a keyed state, expanded twice (two blocks each): every block
    // starts again from the key, whatever the state took in before.
    Sha2Hmac keyed;
    ASSERT_TRUE(keyed.key(EVP_sha256(), prk));
    for (int round = 0; round < 2; ++round) {
        Bytes again(42);
        ASSERT_TRUE(hkdf_expand_keyed(keyed, info, again.data(), again.size()));
        EXPECT_EQ(again, okm) << round;
    }
    // Expanding from a state that never got a key must fail, not give output derived from nothing.
    Sha2Hmac unkeyed;
    EXPECT_FALSE(hkdf_expand_keyed(unkeyed, info, expanded.data(), expanded.size()));
    // Test case 3: no salt, no info.
    ASSERT_TRUE(hkdf(EVP_sha256(), ikm, {}, {}, okm.data(), okm.size()));
    // The call above wrote over okm, so this compares the result without salt and info, not the
    // earlier one.
    EXPECT_EQ(okm,
              hex("8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"));
}

// The three cases are one plaintext and one counter block under 16-, 24- and 32-byte keys. The
// cipher size therefore has to follow from the length of the key passed in.
TEST(ZeltPrimitives, AesCtrMatchesSp800_38aVectorsInAnyChunking)
{
    // In CTR mode this is the first counter block. Its last byte is ff, so the step to the second
    // block already carries: the ending feff becomes ff00.
    const Bytes iv = hex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
    const Bytes plain = hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                            "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
    struct Case
    {
        const char* key;
        const char* cipher;
    };
    const Case cases[] = {
        {"2b7e151628aed2a6abf7158809cf4f3c",
         "874d6191b620e3261bef6864990db6ce9806f66b7970fdff8617187bb9fffdff"
         "5ae4df3edbd5d35e5b4f09020db03eab1e031dda2fbe03d1792170a0f3009cee"},
        {"8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b",
         "1abc932417521ca24f2b0459fe7e6e0b090339ec0aa6faefd5ccc2c6f4ce8e94"
         "1e36b26bd1ebc670d1bd1d665620abf74f78a7f6d29809585a97daec58c6b050"},
        {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
         "601ec313775789a5b7a7f504bbf3d228f443e3ca4d62b59aca84e990cacaf5c5"
         "2b0930daa23de94ce87017ba2d84988ddfc9c58db67aada613c2dd08457941a6"},
    };
    for (const Case& c : cases) {
        // Odd chunk sizes: the counter stream must continue across calls.
        CipherCtxPtr state = new_aes_ctr_state(hex(c.key), iv, true);
        ASSERT_TRUE(state);
        Bytes out(plain.size());
        // The chunks add up to the 64 bytes of plaintext and end at 5, 21, 48 and 64. The first
        // two ends fall inside a 16-byte block, where unused key stream must be kept for the next
        // call. The sum must stay equal to the plaintext size, or the loop would leave bytes out
        // or run past the buffers.
        const std::size_t chunks[] = {5, 16, 27, 16};
        std::size_t offset = 0;
        for (const std::size_t chunk : chunks) {
            int written = 0;
            ASSERT_EQ(EVP_CipherUpdate(state.get(), out.data() + offset, &written, plain.data() + offset,
                                       static_cast<int>(chunk)),
                      1);
            // A stream mode gives out as many bytes as it takes in, so nothing is held back and no
            // final call is needed.
            EXPECT_EQ(written, static_cast<int>(chunk));
            offset += chunk;
        }
        EXPECT_EQ(out, hex(c.cipher)) << c.key;
    }
    // 20 bytes is no AES key size, and CTR needs a full 16-byte counter block, so a 12-byte one is
    // refused rather than filled up.
    EXPECT_FALSE(new_aes_ctr_state(Bytes(20), iv, true));
    EXPECT_FALSE(new_aes_ctr_state(Bytes(16), Bytes(12), true));
}

// Each case is wrapped, compared with the RFC's bytes and opened again. The wrap is then tried
// under a changed key, with a changed byte and cut short, and each of these must be refused.
TEST(ZeltPrimitives, KeyWrapMatchesRfc5649AndRefusesWrongKeyAndDamage)
{
    const Bytes kek = hex("5840df6e29b02af1ab493b705bf16ea1ae8338f4dcc176a8");
    struct Case
    {
        const char* key;
        const char* wrapped;
    };
    // The first key is 20 bytes, padded to 24 and wrapped into 32. The second is 7 bytes, padded
    // to 8, which RFC 5649 handles apart: the integrity value and the payload fill a single AES
    // block, so the wrap is 16 bytes.
    const Case cases[] = {
        {"c37b7e6492584340bed12207808941155068f738",
         "138bdeaa9b8fa7fc61f97742e72248ee5ae6ae5360d1ae6a5f54f373fa543b6a"},
        {"466f7250617369", "afbeb0f07dfbf5419200f2ccb50bb24f"},
    };
    for (const Case& c : cases) {
        Bytes wrapped;
        ASSERT_TRUE(aes_key_wrap(kek, hex(c.key), wrapped));
        EXPECT_EQ(wrapped, hex(c.wrapped));
        SecretBytes unwrapped;
        ASSERT_TRUE(aes_key_unwrap(kek, wrapped, unwrapped));
        EXPECT_EQ(Bytes(unwrapped.view().begin(), unwrapped.view().end()), hex(c.key));

        Bytes other_kek = kek;
        // One changed bit in the wrapping key is enough for the integrity check to fail.
        other_kek[0] ^= 1;
        EXPECT_FALSE(aes_key_unwrap(other_kek, wrapped, unwrapped));
        Bytes damaged = wrapped;
        damaged.back() ^= 0x80;
        EXPECT_FALSE(aes_key_unwrap(kek, damaged, unwrapped));
        // Dropping 8 bytes keeps the length a multiple of 8, so the longer wrap can't be refused
        // for an uneven length. The shorter one is left with 8 bytes, less than the smallest
        // possible wrap.
        EXPECT_FALSE(aes_key_unwrap(kek, ByteView(wrapped).first(wrapped.size() - 8), unwrapped));
    }
}

TEST(ZeltPrimitives, KeyWrapThroughOneBlockStateMatchesOpenSslsWrapCipherAtEveryLength)
{
    // The wrap runs on OpenSSL's block functions; its bytes must stay those of
    // OpenSSL's own RFC 5649 cipher for every key size and payload length, and
    // one block state must serve many wraps and unwraps in turn.
    for (const char* name : {"AES-128-WRAP-PAD", "AES-192-WRAP-PAD", "AES-256-WRAP-PAD"}) {
        // A fetched cipher is owned by the caller, hence the free at the end of each round.
        EVP_CIPHER* reference = EVP_CIPHER_fetch(nullptr, name, nullptr);
        ASSERT_NE(reference, nullptr) << name;
        // Asking the cipher for its key length lets one loop body serve 16-, 24- and 32-byte keys.
        Bytes kek(static_cast<std::size_t>(EVP_CIPHER_get_key_length(reference)));
        for (std::size_t i = 0; i < kek.size(); ++i)
            kek[i] = static_cast<std::uint8_t>(i * 7 + 3);
        // AES encrypts and decrypts with different key schedules, so wrapping and unwrapping each
        // need a state of their own. Both live across the whole length loop, which is what tests
        // their reuse.
        const CipherCtxPtr encrypt_block = new_aes_block_state(kek, true);
        const CipherCtxPtr decrypt_block = new_aes_block_state(kek, false);
        ASSERT_TRUE(encrypt_block && decrypt_block);
        // Lengths up to 8 take the single-block form, longer ones the repeated rounds, and the
        // range meets each possible amount of padding, 0 to 7 bytes, many times.
        for (std::size_t length = 1; length <= 140; ++length) {
            Bytes key(length);
            for (std::size_t i = 0; i < length; ++i)
                key[i] = static_cast<std::uint8_t>(length * 31 + i);
            CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
            EVP_CIPHER_CTX_set_flags(ctx.get(), EVP_CIPHER_CTX_FLAG_WRAP_ALLOW);
            // The null initial value makes OpenSSL use the standard integrity value of RFC 5649.
            ASSERT_EQ(EVP_EncryptInit_ex(ctx.get(), reference, nullptr, kek.data(), nullptr), 1);
            // The payload is rounded up to a multiple of 8, with 8 bytes more for the integrity
            // value: a length of 9 gives 8 + 16 = 24.
            Bytes expected(8 + (length + 7) / 8 * 8);
            int written = 0;
            ASSERT_EQ(
                EVP_EncryptUpdate(ctx.get(), expected.data(), &written, key.data(), static_cast<int>(length)),
                1);
            ASSERT_EQ(static_cast<std::size_t>(written), expected.size());

            Bytes wrapped;
            ASSERT_TRUE(aes_key_wrap(encrypt_block.get(), key, wrapped));
            EXPECT_EQ(wrapped, expected) << name << " " << length;
            SecretBytes unwrapped;
            ASSERT_TRUE(aes_key_unwrap(decrypt_block.get(), wrapped, unwrapped)) << name << " " << length;
            EXPECT_EQ(Bytes(unwrapped.view().begin(), unwrapped.view().end()), key);
            // A wrap is at least 8 bytes longer than its key, so the index equals the length
            // itself, and the damaged byte moves along as the lengths grow.
            wrapped[length % wrapped.size()] ^= 0x01;
            // The same state opens the next length's wrap, so a refused unwrap must leave it
            // usable.
            EXPECT_FALSE(aes_key_unwrap(decrypt_block.get(), wrapped, unwrapped)) << name << " " << length;
        }
        EVP_CIPHER_free(reference);
    }
    EXPECT_FALSE(new_aes_block_state(Bytes(20), true));
}

// A wrap whose length word or padding is wrong refuses, even when its
// integrity value opens: the padded forms of RFC 5649 are checked in full.
TEST(ZeltPrimitives, KeyUnwrapRefusesAWrongLengthOrNonZeroPadding)
{
    // 32 bytes, to fit the AES-256 cipher that forges the wraps below.
    const Bytes kek(32, 0x42);
    const CipherCtxPtr encrypt_block = new_aes_block_state(kek, true);
    const CipherCtxPtr decrypt_block = new_aes_block_state(kek, false);
    ASSERT_TRUE(encrypt_block && decrypt_block);
    // Wraps forged with OpenSSL's unpadded RFC 3394 cipher around semiblocks
    // whose length word or padding lies.
    struct Case
    {
        const char* what;
        const char* semiblocks; // integrity value, then the payload
        // Whether the unwrap must accept the forgery. The first case does open, which shows that
        // the forging itself works and that the refusals come from the changed fields.
        bool opens;
    };
    // The first semiblock is a fixed half and a 32-bit length. With 16 payload bytes the length
    // may be 9 to 16: 0 and 8 would leave a whole semiblock of padding, and 0x11 is 17, past the
    // end. A length of 15 makes the last byte padding, which must be zero. The last case carries
    // the integrity value of unpadded RFC 3394 wraps, which the padded form must not accept.
    const Case cases[] = {
        {"15 bytes, padded with zero",
         "a65959a60000000f"
         "1111111111111111"
         "2222222222222200",
         true},
        {"length zero",
         "a65959a600000000"
         "1111111111111111"
         "2222222222222222",
         false},
        {"length past the end",
         "a65959a600000011"
         "1111111111111111"
         "2222222222222222",
         false},
        {"length leaving a whole semiblock",
         "a65959a600000008"
         "1111111111111111"
         "2222222222222222",
         false},
        {"padding not zero",
         "a65959a60000000f"
         "1111111111111111"
         "2222222222222201",
         false},
        {"other integrity value",
         "a6a6a6a6a6a6a6a6"
         "1111111111111111"
         "2222222222222222",
         false},
    };
    EVP_CIPHER* raw = EVP_CIPHER_fetch(nullptr, "AES-256-WRAP", nullptr);
    ASSERT_NE(raw, nullptr);
    for (const Case& c : cases) {
        const Bytes semiblocks = hex(c.semiblocks);
        // RFC 3394 with the first semiblock as its initial value gives the wrap
        // that unwraps to exactly these semiblocks.
        CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
        EVP_CIPHER_CTX_set_flags(ctx.get(), EVP_CIPHER_CTX_FLAG_WRAP_ALLOW);
        // OpenSSL reads the 8-byte initial value from the front of the semiblocks, so the payload
        // passed to the update begins at offset 8.
        ASSERT_EQ(EVP_EncryptInit_ex(ctx.get(), raw, nullptr, kek.data(), semiblocks.data()), 1);
        // The wrap is 8 bytes longer than its 16-byte payload, which is again the size of the
        // semiblocks.
        Bytes forged(semiblocks.size());
        int written = 0;
        ASSERT_EQ(EVP_EncryptUpdate(ctx.get(), forged.data(), &written, semiblocks.data() + 8,
                                    static_cast<int>(semiblocks.size() - 8)),
                  1);
        ASSERT_EQ(static_cast<std::size_t>(written), forged.size()) << c.what;
        SecretBytes unwrapped;
        EXPECT_EQ(aes_key_unwrap(decrypt_block.get(), forged, unwrapped), c.opens) << c.what;
    }
    EVP_CIPHER_free(raw);
}

TEST(ZeltPrimitives, Gf256InverseAndMultiplicationAgree)
{
    EXPECT_EQ(gf256_multiply(0x57, 0x83), 0xc1); // FIPS 197, section 4.2
    EXPECT_EQ(gf256_multiply(0x57, 0x13), 0xfe);
    // Zero has no inverse; the function maps it to zero, the same convention the AES S-box uses.
    EXPECT_EQ(gf256_inverse(0), 0);
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would
    // never end. Together with the zero case this covers the whole field.
    for (int a = 1; a < 256; ++a)
        ASSERT_EQ(gf256_multiply(static_cast<std::uint8_t>(a), gf256_inverse(static_cast<std::uint8_t>(a))),
                  1)
            << a;
}

// Splits one secret for each n up to 5 and each threshold m up to n, then tries all non-empty
// subsets of the shares. Subsets of m or more must give the secret back, smaller ones must not.
TEST(ZeltPrimitives, ShamirEverySubsetOfThresholdSizeOrMoreRecoversTheSecret)
{
    // 17 bytes, zero and 0xff among them, so that the edge values of the field go through the
    // arithmetic too.
    const Bytes secret = hex("0033fc2283b5d0ccb9bed5b8fdae1aa493");
    for (unsigned n = 1; n <= 5; ++n) {
        for (unsigned m = 1; m <= n; ++m) {
            // A threshold of m needs a polynomial of degree m - 1 for each secret byte, so m = 3
            // takes 17 * 2 = 34 random bytes. With m = 1 the vector is empty, and random_bytes
            // must still report success for zero bytes.
            Bytes coefficients(secret.size() * (m - 1));
            ASSERT_TRUE(random_bytes(coefficients.data(), coefficients.size()));
            const auto shares = shamir_split(secret, n, m, coefficients);
            ASSERT_EQ(shares.size(), n);
            // Each bit of the counter stands for one share, so starting at 1 leaves out the empty
            // set. For n = 5 this gives 31 subsets.
            for (unsigned subset = 1; subset < (1u << n); ++subset) {
                std::vector<std::uint8_t> numbers;
                std::vector<ByteView> values;
                for (unsigned s = 0; s < n; ++s)
                    if (subset & (1u << s)) {
                        // Shares are numbered from 1, because the polynomial's value at 0 is the
                        // secret itself. The number must go with its share: bit 2 picks shares[2],
                        // whose number is 3.
                        numbers.push_back(static_cast<std::uint8_t>(s + 1));
                        values.push_back(shares[s].view());
                    }
                const SecretBytes recovered = shamir_combine(numbers, values);
                const bool equal = Bytes(recovered.view().begin(), recovered.view().end()) == secret;
                if (numbers.size() >= m)
                    EXPECT_TRUE(equal) << "n=" << n << " m=" << m << " subset=" << subset;
                else
                    // Fewer points than the threshold say nothing about the secret;
                    // with random coefficients they all but never hit 17 bytes.
                    EXPECT_FALSE(equal) << "n=" << n << " m=" << m << " subset=" << subset;
            }
        }
    }
}
