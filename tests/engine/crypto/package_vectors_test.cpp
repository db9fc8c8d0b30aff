// Encrypted packages against known answers (tests/data/vectors/packages.vec):
// known packages open to their known plain text under a key derived from the
// case's key material, damaged ones are refused for the known reason, and
// wrap_package, given the same random bytes, makes the known packages again.
//
// VC_WRITE_VECTORS=1 makes the file again (see write_vectors below).
#include "support/derived_key.h"
#include "support/known_packages.h"
#include "support/sample_content.h"
#include "support/test_crypto_session.h"
#include "support/test_vectors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>

namespace package_vectors_test {

namespace {

using vc::test::text_like;

using manager = vellumcrest_crypto_manager;
using Bytes = std::vector<std::uint8_t>;
using vc::test::bytes_of_text;
using vc::test::package_key;
using vc::test::to_hex;

constexpr const char* kVectorFile = "packages.vec";
// Has to equal the manager's text exactly, with the trailing space, because unwrap cuts it off by
// length. If the two drift apart, reasons come out empty and the generator throws.
constexpr const char* kRefusal = "vellumcrest_crypto_manager::unwrap_package: can't unwrap package: ";

// --- the package calls (the one place that uses their signatures) -----------

struct Opened
{
    bool ok = false;
    Bytes data;
    std::string reason; // of a refusal, without the function's prefix
};

// Turns the status and output buffer of the manager into one value. A refusal with an unexpected
// prefix leaves reason empty, which the callers can tell from a known one.
Opened unwrap(manager& crypto, const package_key& key, std::uint64_t sequence, const Bytes& package)
{
    ClearBuffer data;
    Opened result;
    const vc::Status status = crypto.unwrap_package(key, sequence, package.data(),
                                                    static_cast<std::uint32_t>(package.size()), data);
    result.ok = status.is_ok();
    result.data.assign(data.GetData(), data.GetData() + data.GetSize());
    // rfind with position 0 can match at the start only, so this is a prefix test.
    if (status.reason().rfind(kRefusal, 0) == 0)
        result.reason = status.reason().substr(std::strlen(kRefusal));
    return result;
}

// The IV, salt and pad bytes in the result are random, so two calls differ. Comparing with a known
// package first needs with_fixed_random_parts.
Bytes wrap(manager& crypto, const package_key& key, bool compress, bool salt, std::uint64_t sequence,
           const Bytes& plain)
{
    ClearBuffer package;
    crypto.wrap_package(key, compress, salt, sequence, plain.data(), static_cast<std::uint32_t>(plain.size()),
                        package);
    return Bytes(package.GetData(), package.GetData() + package.GetSize());
}

// --- key material -----------------------------------------------------------

struct KeyMaterial
{
    std::int32_t curve;
    Bytes secret;
    Bytes salt;
};

KeyMaterial key_material(const vc::test::VectorCase& c)
{
    return {static_cast<std::int32_t>(c.number("curve")), c.bytes("key_secret"), c.bytes("key_salt")};
}

package_key key_of(manager& crypto, const KeyMaterial& material)
{
    return vc::test::derived_symmetric_key(crypto, material.curve, material.secret, material.salt);
}

// --- the generator ----------------------------------------------------------

Bytes fixed_iv(std::size_t case_number)
{
    // Case 0 gets 0x10 to 0x1f, case 1 gets 0x20 to 0x2f. The cast keeps the low byte, so case 16
    // would repeat the IV of case 0; the generator uses numbers 0 to 9.
    Bytes iv(16);
    for (std::size_t i = 0; i < iv.size(); ++i)
        iv[i] = static_cast<std::uint8_t>(0x10 * (case_number + 1) + i);
    return iv;
}

// An inner part of whole blocks: pad count, pad bytes, plain length, data.
Bytes inner_part(std::uint32_t plain_length, const Bytes& data)
{
    // The 5 is the pad count byte plus four length bytes. With 11 data bytes the sum is 16 and pad
    // is 0; with 12 it is 17, so pad is 15. The outer remainder turns a pad of 16 into 0.
    const auto pad = static_cast<std::uint8_t>((16 - (5 + data.size()) % 16) % 16);
    Bytes inner{pad};
    inner.insert(inner.end(), pad, vc::test::kFixedPadByte);
    // The plain length goes in low byte first: 201 becomes c9 00 00 00. It is passed separately
    // from data so that a case can state a wrong length.
    for (int i = 0; i < 4; ++i)
        inner.push_back(static_cast<std::uint8_t>(plain_length >> (8 * i)));
    inner.insert(inner.end(), data.begin(), data.end());
    return inner;
}

// Makes the packages with the same manager the tests use, then fixes their random parts. The good
// cases come first, since the damaged ones are derived from the first of them. The file is saved
// at the very end, after every refusal has been confirmed.
void write_vectors()
{
    vc::test::CryptoSession session;
    manager& crypto = session.crypto();
    vc::test::VectorWriter out(
        "Encrypted packages. The key is Z_Derive_Key (HKDF, SHA-256) of `key_secret` and\n"
        "`key_salt`, of the curve's symmetric key length, in the context of the common key pair\n"
        "of `curve`. `package` must open with the key and `sequence` to `plain`, or be refused\n"
        "for the reason `refused` (as logged after \"can't unwrap package: \").\n"
        "wrap_package draws IV, salt and pad bytes at random; in these packages the IV is\n"
        "fixed per case, every salt byte is 0x53 and every pad byte 0xa5.\n"
        "Made by package_vectors_test.cpp (VC_WRITE_VECTORS=1).");
    const KeyMaterial main_key{0, bytes_of_text("package vectors, curve 0"), bytes_of_text("salt")};
    struct Good
    {
        const char* name;
        KeyMaterial key;
        bool compress, salt;
        std::uint64_t sequence;
        Bytes plain;
    };
    const Good good[] = {
        {"11 bytes, no pad", main_key, false, false, 0, bytes_of_text("hello world")},
        {"12 bytes, 15 pad bytes", main_key, false, false, 1, bytes_of_text("hello world!")},
        {"salted", main_key, false, true, 5, bytes_of_text("salted plain text")},
        {"128 bytes stay uncompressed", main_key, true, false, 7, text_like(128)},
        {"compressed", main_key, true, false, 0x0123456789ABCDEFull, text_like(300)},
        {"compressed and salted", main_key, true, true, 2, text_like(4000)},
        {"curve 1", {1, bytes_of_text("package vectors, curve 1"), {}}, true, true, 3, text_like(200)},
        {"curve 2", {2, bytes_of_text("package vectors, curve 2"), {}}, false, true, 4, text_like(40)},
    };
    // Writes the fields that all cases share. The caller must add "plain" or "refused" straight
    // afterwards, while this case is still the current one.
    const auto put = [&](const char* name, const KeyMaterial& key, std::uint64_t sequence,
                         const Bytes& package) {
        out.begin_case(name).number("curve", static_cast<std::uint64_t>(key.curve));
        out.bytes("key_secret", key.secret).bytes("key_salt", key.salt).number("sequence", sequence);
        out.bytes("package", package);
    };
    // Numbers the IVs across the good cases and the sealed ones below. Inserting a case in the
    // middle changes the IV, and so the package, of those after it.
    std::size_t number = 0;
    Bytes first_package;
    for (const Good& g : good) {
        const package_key key = key_of(crypto, g.key);
        const Bytes package = vc::test::with_fixed_random_parts(
            crypto, key, wrap(crypto, key, g.compress, g.salt, g.sequence, g.plain), fixed_iv(number++),
            g.sequence);
        put(g.name, g.key, g.sequence, package);
        out.bytes("plain", g.plain);
        // Keeps the 11-byte package made with main_key and sequence 0, from which the damaged
        // cases start.
        if (first_package.empty())
            first_package = package;
    }

    const package_key key = key_of(crypto, main_key);
    const auto refused = [&](const char* name, const KeyMaterial& material, std::uint64_t sequence,
                             const Bytes& package) {
        // Opens the package before recording it. The reason written is the one the manager gave,
        // and a package that opens after all stops the generator.
        const Opened opened = unwrap(crypto, key_of(crypto, material), sequence, package);
        if (opened.ok || opened.reason.empty())
            throw std::runtime_error(std::string("not refused: ") + name);
        put(name, material, sequence, package);
        out.text("refused", opened.reason);
    };
    // The package was wrapped with sequence 0, so opening it with 1 must fail although key and
    // bytes are right.
    refused("another sequence number", main_key, 1, first_package);
    refused("another key", {0, bytes_of_text("another key"), bytes_of_text("salt")}, 0, first_package);
    Bytes flipped = first_package;
    flipped.back() ^= 0x01;
    refused("last encrypted byte changed", main_key, 0, flipped);
    Bytes longer = first_package;
    longer[0] = static_cast<std::uint8_t>(longer[0] + 1);
    refused("size field one too large", main_key, 0, longer);
    // Authenticated inner parts that only a holder of the key can make.
    refused("pad longer than the part", main_key, 0,
            vc::test::seal_package(crypto, key, 0x00, fixed_iv(number++), Bytes(16, 0xC8), 0));
    Bytes deflated(300);
    // In and out value of compress2: the room available before the call, the bytes used after it.
    // 300 is above zlib's bound for 200 input bytes.
    uLongf deflated_size = deflated.size();
    compress2(deflated.data(), &deflated_size, text_like(200).data(), 200, Z_DEFAULT_COMPRESSION);
    deflated.resize(deflated_size);
    // The data inflates to 200 bytes while the inner part claims 201. It is sealed with the right
    // key, so the refusal has to come from the length check after decryption.
    refused("compressed, plain length one too long", main_key, 0,
            vc::test::seal_package(crypto, key, 0x80, fixed_iv(number++), inner_part(201, deflated), 0));
    out.save(vc::test::vector_file(kVectorFile));
}

class PackageVectors : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite, so with writing switched on the tests already
    // read the new file.
    static void SetUpTestSuite()
    {
        if (vc::test::writing_vectors())
            write_vectors();
    }

