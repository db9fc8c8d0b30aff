/*
 * Checks the package format of the crypto manager from both sides: packages it wraps are taken
 * apart field by field, and packages built or damaged by hand are given to it to open. On the wire
 * a package is a 4-byte size, a format byte, a 16-byte IV, an HMAC and the encrypted part. The
 * helpers read and write that layout with the manager's own AES and HMAC calls, so the tests can
 * look inside without relying on the unwrapping code. Refused packages must come back as a logged
 * status, while use of a key after its session closed must be fatal.
 */
#include "support/fatal_cases.h"
#include "support/log_capture.h"
#include "support/test_crypto_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include <zlib.h>

using manager = vellumcrest_crypto_manager;
using symmetric_ref = manager::reference<manager::symmetric_key_data>;
using aes_ref = manager::reference<manager::aes_context_data>;
using hmac_ref = manager::reference<manager::hmac_context_data>;
using bytes = std::vector<std::uint8_t>;

namespace {

// Every refusal is expected to start with this text; unwrap() strips it so that the tables below
// can list only the short reason.
constexpr const char* kRefusal = "vellumcrest_crypto_manager::unwrap_package: can't unwrap package: ";

// Compressible but not trivial text-like bytes.
bytes sample(std::size_t n)
{
    // The generator starts from a fixed state, so equal lengths give equal bytes. Tests rely on
    // this when they call sample(300) again to get the expected data instead of keeping a copy.
    bytes out(n);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < n; ++i) {
        state = state * 1103515245u + 12345u;
        // The index comes from the upper half of the state because the low bits of such a
        // generator repeat in short cycles. The string has 14 characters, hence the modulus.
        out[i] = static_cast<std::uint8_t>("abcdefgh ijkl\n"[(state >> 16) % 14]);
    }
    return out;
}

bytes wrap(manager& crypto, const symmetric_ref& key, bool compress, bool salt, std::uint64_t sequence,
           const bytes& plain)
{
    ClearBuffer package;
    crypto.wrap_package(key, compress, salt, sequence, plain.data(), static_cast<std::uint32_t>(plain.size()),
                        package);
    // The bytes are copied into a vector so that tests can cut, flip and compare them freely after
    // the ClearBuffer is gone.
    return bytes(package.GetData(), package.GetData() + package.GetSize());
}

