// Known answers for the writer's cryptography (OpenSSL) and the extractor's
// own, and the extractor's code against OpenSSL over random cases.
#include "archive_test_support.h"
#include "extractor/blowfish.h"
#include "extractor/sha1.h"
#include "ui/backup/archive/archive_crypto.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace archive_crypto_test {

using vc::backup::ArchiveBlowfishCbc;
using vc::backup::ArchiveCryptoLibrary;
namespace ex = vc::extractor;

// Reads two digits per byte, so "4EF9" gives 0x4E, 0xF9. A last unpaired digit is dropped, and
// std::stoul throws when a pair does not start with a hex digit.
std::vector<std::uint8_t> FromHex(const std::string& hex)
{
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// The digits are upper case because the results are compared as strings with the upper-case
// expected values in the tests.
std::string ToHex(const std::uint8_t* bytes, std::size_t length)
{
    std::string hex;
    // Two digits and the terminating null that snprintf writes.
    char digits[3];
    for (std::size_t i = 0; i < length; ++i) {
        std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
        hex += digits;
    }
    return hex;
}

// Takes the characters without a terminating null, so "abc" is hashed as three bytes.
std::vector<std::uint8_t> Bytes(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// One-shot CBC through OpenSSL. The output is as long as the input, with no padding added, so the
// input must be whole 8-byte blocks. A failed call is reported here but does not stop the caller,
// which still gets a buffer of full size to compare.
std::vector<std::uint8_t> OpenSslCbc(const ArchiveCryptoLibrary& library, bool encrypt,
                                     const std::vector<std::uint8_t>& key,
                                     const std::vector<std::uint8_t>& iv, const std::vector<std::uint8_t>& in)
{
    ArchiveBlowfishCbc cipher(library, encrypt);
    std::vector<std::uint8_t> out(in.size());
    EXPECT_TRUE(cipher.SetKey(key.data(), iv.data()));
    EXPECT_TRUE(cipher.Run(in.data(), out.data(), in.size()));
    return out;
}

// The same one-shot CBC through the extractor's code. The iv is taken by value because the cipher
// writes the chaining state back into it; the caller's copy stays usable for the next call.
std::vector<std::uint8_t> OwnCbc(bool encrypt, const std::vector<std::uint8_t>& key,
                                 std::vector<std::uint8_t> iv, const std::vector<std::uint8_t>& in)
{
    ex::BlowfishSchedule schedule;
    ex::BlowfishSetKey(schedule, key.data(), key.size());
    std::vector<std::uint8_t> out(in.size());
    if (encrypt)
        ex::BlowfishCbcEncrypt(schedule, iv.data(), in.data(), out.data(), in.size());
    else
        ex::BlowfishCbcDecrypt(schedule, iv.data(), in.data(), out.data(), in.size());
    return out;
}

std::string OwnSha1(const std::vector<std::uint8_t>& data)
{
    ex::Sha1Context context;
    ex::Sha1Init(context);
    ex::Sha1Update(context, data.data(), data.size());
    std::uint8_t digest[20];
    ex::Sha1Final(digest, context);
    return ToHex(digest, sizeof digest);
}

// The split must not change the MAC. An odd length gives uneven pieces, 55 bytes becoming 27 and
// 28, and a length of 1 makes the first piece empty.
std::string OwnHmac(const std::vector<std::uint8_t>& key, const std::vector<std::uint8_t>& data)
{
    ex::HmacSha1Context context;
    ex::HmacSha1Init(context, key.data(), key.size());
    // In two pieces, as the extractor feeds its data MAC.
    const std::size_t half = data.size() / 2;
    ex::HmacSha1Update(context, data.data(), half);
    ex::HmacSha1Update(context, data.data() + half, data.size() - half);
    std::uint8_t mac[20];
    ex::HmacSha1Final(mac, context);
    return ToHex(mac, sizeof mac);
}

std::string OpenSslSha1(const ArchiveCryptoLibrary& library, const std::vector<std::uint8_t>& data)
{
    std::uint8_t digest[20];
    EXPECT_TRUE(vc::backup::ArchiveSha1(library, data.data(), data.size(), digest));
    return ToHex(digest, sizeof digest);
}

std::string OpenSslHmac(const ArchiveCryptoLibrary& library, const std::vector<std::uint8_t>& key,
                        const std::vector<std::uint8_t>& data)
{
    std::uint8_t mac[20];
    EXPECT_TRUE(vc::backup::ArchiveHmac(library, key.data(), key.size(), data.data(), data.size(), mac));
    return ToHex(mac, sizeof mac);
}

TEST(ArchiveCrypto, BlowfishKnownAnswersFromBothImplementations)
{
    // A one-block CBC under a zero IV is the plain block cipher.
    struct Case
    {
        std::string key, plain, cipher;
    };
    const Case cases[] = {
        {"00000000000000000000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    };
    const ArchiveCryptoLibrary library;
    ASSERT_TRUE(library.IsReady());
    // CBC XORs the IV into the first block before encrypting, so zeros leave that block as it is.
    const std::vector<std::uint8_t> zero_iv(8, 0);
    for (const Case& c : cases) {
        const auto key = FromHex(c.key);
        const auto plain = FromHex(c.plain);
        EXPECT_EQ(ToHex(OpenSslCbc(library, true, key, zero_iv, plain).data(), 8), c.cipher) << c.key;
        EXPECT_EQ(ToHex(OwnCbc(true, key, zero_iv, plain).data(), 8), c.cipher) << c.key;
        // Decrypting the published cipher text, rather than the output of the line above, keeps
        // this check independent of the encryption.
        EXPECT_EQ(ToHex(OwnCbc(false, key, zero_iv, FromHex(c.cipher)).data(), 8), c.plain) << c.key;
    }
}

TEST(ArchiveCrypto, HashKnownAnswersFromBothImplementations)
{
    struct Case
    {
        std::vector<std::uint8_t> key; // empty: a plain SHA-1
        std::vector<std::uint8_t> data;
        std::string expected;
    };
    const Case cases[] = {
        {{}, Bytes("abc"), "A9993E364706816ABA3E25717850C26C9CD0D89D"},
        {{},
         Bytes("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
         "84983E441C3BD26EBAAE4AA1F95129E5E54670F1"},
        // RFC 2202, HMAC-SHA1 cases 1 and 2.
        {std::vector<std::uint8_t>(20, 0x0b), Bytes("Hi There"), "B617318655057264E28BC0B6FB378C8EF146BE00"},
        {Bytes("Jefe"), Bytes("what do ya want for nothing?"), "EFFCDF6AE5EB2FA2D27416D5F184DF9C259A7C79"},
    };
    const ArchiveCryptoLibrary library;
    for (const Case& c : cases) {
        // An empty key selects the plain hash here, so this table cannot hold an HMAC case with an
        // empty key.
        if (c.key.empty()) {
            EXPECT_EQ(OpenSslSha1(library, c.data), c.expected);
            EXPECT_EQ(OwnSha1(c.data), c.expected);
        } else {
            EXPECT_EQ(OpenSslHmac(library, c.key, c.data), c.expected);
            EXPECT_EQ(OwnHmac(c.key, c.data), c.expected);
        }
    }
}

TEST(ArchiveCrypto, ChainContinuesAcrossCallsAndRestartsWithEachIv)
{
    const ArchiveCryptoLibrary library;
    const auto key = vc::test::archive::RandomBytes(16, 1);
    const auto iv = vc::test::archive::RandomBytes(8, 2);
    const auto plain = vc::test::archive::RandomBytes(64, 3);
    // The reference for the rest of the test: all 64 bytes encrypted in one call.
    const auto whole = OpenSslCbc(library, true, key, iv, plain);

    ArchiveBlowfishCbc cipher(library, true);
    std::vector<std::uint8_t> pieces(64);
    ASSERT_TRUE(cipher.SetKey(key.data(), iv.data()));
    // Pieces of 24 and 40 bytes are 3 and 5 whole blocks. The second call has to chain from the
    // last cipher block of the first, or the bytes from 24 on would differ from the reference.
    ASSERT_TRUE(cipher.Run(plain.data(), pieces.data(), 24));
    ASSERT_TRUE(cipher.Run(plain.data() + 24, pieces.data() + 24, 40));
    EXPECT_EQ(pieces, whole);
    std::vector<std::uint8_t> again(64);
    // Restart takes only an IV and the key stays set. Without it the chain would go on from the
    // end of the previous run and the output would not repeat.
    ASSERT_TRUE(cipher.Restart(iv.data()));
    ASSERT_TRUE(cipher.Run(plain.data(), again.data(), 64));
    EXPECT_EQ(again, whole);
    EXPECT_FALSE(cipher.Run(plain.data(), again.data(), 7)) << "only whole blocks";

    ex::BlowfishSchedule schedule;
    ex::BlowfishSetKey(schedule, key.data(), key.size());
    std::vector<std::uint8_t> own(64);
    // A copy that carries the chain: the first call leaves its last cipher block here and the
    // second starts from it. Pieces of 16 and 48 bytes make up the 64.
    std::vector<std::uint8_t> chain = iv;
    ex::BlowfishCbcEncrypt(schedule, chain.data(), plain.data(), own.data(), 16);
    ex::BlowfishCbcEncrypt(schedule, chain.data(), plain.data() + 16, own.data() + 16, 48);
    EXPECT_EQ(own, whole);
}

TEST(ArchiveCrypto, ExtractorCodeMatchesOpenSslOverRandomCases)
{
    const ArchiveCryptoLibrary library;
    // The lengths sit around the edges of SHA-1's 64-byte block. Padding needs one marker byte and
    // an 8-byte length, so 55 bytes still fit one block (55 + 1 + 8 = 64) while 56 need a second,
    // and 120 need a third. 0 covers empty input, and the last two run over many blocks.
    const std::size_t lengths[] = {0, 1, 8, 55, 56, 63, 64, 65, 120, 4096, 10000};
    // Raised before each draw, four times per length, so the first length uses seeds 101 to 104
    // and the next starts at 105. No two inputs share a seed.
    std::uint32_t seed = 100;
    for (const std::size_t length : lengths) {
        const auto key = vc::test::archive::RandomBytes(16, ++seed);
        const auto iv = vc::test::archive::RandomBytes(8, ++seed);
        const auto data = vc::test::archive::RandomBytes(length, ++seed);
        // CBC takes whole blocks only, so the data is cut down to a multiple of 8: 65 bytes become
        // 64, 55 become 48, and 1 becomes none. The hashes below use the full length.
        const std::vector<std::uint8_t> blocks(data.begin(),
                                               data.begin() + static_cast<std::ptrdiff_t>(length / 8 * 8));
        const auto encrypted = OpenSslCbc(library, true, key, iv, blocks);
        EXPECT_EQ(OwnCbc(true, key, iv, blocks), encrypted) << length;
        // Decrypts OpenSSL's output, so the two implementations are checked against each other in
        // both directions.
        EXPECT_EQ(OwnCbc(false, key, iv, encrypted), blocks) << length;
        EXPECT_EQ(OwnSha1(data), OpenSslSha1(library, data)) << length;
        EXPECT_EQ(OwnHmac(key, data), OpenSslHmac(library, key, data)) << length;
        // Keys longer than a block are hashed first.
        const auto long_key = vc::test::archive::RandomBytes(70, ++seed);
        EXPECT_EQ(OwnHmac(long_key, data), OpenSslHmac(library, long_key, data)) << length;
    }
}

// The key stretching's repeated hash is the hash of the hash, round after
// round, from none to many.
TEST(ArchiveCrypto, ExtractorRepeatedDigestIsTheDigestHashedThatManyTimes)
{
    const ArchiveCryptoLibrary library;
    // Zero rounds must leave the digest untouched, and one round must equal a single SHA-1 of its
    // 20 bytes.
    for (const std::uint32_t rounds : {0u, 1u, 2u, 1000u}) {
        std::vector<std::uint8_t> expected = vc::test::archive::RandomBytes(20, rounds + 7);
        std::uint8_t repeated[20];
        std::copy(expected.begin(), expected.end(), repeated);
        // Works in place, which is why the starting digest was copied out of expected first.
        ex::Sha1Repeat(repeated, rounds);
        // OpenSslSha1 returns hex, so each round's result is turned back into its 20 raw bytes
        // before it is hashed again.
        for (std::uint32_t round = 0; round < rounds; ++round)
            expected = FromHex(OpenSslSha1(library, expected));
        EXPECT_EQ(ToHex(repeated, sizeof repeated), ToHex(expected.data(), expected.size())) << rounds;
    }
}

} // namespace archive_crypto_test