    std::vector<vc::test::VectorCase> cases() const
    {
        // The field names a case may carry. Of the last two, a case made by write_vectors has
        // exactly one, and the tests choose their path by whether "refused" is there.
        return vc::test::read_vector_cases(kVectorFile, {"name", "curve", "key_secret", "key_salt",
                                                         "sequence", "package", "plain", "refused"});
    }

    // Must stay declared before crypto_, which is a reference obtained from it: members are
    // initialised in order of declaration.
    vc::test::CryptoSession session_;
    manager& crypto_ = session_.crypto();
};

} // namespace

TEST_F(PackageVectors, KnownPackagesOpenToTheirPlainTextOrAreRefused)
{
    for (const vc::test::VectorCase& c : cases()) {
        SCOPED_TRACE(c.label());
        const Opened opened =
            unwrap(crypto_, key_of(crypto_, key_material(c)), c.number("sequence"), c.bytes("package"));
        if (c.has("refused")) {
            EXPECT_FALSE(opened.ok);
            // A refused package must not hand out any data, not even a part that was already
            // decrypted.
            EXPECT_TRUE(opened.data.empty());
            EXPECT_EQ(opened.reason, c.text("refused"));
        } else {
            ASSERT_TRUE(opened.ok) << opened.reason;
            EXPECT_EQ(to_hex(opened.data), to_hex(c.bytes("plain")));
        }
    }
}