std::uint32_t read_u32(const std::uint8_t* at)
{
    // The fields are little-endian: the bytes 45 00 00 00 (hex) read as 69. The top byte is
    // widened to unsigned before its shift, since as a promoted int a value of 0x80 or more would
    // reach the sign bit.
    return at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

void write_u32(std::uint8_t* at, std::uint32_t value)
{
    // Writes the lowest byte first, the inverse of read_u32; the caller must have four writable
    // bytes at the address.
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Builds a package by hand under the key, with any inner layout: what a holder
// of the key could send. plain_part is encrypted and authenticated as given.
bytes seal(manager& crypto, const symmetric_ref& key, std::uint8_t format, const bytes& plain_part,
           std::uint64_t sequence)
{
    // The digest size depends on the curve of the key, so the offset of the encrypted part does
    // too: 53 with a 32-byte HMAC, 85 with a 64-byte one.
    const std::uint32_t digest = crypto.get_expected_hmac_digest_size(key);
    ClearBuffer iv;
    crypto.make_iv(iv);
    // 21 is the size field (4), the format byte (1) and the IV (16). No padding is added here: a
    // caller who wants to get past the block size check must pass a plain_part of whole 16-byte
    // blocks.
    bytes package(21 + digest + plain_part.size());
    write_u32(package.data(), static_cast<std::uint32_t>(package.size()));
    package[4] = format;
    std::memcpy(package.data() + 5, iv.GetData(), 16);
    std::uint8_t* part = package.data() + 21 + digest;
    aes_ref aes;
    crypto.initialize_aes_encrypt(key, iv, aes);
    // Encrypts straight into its final place in the package, and this has to come before the HMAC,
    // which is taken over the encrypted bytes and not the plain ones.
    crypto.encrypt_aes_chunk(aes, plain_part.data(), static_cast<std::uint32_t>(plain_part.size()), part);
    hmac_ref hmac;
    crypto.initialize_hmac(key, hmac);
    crypto.hmac_chunk(hmac, part, static_cast<std::uint32_t>(plain_part.size()));
    std::uint8_t sequence_field[8];
    for (int i = 0; i < 8; ++i)
        sequence_field[i] = static_cast<std::uint8_t>(sequence >> (8 * i));
    // The sequence number goes into the HMAC but is not stored in the package, so the opener must
    // supply the same number. Size, format and IV are left out of the HMAC; the cases that change
    // the IV or a flag depend on that.
    crypto.hmac_chunk(hmac, sequence_field, 8);
    ClearBuffer mac;
    crypto.finalize_hmac(hmac, mac);
    std::memcpy(package.data() + 21, mac.GetData(), digest);
    return package;
}

// The inner part of a package, decrypted with the manager's own AES state.
bytes open_part(manager& crypto, const symmetric_ref& key, const bytes& package)
{
    // No HMAC is checked here, and the package must hold at least 21 bytes plus the digest, or the
    // size of the part below would wrap around.
    const std::uint32_t digest = crypto.get_expected_hmac_digest_size(key);
    const ClearBuffer iv(16, package.data() + 5);
    bytes part(package.size() - 21 - digest);
    aes_ref aes;
    // The IV travels unencrypted at offset 5, so the key and the package are enough to set up the
    // decryption.
    crypto.initialize_aes_decrypt(key, iv, aes);
    crypto.decrypt_aes_chunk(aes, package.data() + 21 + digest, static_cast<std::uint32_t>(part.size()),
                             part.data());
    return part;
}

// The outcome of one unwrap call in a form that outlives the log capture and the buffers used for
// it.
struct Unwrapped
{
    bool ok;
    // Copied whether or not the call succeeded, so that a test can check that a refusal hands out
    // no data.
    bytes data;
    std::string reason; // the refusal's reason after kRefusal
};

// Unwraps, checking that a refusal logs exactly one line and returns that
// very line as its reason.
Unwrapped unwrap(manager& crypto, const symmetric_ref& key, std::uint64_t sequence, const bytes& package)
{
    // The capture has to exist before the call, or the refusal line would be missed.
    vc::test::LogCapture log;
    ClearBuffer data;
    Unwrapped result;
    const vc::Status status = crypto.unwrap_package(key, sequence, package.data(),
                                                    static_cast<std::uint32_t>(package.size()), data);
    result.ok = status.is_ok();
    result.data.assign(data.GetData(), data.GetData() + data.GetSize());
    const auto messages = log.messages();
    // EXPECT is used throughout because ASSERT cannot be used in a function that returns a value.
    // A success must log nothing at all.
    EXPECT_EQ(messages.size(), result.ok ? 0u : 1u);
    if (!result.ok) {
        EXPECT_EQ(messages, std::vector<std::string>{status.reason()});
        // Searching backwards from position 0 can only match at the very start, so this is a
        // prefix test.
        EXPECT_EQ(status.reason().rfind(kRefusal, 0), 0u) << status.reason();
        // The cut is limited to the length of the reason, because substr throws when it starts
        // past the end. A reason that is too short then gives an empty string and the test goes on
        // to report it.
        result.reason = status.reason().substr(std::min(status.reason().size(), std::strlen(kRefusal)));
    }
    return result;
}

} // namespace

// Walks through each package with a moving offset, in the order salt, pad count, pad bytes, plain
// length, data, so that every field is checked at the place where the one before it ended.
TEST(CryptoPackages, LayoutSizesAndFlagsByteForByte)
{
    vc::test::CryptoSession session;
    manager& crypto = session.crypto();
    const symmetric_ref key = session.symmetric_key(0);
    struct Case
    {
        std::size_t length;
        bool compress, salt;
        std::size_t expected_size; // 0: compressed, size not fixed
        std::uint32_t pad;
    };
    // The sizes follow from 53 + salt + 1 + pad + 4 + length, with the pad filling the last block.
    // For 12 bytes without salt, 1 + 4 + 12 = 17 needs a pad of 15 to reach 32, giving 85; for 11
    // bytes the sum is 16 already, so the pad is 0 and the size 69.
    const Case cases[] = {
        {11, false, false, 69, 0},   {12, false, false, 85, 15}, {0, false, false, 69, 11},
        {11, false, true, 85, 0},    {27, false, true, 101, 0},  {16, false, false, 85, 11},
        {128, true, false, 197, 11}, {128, true, true, 213, 11}, {129, true, false, 0, 0},
        {129, true, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " compress " << c.compress << " salt " << c.salt);
        const bytes plain = sample(c.length);
        const bytes package = wrap(crypto, key, c.compress, c.salt, 5, plain);
        // Compression starts above 128 bytes: at 128 the flag must stay clear although compression
        // was asked for, at 129 it must be set.
        const bool compressed = c.compress && c.length > 128;
        if (c.expected_size != 0) {
            EXPECT_EQ(package.size(), c.expected_size);
        }
        EXPECT_EQ(read_u32(package.data()), package.size());
        // The final 0 is the curve index of the key, which sits in the low bits below the two
        // flags.
        EXPECT_EQ(package[4], (compressed ? 0x80 : 0) | (c.salt ? 0x40 : 0) | 0);
        EXPECT_FALSE(ClearBuffer(16, package.data() + 5).IsZero());

        // The inner layout, decrypted independently of unwrap_package.
        const bytes part = open_part(crypto, key, package);
        // This stops the test on failure, because the indexing below assumes a well-formed part.
        ASSERT_EQ(part.size() % 16, 0u);
        std::size_t at = c.salt ? 16 : 0;
        if (c.salt) {
            EXPECT_FALSE(ClearBuffer(16, part.data()).IsZero());
        }
        // The pad count is one byte placed after the salt, or first when there is none.
        const std::uint32_t pad = part[at++];
        EXPECT_LT(pad, 16u);
        // With compression the pad depends on the deflated length, which the table does not fix,
        // so only the range check above applies.
        if (!compressed) {
            EXPECT_EQ(pad, c.pad);
        }
        if (pad > 0) {
            // Pad bytes must not be all zero; for a pad of 1 this means that the single byte
            // itself is not zero.
            EXPECT_FALSE(ClearBuffer(pad, part.data() + at).IsZero());
        }
        at += pad;
        // This field holds the length before compression, so it is compared with the original
        // length in both cases.
        EXPECT_EQ(read_u32(part.data() + at), c.length);
        at += 4;
        // The pad stands in front of the data, so the data runs to the very end of the part and
        // needs no length of its own.
        bytes data(part.begin() + static_cast<std::ptrdiff_t>(at), part.end());
        if (compressed) {
            // The very bytes of compress2 at the default level.
            bytes expected(c.length + 64);
            // zlib reads this as the room available and overwrites it with the bytes produced. The
            // 64 spare bytes cover the small overhead deflate can add to 129 bytes.
            uLongf expected_size = expected.size();
            ASSERT_EQ(compress2(expected.data(), &expected_size, plain.data(), plain.size(), -1), Z_OK);
            expected.resize(expected_size);
            EXPECT_EQ(data, expected);
            bytes inflated(c.length);
            uLongf size = inflated.size();
            ASSERT_EQ(uncompress(inflated.data(), &size, data.data(), data.size()), Z_OK);
            EXPECT_EQ(inflated, plain);
        } else {
            EXPECT_EQ(data, plain);
        }

        // The HMAC covers the encrypted part and then the sequence number.
        hmac_ref hmac;
        crypto.initialize_hmac(key, hmac);
        // 53 is 21 + 32, valid here because the key is of curve 0 with its 32-byte HMAC.
        crypto.hmac_chunk(hmac, package.data() + 53, static_cast<std::uint32_t>(package.size() - 53));
        const std::uint8_t sequence[8] = {5, 0, 0, 0, 0, 0, 0, 0};
        crypto.hmac_chunk(hmac, sequence, 8);
        ClearBuffer mac;
        crypto.finalize_hmac(hmac, mac);
        EXPECT_TRUE(mac == ClearBuffer(32, package.data() + 21));
    }
}

// Covers what the byte-level test does not: other curves, large data, and opening through
// unwrap_package itself.
TEST(CryptoPackages, RoundTripsAcrossSizesFlagsAndCurves)
{
    vc::test::CryptoSession session;
    manager& crypto = session.crypto();
    // The sizes sit on both sides of the 16-byte block and of the 128-byte compression threshold,
    // with 1 MiB as the large case.
    const std::size_t sizes[] = {1, 15, 16, 17, 128, 129, 1 << 20};
    for (std::int32_t curve : {0, 1}) {
        const symmetric_ref key = session.symmetric_key(curve);
        for (std::size_t size : sizes) {
            if (curve == 1 && size == (1 << 20))
                continue; // the large case once is enough
            const bytes plain = sample(size);
            for (int flags = 0; flags < 4; ++flags) {
                // Bit 0 of the counter selects compression and bit 1 the salt, so 0 to 3 give all
                // four combinations.
                const bool compress = flags & 1, salt = flags & 2;
                SCOPED_TRACE(testing::Message()
                             << "curve " << curve << " size " << size << " flags " << flags);
                // The number needs more than 32 bits, so its upper half takes part as well, and it
                // differs between sizes.
                const std::uint64_t sequence = 0x0123456789ABCDEFull + size;
                const bytes package = wrap(crypto, key, compress, salt, sequence, plain);
                EXPECT_EQ(package[4] & 0x3F, curve);
                if (compress && size == (1 << 20)) {
                    // Data drawn from 14 symbols carries about 3.8 bits per byte, so deflate
                    // should come close to half the size; 60 percent leaves some margin.
                    EXPECT_LT(package.size(), size * 6 / 10);
                }
                const Unwrapped opened = unwrap(crypto, key, sequence, package);
                ASSERT_TRUE(opened.ok) << opened.reason;
                EXPECT_EQ(opened.data, plain);
            }
        }
    }
    // Curve 2: one small and one compressed case.
    const symmetric_ref key = session.symmetric_key(2);
    for (std::size_t size : {std::size_t{17}, std::size_t{4000}}) {
        const bytes plain = sample(size);
        const bytes package = wrap(crypto, key, true, true, 0, plain);
        // 0xC2 is 0x80 for compressed, 0x40 for salted and 2 for the curve. The 17-byte sample is
        // too short to be compressed, which leaves 0x42.
        EXPECT_EQ(package[4], size > 128 ? 0xC2 : 0x42);
        const Unwrapped opened = unwrap(crypto, key, 0, package);
        ASSERT_TRUE(opened.ok) << opened.reason;
        EXPECT_EQ(opened.data, plain);
    }
}

TEST(CryptoPackages, EveryRefusalIsLoggedAndReturnedNeverFatal)
{
    vc::test::CryptoSession session;
    manager& crypto = session.crypto();
    const symmetric_ref key = session.symmetric_key(0);
    // A second call for the same curve gives a different key, which the wrong-key case needs.
    const symmetric_ref other_key = session.symmetric_key(0);
    const symmetric_ref curve2_key = session.symmetric_key(2);
    const bytes good = wrap(crypto, key, true, true, 7, sample(300));
    // Without salt, so that cutting off the whole encrypted part leads to the HMAC check and not
    // to the missing salt.
    const bytes plain_good = wrap(crypto, key, false, false, 7, sample(40));
    // If the untouched package did not open, the refusals below would prove nothing about the
    // damage done to it.
    ASSERT_TRUE(unwrap(crypto, key, 7, good).ok);

    // Cuts the package to n bytes and makes its size field agree.
    const auto cut = [](bytes package, std::size_t n) {
        package.resize(n);
        // Without a matching size field, every cut would be refused as an invalid package size and
        // the later checks would never be reached. The guard keeps the write inside packages
        // shorter than the field.
        if (n >= 4)
            write_u32(package.data(), static_cast<std::uint32_t>(n));
        return package;
    };
    // Takes its package by value, as cut does, so the shared good package stays intact for the
    // next case.
    const auto flip = [](bytes package, std::size_t at) {
        package[at] ^= 0x01;
        return package;
    };
    const auto part = [](std::initializer_list<std::uint8_t> head, std::size_t total,
                         std::uint8_t fill = 0x55) {
        // The given bytes come first, and the fill makes up the rest to the wanted total. With a
        // head of {13} and a total of 16, 1 + 13 bytes are used and 2 are left, too few for the
        // 4-byte plain length.
        bytes out(head);
        out.resize(total, fill);
        return out;
    };
    // A zlib stream of 200 bytes, for inner layouts that lie about it.
    bytes deflated(300);
    {
        const bytes text = sample(200);
        uLongf size = deflated.size();
        compress2(deflated.data(), &size, text.data(), text.size(), -1);
        deflated.resize(size);
    }
    // The stream inflates to 200 bytes whatever length is claimed. Claiming 199 leaves too little
    // room and gives zlib's buffer error -5; claiming 201 inflates without error but yields one
    // byte less than promised.
    const auto compressed_part = [&](std::uint32_t plain_length) {
        bytes inner;
        // Fills the pad count, length field and stream up to whole blocks. A stream of 100 bytes
        // gives 105 % 16 = 9 and a pad of 7, in total 112; the outer modulus turns a pad of 16
        // into 0.
        const std::uint32_t pad = (16 - ((5 + deflated.size()) % 16)) % 16;
        inner.push_back(static_cast<std::uint8_t>(pad));
        inner.insert(inner.end(), pad, 0x33);
        inner.resize(inner.size() + 4);
        write_u32(inner.data() + inner.size() - 4, plain_length);
        inner.insert(inner.end(), deflated.begin(), deflated.end());
        return inner;
    };

    struct Case
    {
        const char* what;
        bytes package;
        const char* reason; // null: refused for a reason that depends on random bytes
        // Null stands for the key that wrapped the good package.
        const symmetric_ref* key = nullptr;
        std::uint64_t sequence = 7;
    };
    // The entries up to the block size check also pin the order of the checks: a 15-byte part is
    // reported as missing salt before its odd size matters, and a 17-byte part as a bad size
    // before its HMAC is compared.
    std::vector<Case> cases = {
        {"empty", {}, "missing package size"},
        {"three bytes", {3, 0, 0}, "missing package size"},
        {"size field too large",
         [&] {
             bytes p = good;
             write_u32(p.data(), p.size() + 1);
             return p;
         }(),
         "invalid package size"},
        {"one byte missing",
         [&] {
             // The size field still holds the old length, so it is now one too large.
             bytes p = good;
             p.pop_back();
             return p;
         }(),
         "invalid package size"},
        {"only the size", cut(good, 4), "missing format"},
        {"curve index 3",
         [&] {
             // Keeps both flags and changes only the curve index, of which 0 to 2 are valid.
             bytes p = good;
             p[4] = 0xC3;
             return p;
         }(),
         "invalid format"},
        {"curve index 63",
         [&] {
             bytes p = good;
             p[4] = 0x3F;
             return p;
         }(),
         "invalid format"},
        {"IV cut", cut(good, 20), "missing initialization vector"},
        {"HMAC cut", cut(good, 21 + 31), "missing hmac"},
        {"salted without salt", cut(good, 21 + 32 + 15), "missing salt"},
        {"unsalted, empty part", cut(plain_good, 21 + 32), "invalid hmac"},
        {"part not whole blocks", cut(good, 21 + 32 + 17), "invalid encrypted buffer size"},
        {"last block missing", cut(good, good.size() - 16), "invalid hmac"},
        {"HMAC first byte", flip(good, 21), "invalid hmac"},
        {"HMAC last byte", flip(good, 52), "invalid hmac"},
        {"first encrypted byte", flip(good, 53), "invalid hmac"},
        {"salt byte", flip(good, 60), "invalid hmac"},
        {"last encrypted byte", flip(good, good.size() - 1), "invalid hmac"},
        {"wrong sequence number", good, "invalid hmac", nullptr, 8},
        {"sequence number high byte", good, "invalid hmac", nullptr, 7 | (1ull << 63)},
        {"wrong key", good, "invalid hmac", &other_key},
        // 32-byte HMAC read as 64: the part is 32 bytes short of whole blocks
        // only by chance, so either reason is right.
        {"key of curve 2", good, nullptr, &curve2_key},
        // Not covered by the HMAC: decrypted with another IV, the inner
        // layout is garbage and refused after decryption.
        {"IV byte", flip(good, 5), nullptr},
        {"compressed flag cleared",
         [&] {
             // The format byte is outside the HMAC, so this gets through to the inner layout,
             // where the deflated data does not match the plain length of 300.
             bytes p = good;
             p[4] &= 0x7F;
             return p;
         }(),
         "invalid non-compressed buffer size"},
        // Inner layouts that only a key holder can make.
        {"salt only", seal(crypto, key, 0x40, part({}, 16), 7), "missing pad"},
        {"pad longer than the part", seal(crypto, key, 0x00, part({200}, 16), 7), "missing pad data"},
        {"no room for the plain length", seal(crypto, key, 0x00, part({13}, 16), 7),
         "invalid encrypted buffer size"},
        {"no data", seal(crypto, key, 0x00, part({11}, 16), 7), "invalid data size"},
        {"data shorter than its length",
         seal(crypto, key, 0x00, part({0, 0, 0, 0, 0, 12, 0, 0, 0, 0}, 16), 7),
         "invalid non-compressed buffer size"},
        {"compressed garbage", seal(crypto, key, 0x80, part({0, 100, 0, 0, 0}, 16, 0xFF), 7),
         "uncompress error (-3)"},
        {"plain length too short", seal(crypto, key, 0x80, compressed_part(199), 7), "uncompress error (-5)"},
        {"plain length too long", seal(crypto, key, 0x80, compressed_part(201), 7), "unexpected data size"},
        {"plain length of 4 GiB", seal(crypto, key, 0x80, compressed_part(0xFFFFFFF0u), 7),
         "unexpected data size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Unwrapped opened = unwrap(crypto, c.key ? *c.key : key, c.sequence, c.package);
        EXPECT_FALSE(opened.ok);
        EXPECT_TRUE(opened.data.empty());
        if (c.reason != nullptr) {
            EXPECT_EQ(opened.reason, c.reason);
        } else {
            EXPECT_FALSE(opened.reason.empty());
        }
        // A refusal leaves nothing behind that spoils the next package.
        const Unwrapped next = unwrap(crypto, key, 7, good);
        ASSERT_TRUE(next.ok) << next.reason;
        EXPECT_EQ(next.data, sample(300));
    }
    // The compressed layout itself is sound with the right plain length.
    const Unwrapped sound = unwrap(crypto, key, 7, seal(crypto, key, 0x80, compressed_part(200), 7));
    // Shows that the refusals for 199 and 201 came from the claimed length alone and not from a
    // mistake in compressed_part.
    ASSERT_TRUE(sound.ok) << sound.reason;
    EXPECT_EQ(sound.data, sample(200));
}

TEST(CryptoPackagesDeath, BrokenPreconditionsAreFatal)
{
    const vc::test::FatalCase cases[] = {
        {"wrapping with a key of a closed session",
         [] {
             vc::test::CryptoSession session;
             const symmetric_ref key = session.symmetric_key(0);
             // The key handle is still held after the session closes, and the next call has to
             // notice that.
             session.crypto().close_session();
             ClearBuffer package;
             session.crypto().wrap_package(key, false, false, 0, nullptr, 0, package);
         },
         "vellumcrest_crypto_manager::wrap_package"},
        {"unwrapping with a key of a closed session",
         [] {
             vc::test::CryptoSession session;
             const symmetric_ref key = session.symmetric_key(0);
             session.crypto().close_session();
             ClearBuffer data;
             // The size field agrees with the four bytes given, so the package itself passes the
             // size check; the fatal error has to come from the key, not an ordinary refusal.
             const std::uint8_t package[] = {4, 0, 0, 0};
             static_cast<void>(session.crypto().unwrap_package(key, 0, package, sizeof package, data));
         },
         "vellumcrest_crypto_manager::unwrap_package"},
    };
    vc::test::expect_fatal_cases(cases);
}

// Data that deflate cannot shrink goes uncompressed even when compression is
// asked for (the flag says so), and opens the same.
TEST(CryptoPackages, IncompressibleDataIsNotSentDeflated)
{
    vc::test::CryptoSession session;
    manager& crypto = session.crypto();
    const symmetric_ref key = session.symmetric_key(0);
    bytes noise(4000);
    // The false means that the bytes need not be non-zero. Random bytes have no redundancy for
    // deflate to use.
    crypto.make_pseudorandom_bytes(static_cast<std::uint32_t>(noise.size()), false, noise.data());
    for (const bool salt : {false, true}) {
        SCOPED_TRACE(salt ? "salted" : "unsalted");
        const bytes package = wrap(crypto, key, true, salt, 9, noise);
        EXPECT_EQ(package[4], salt ? 0x40 : 0x00);
        const bytes part = open_part(crypto, key, package);
        // Skips the salt, the pad count and the pad. For 4000 bytes the pad is 11, as 1 + 11 + 4 +
        // 4000 = 4016 is 251 blocks, so the length field is at 12, or at 28 with salt.
        const std::size_t at = (salt ? 16 : 0) + 1 + part[salt ? 16 : 0];
        EXPECT_EQ(read_u32(part.data() + at), noise.size());
        EXPECT_EQ(bytes(part.begin() + static_cast<std::ptrdiff_t>(at + 4), part.end()), noise);
        const Unwrapped opened = unwrap(crypto, key, 9, package);
        ASSERT_TRUE(opened.ok) << opened.reason;
        EXPECT_EQ(opened.data, noise);
    }
    // The same bytes made compressible are still deflated.
    const bytes text = sample(4000);
    // The same length with compressible content sets the flag, so the size of the data cannot be
    // why the noise was left as it was.
    EXPECT_EQ(wrap(crypto, key, true, false, 9, text)[4], 0x80);
}