TEST_F(PackageVectors, WrappingTheKnownPlainTextGivesTheKnownPackage)
{
    for (const vc::test::VectorCase& c : cases()) {
        // Refused cases have no plain text to wrap.
        if (c.has("refused"))
            continue;
        SCOPED_TRACE(c.label());
        const package_key key = key_of(crypto_, key_material(c));
        const std::uint64_t sequence = c.number("sequence");
        const Bytes known = c.bytes("package");
        // Four bytes come before the flag byte at index 4, and the IV fills indices 5 to 20, which
        // makes 21. Without this check the reads below could run past the end.
        ASSERT_GE(known.size(), 21u);
        // The flags are taken from the package and not from what was asked for when it was made.
        // The 128-byte case was requested with compression but stays uncompressed, so it is
        // wrapped here without.
        const bool compressed = (known[4] & 0x80) != 0;
        const bool salted = (known[4] & 0x40) != 0;
        const Bytes wrapped = wrap(crypto_, key, compressed, salted, sequence, c.bytes("plain"));
        const Bytes known_iv(known.begin() + 5, known.begin() + 21);
        // The new package has its own random IV, salt and pad bytes. Putting in the known IV and
        // the fixed salt and pad bytes leaves just the deterministic parts to differ.
        EXPECT_EQ(to_hex(vc::test::with_fixed_random_parts(crypto_, key, wrapped, known_iv, sequence)),
                  to_hex(known));
    }
}

} // namespace package_vectors_test
