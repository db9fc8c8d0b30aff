// The AES streams' protected form against known answers
// (tests/data/vectors/aes_streams.vec): known stored forms and metadata blocks
// rebuild to their known content (and content metadata) under a key derived
// from the case's key material, damaged ones are refused for the known
// reason, and the constructor, given the same random bytes, makes the known
// stored forms again.
//
// VC_WRITE_VECTORS=1 makes the file again (see write_vectors below).
#include "engine/storage/streams/vellumcrest_data_streams_aes.h"
#include "engine/storage/streams/vellumcrest_data_streams_memory.h"

#include "recording_output_stream.h"
#include "support/derived_key.h"
#include "support/known_packages.h"
#include "support/log_capture.h"
#include "support/sample_content.h"
#include "support/test_crypto_session.h"
#include "support/test_vectors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace aes_stream_vectors_test {

namespace {

using vc::test::text_like;

using manager = vellumcrest_crypto_manager;
using symmetric_ref = manager::reference<manager::symmetric_key_data>;
using Bytes = std::vector<std::uint8_t>;
using vc::test::bytes_of_text;
using vc::test::to_hex;

// A bare file name: vector_file makes the path from it for writing, while read_vector_cases takes
// the name as it is.
constexpr const char* kVectorFile = "aes_streams.vec";

// --- the stream calls (the one place that drives the streams) ---------------

// A memory source that also hands the constructor its content metadata.
class SourceWithMetadata : public MemoryConstructorInputStream
{
public:
    // The content goes to the base class as a pointer with a 32-bit size. The metadata is moved
    // into a member, so the pointer from GetMetadata stays good for as long as the source lives.
    SourceWithMetadata(std::uint32_t chunk_size, const Bytes& content, Bytes metadata)
        : MemoryConstructorInputStream(chunk_size, 0, 1, 1, nullptr, content.data(),
                                       static_cast<std::uint32_t>(content.size())),
          metadata_(std::move(metadata))
    {}
    // Empty metadata is told as a null pointer with size 0, so cases with and without content
    // metadata share one source class.
    const std::uint8_t* GetMetadata() override { return metadata_.empty() ? nullptr : metadata_.data(); }
    std::uint32_t GetMetadataSize() override { return static_cast<std::uint32_t>(metadata_.size()); }

private:
    Bytes metadata_;
};

// `stored` is the padded zlib stream after encryption. `metadata` is a type byte, a version byte,
// the HMAC of `stored` and then the wrapped package, which therefore starts at 2 plus the digest
// size.
struct Protected
{
    Bytes stored;
    Bytes metadata;
};

// Drives a constructor over the content and collects both results. `iv` must hold 16 bytes, as
// that many are read whatever its size. Parts of the package are drawn at random, so two calls
// with equal arguments differ until with_fixed_random_parts has been applied.
Protected protect(manager& crypto, const symmetric_ref& key, const Bytes& iv, std::uint32_t chunk_size,
                  const Bytes& content, const Bytes& content_metadata)
{
    vc::test::OutputRecord record;
    AesConstructorInputStream stream(
        chunk_size, 0, 1, 1, vc::test::recording_outputs(&record),
        std::make_unique<SourceWithMetadata>(chunk_size, content, content_metadata), &crypto, key,
        ClearBuffer(16, iv.data()));
    // The throw stops the tests and write_vectors alike before a half-made form can be compared or
    // written.
    if (!vc::test::drive(stream))
        throw std::runtime_error("the AES constructor failed: " + stream.failure().reason());
    // The metadata block can be asked for only after the last chunk, since it carries the HMAC of
    // all stored bytes; hence the read after the drive.
    return {record.bytes, Bytes(stream.GetMetadata(), stream.GetMetadata() + stream.GetMetadataSize())};
}

struct Rebuilt
{
    bool ok = false;
    Bytes content;
    Bytes content_metadata;
    std::string reason;
    bool completed = false; // an output saw the end of the data
};

// Reports a refusal instead of throwing, because for some cases refusal is the wanted result. The
// IV goes in with its own length, so judging that length is left to the stream.
Rebuilt rebuild(manager& crypto, const symmetric_ref& key, const Bytes& iv, std::uint32_t chunk_size,
                const Bytes& stored, const Bytes& metadata)
{
    // A refusal writes a log line; the capture takes it while the stream runs.
    vc::test::LogCapture quiet;
    vc::test::OutputRecord record;
    AesReconstructorInputStream stream(
        chunk_size, 0, 1, 1, vc::test::recording_outputs(&record), metadata.data(),
        static_cast<std::uint32_t>(metadata.size()),
        std::make_unique<MemoryConstructorInputStream>(chunk_size, 0, 1, 1, nullptr, stored.data(),
                                                       static_cast<std::uint32_t>(stored.size())),
        &crypto, key, ClearBuffer(static_cast<std::uint32_t>(iv.size()), iv.data()));
    // The fields are filled the same way after success and refusal. After a refusal `content`
    // holds just the chunks that had gone out before it, which is why `completed` is kept apart.
    Rebuilt result;
    result.ok = vc::test::drive(stream);
    result.content = record.bytes;
    result.content_metadata = record.metadata;
    result.reason = stream.failure().reason();
    result.completed = record.end_calls > 0;
    return result;
}

// The plain text of a metadata block's package: the pad count, then the
// content metadata.
Bytes metadata_plain(manager& crypto, const symmetric_ref& key, const Bytes& metadata)
{
    const std::uint32_t h = crypto.get_expected_hmac_digest_size(key);
    ClearBuffer plain;
    // The size check comes first because the subtraction below is unsigned: with a 32-byte digest,
    // a block of 33 bytes would give a huge package length instead of -1.
    if (metadata.size() < 2 + h ||
        !crypto.unwrap_package(key, 0, metadata.data() + 2 + h,
                               static_cast<std::uint32_t>(metadata.size() - 2 - h), plain))
        throw std::invalid_argument("metadata_plain: the metadata block does not open");
    return Bytes(plain.GetData(), plain.GetData() + plain.GetSize());
}

// --- fixed random bytes -----------------------------------------------------

Bytes aes_ctr(manager& crypto, const symmetric_ref& key, const Bytes& iv, const Bytes& input)
{
    // In CTR mode the output is the input XORed with a key stream set by key and IV, so lengths
    // match and a second run gives the input back. Empty input skips the cipher.
    Bytes output(input.size());
    if (!input.empty()) {
        manager::reference<manager::aes_context_data> aes;
        crypto.initialize_aes_encrypt(key, ClearBuffer(16, iv.data()), aes);
        crypto.encrypt_aes_chunk(aes, input.data(), static_cast<std::uint32_t>(input.size()), output.data());
    }
    return output;
}

// The protected form the constructor would have made had it drawn
// kFixedPadByte for every pad byte of the content and, for the metadata's
// package, package_iv and the fixed salt and pad bytes of known packages.
Protected with_fixed_random_parts(manager& crypto, const symmetric_ref& key, const Bytes& iv,
                                  const Protected& made, const Bytes& package_iv)
{
    const std::uint32_t h = crypto.get_expected_hmac_digest_size(key);
    // The pad count is known only from the package, so it is read before anything is replaced;
    // at(0) throws if the package opened to nothing.
    const std::uint8_t pad_count = metadata_plain(crypto, key, made.metadata).at(0);
    Bytes plain = aes_ctr(crypto, key, iv, made.stored); // CTR: encrypting again decrypts
    // Only the tail is overwritten, the zlib stream before it stays. For empty content, 8
    // compressed bytes and a pad count of 8, bytes 8 to 15 of the 16 change; a count of 0 changes
    // nothing.
    std::fill(plain.end() - pad_count, plain.end(), vc::test::kFixedPadByte);
    // The metadata starts again from its type and version bytes, both 0; the HMAC and the package
    // are appended below in that order.
    Protected fixed{aes_ctr(crypto, key, iv, plain), {0, 0}};

    manager::reference<manager::hmac_context_data> hmac;
    crypto.initialize_hmac(key, hmac);
    // New pad bytes mean new encrypted bytes, so the HMAC in `made` no longer fits and is computed
    // afresh, over the encrypted form and not the plain one.
    crypto.hmac_chunk(hmac, fixed.stored.data(), static_cast<std::uint32_t>(fixed.stored.size()));
    ClearBuffer mac;
    crypto.finalize_hmac(hmac, mac);
    fixed.metadata.insert(fixed.metadata.end(), mac.GetData(), mac.GetData() + mac.GetSize());
    // The package is cut out from behind the HMAC and remade with the given IV; its plain text,
    // pad count included, has to stay the same for the block to fit the stored bytes.
    const Bytes package = vc::test::with_fixed_random_parts(
        crypto, key, Bytes(made.metadata.begin() + 2 + h, made.metadata.end()), package_iv, 0);
    fixed.metadata.insert(fixed.metadata.end(), package.begin(), package.end());
    return fixed;
}

// --- key material -----------------------------------------------------------

symmetric_ref key_of(manager& crypto, const vc::test::VectorCase& c)
{
    // Must derive exactly as write_vectors does from the same curve, secret and salt, or no stored
    // case would open.
    return vc::test::derived_symmetric_key(crypto, static_cast<std::int32_t>(c.number("curve")),
                                           c.bytes("key_secret"), c.bytes("key_salt"));
}

// --- the generator ----------------------------------------------------------

Bytes random_like(std::size_t n)
{
    // A fixed start value gives the same bytes on every run, which the known stored forms depend
    // on. The top byte of the state is taken because the low bits of such a generator repeat after
    // short periods.
    Bytes out(n);
    std::uint64_t state = 7;
    for (auto& byte : out) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        byte = static_cast<std::uint8_t>(state >> 56);
    }
    return out;
}

// Gives 16 bytes, one AES block, counting up from `first` and wrapping past 0xFF: 0x18 gives 0x18
// to 0x27, 0xF8 would go on from 0xFF to 0x00.
Bytes counting_bytes(std::uint8_t first)
{
    Bytes out(16);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::uint8_t>(first + i);
    return out;
}

// Writes the good cases first, keeping one of them as `base`, then damages copies of `base` for
// the refused cases. Every form passes through the fixed random parts, so a second run with
// unchanged code and zlib gives the same bytes.
void write_vectors()
{
    vc::test::CryptoSession session;
    manager& crypto = session.crypto();
    vc::test::VectorWriter out(
        "The AES streams' protected form. The key is Z_Derive_Key (HKDF, SHA-256) of `key_secret`\n"
        "and `key_salt`, of the curve's symmetric key length, in the context of the common key\n"
        "pair of `curve`. `stored` with the metadata block `metadata` and the IV `iv`, read in\n"
        "chunks of `chunk_size`, must rebuild to `content` and `content_metadata` (empty when\n"
        "missing), or be refused with the stream's error text `refused`.\n"
        "The constructor draws the content's pad bytes and the metadata package's IV, salt and\n"
        "pad bytes at random; here every pad and salt byte is fixed (0xa5, 0x53) and the\n"
        "package IV is fixed per case.\n"
        "Made by aes_stream_vectors_test.cpp (VC_WRITE_VECTORS=1).");
    struct Good
    {
        const char* name;
        std::int32_t curve;
        std::uint32_t chunk_size;
        Bytes content;
        Bytes content_metadata;
    };
    // A text whose compressed form is whole blocks: no pad at all.
    Bytes unpadded;
    {
        // The pad count follows from the compressed length alone, not from key or IV, so a text
        // found under this probe key has no pad under the case's own key either.
        const symmetric_ref probe = vc::test::derived_symmetric_key(crypto, 0, bytes_of_text("probe"), {});
        for (std::size_t size = 100;; ++size) {
            unpadded = text_like(size, 3);
            const Protected made = protect(crypto, probe, counting_bytes(1), 256, unpadded, {});
            if (metadata_plain(crypto, probe, made.metadata).at(0) == 0)
                break;
        }
    }
    const Good good[] = {
        {"empty content", 0, 256, {}, {}},
        {"short text", 0, 256, bytes_of_text("vellum"), {}},
        {"no pad", 0, 256, unpadded, {}},
        {"text over many chunks", 0, 256, text_like(2500), {}},
        {"incompressible content", 0, 1024, random_like(1500), {}},
        {"with content metadata", 0, 512, text_like(700, 5), bytes_of_text("content stream metadata")},
        {"curve 1", 1, 256, text_like(300, 6), {}},
        {"curve 2", 2, 256, text_like(300, 7), {}},
    };
    // Cases on one curve share one secret and so one key; the refused cases rely on this to open
    // forms made in the loop.
    const auto secret_of = [](std::int32_t curve) {
        return bytes_of_text("aes stream vectors, curve " + std::to_string(curve));
    };
    // Writes the fields that both kinds of case have. The caller must follow it with either the
    // content or the refusal text, as these go into the case just begun.
    const auto put = [&](const char* name, std::int32_t curve, const Bytes& iv, std::uint32_t chunk_size,
                         const Protected& stored) {
        out.begin_case(name).number("curve", static_cast<std::uint64_t>(curve));
        out.bytes("key_secret", secret_of(curve)).bytes("key_salt", bytes_of_text("salt")).bytes("iv", iv);
        out.number("chunk_size", chunk_size)
            .bytes("stored", stored.stored)
            .bytes("metadata", stored.metadata);
    };
    std::uint8_t number = 0;
    // The refused cases damage the stored form of many chunks.
    const std::string damaged_case = "text over many chunks";
    Protected base;
    Bytes base_iv;
    std::uint32_t base_chunk_size = 0;
    for (const Good& g : good) {
        const symmetric_ref key =
            vc::test::derived_symmetric_key(crypto, g.curve, secret_of(g.curve), bytes_of_text("salt"));
        // The number goes up here, before the package IV below uses it: case 1 has a content IV
        // from 0x10 and a package IV from 0x18, case 8 from 0x80 and 0x88. A table of 14 or more
        // would run into the 0xE0 and 0xF0 used further down.
        const Bytes iv = counting_bytes(static_cast<std::uint8_t>(0x10 * ++number));
        const Protected made = with_fixed_random_parts(
            crypto, key, iv, protect(crypto, key, iv, g.chunk_size, g.content, g.content_metadata),
            counting_bytes(static_cast<std::uint8_t>(0x10 * number + 8)));
        put(g.name, g.curve, iv, g.chunk_size, made);
        out.bytes("content", g.content);
        if (!g.content_metadata.empty())
            out.bytes("content_metadata", g.content_metadata);
        // Compares text, not addresses, because damaged_case is a std::string. The name has to
        // match a table entry on curve 0; without a match `base` stays empty and the damage below
        // has no bytes to work on.
        if (g.name == damaged_case) {
            base = made;
            base_iv = iv;
            base_chunk_size = g.chunk_size;
        }
    }

    const symmetric_ref key = vc::test::derived_symmetric_key(crypto, 0, secret_of(0), bytes_of_text("salt"));
    // Runs the rebuild at once and writes down the reason it really gave, so writing the file
    // again takes over any changed error text. A damaged form that rebuilds, or fails without a
    // reason, stops the writer.
    const auto refused = [&](const char* name, const Bytes& iv, const Protected& stored) {
        const Rebuilt rebuilt = rebuild(crypto, key, iv, base_chunk_size, stored.stored, stored.metadata);
        if (rebuilt.ok || rebuilt.reason.empty())
            throw std::runtime_error(std::string("not refused: ") + name);
        put(name, 0, iv, base_chunk_size, stored);
        out.text("refused", rebuilt.reason);
    };
    Protected changed = base;
    changed.stored.back() ^= 0x01;
    refused("last stored byte changed", base_iv, changed);
    Protected cut = base;
    // Takes off one whole AES block, so the length is still a multiple of 16 and gives no hint by
    // itself.
    cut.stored.resize(cut.stored.size() - 16);
    refused("last block missing", base_iv, cut);
    refused("another IV", counting_bytes(0xF0), base);
    Protected version = base;
    version.metadata[1] = 1;
    refused("metadata version 1", base_iv, version);
    Protected wrong_package = base;
    wrong_package.metadata.back() ^= 0x01;
    refused("metadata package changed", base_iv, wrong_package);
    // A metadata package that opens but names 16 pad bytes.
    Protected sixteen = base;
    {
        const std::uint32_t h = crypto.get_expected_hmac_digest_size(key);
        ClearBuffer package;
        // Counts of 0 to 15 are all that padding to 16-byte blocks can need, so 16 is the first
        // value out of range. The package is wrapped under the right key and therefore opens.
        const std::uint8_t pad_count = 16;
        crypto.wrap_package(key, true, true, 0, &pad_count, 1, package);
        // Keeps type, version and HMAC of the base case; the stored bytes are unchanged, so the
        // pad count is the one thing wrong.
        sixteen.metadata.resize(2 + h);
        const Bytes fixed = vc::test::with_fixed_random_parts(
            crypto, key, Bytes(package.GetData(), package.GetData() + package.GetSize()),
            counting_bytes(0xE0), 0);
        sixteen.metadata.insert(sixteen.metadata.end(), fixed.begin(), fixed.end());
    }
    refused("metadata names 16 pad bytes", base_iv, sixteen);
    out.save(vc::test::vector_file(kVectorFile));
}

class AesStreamVectors : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite, so after a rewrite both tests already read the
    // new file.
    static void SetUpTestSuite()
    {
        if (vc::test::writing_vectors())
            write_vectors();
    }

    std::vector<vc::test::VectorCase> cases() const
    {
        return vc::test::read_vector_cases(kVectorFile,
                                           {"name", "curve", "key_secret", "key_salt", "iv", "chunk_size",
                                            "stored", "metadata", "content", "content_metadata", "refused"});
    }

    // The writer leaves the field out when there is no content metadata, so an absent field reads
    // as empty.
    static Bytes content_metadata_of(const vc::test::VectorCase& c)
    {
        return c.has("content_metadata") ? c.bytes("content_metadata") : Bytes();
    }

    vc::test::CryptoSession session_;
    // Bound to session_, which must be declared first, as members are initialized in order of
    // declaration.
    manager& crypto_ = session_.crypto();
};

} // namespace

TEST_F(AesStreamVectors, KnownStoredFormsRebuildToTheirContentOrAreRefused)
{
    for (const vc::test::VectorCase& c : cases()) {
        SCOPED_TRACE(c.label());
        const Rebuilt rebuilt = rebuild(crypto_, key_of(crypto_, c), c.bytes("iv"),
                                        static_cast<std::uint32_t>(c.number("chunk_size")), c.bytes("stored"),
                                        c.bytes("metadata"));
        if (c.has("refused")) {
            EXPECT_FALSE(rebuilt.ok);
            // Chunks may have gone out before the refusal, but no output may have been told that
            // the data is complete.
            EXPECT_FALSE(rebuilt.completed);
            EXPECT_EQ(rebuilt.reason, c.text("refused"));
        } else {
            // A failed assertion ends the whole test here, so later cases are not run; the reason
            // is printed with it.
            ASSERT_TRUE(rebuilt.ok) << rebuilt.reason;
            EXPECT_TRUE(rebuilt.completed);
            EXPECT_EQ(to_hex(rebuilt.content), to_hex(c.bytes("content")));
            EXPECT_EQ(to_hex(rebuilt.content_metadata), to_hex(content_metadata_of(c)));
        }
    }
}

TEST_F(AesStreamVectors, ProtectingTheKnownContentGivesTheKnownStoredForm)
{
    for (const vc::test::VectorCase& c : cases()) {
        // Refused cases carry no content to protect, and their damaged forms are not ones the
        // constructor makes.
        if (c.has("refused"))
            continue;
        SCOPED_TRACE(c.label());
        const symmetric_ref key = key_of(crypto_, c);
        const Bytes iv = c.bytes("iv");
        const Bytes known_metadata = c.bytes("metadata");
        const std::uint32_t h = crypto_.get_expected_hmac_digest_size(key);
        // Guards the iterators below. The package IV is the 16 bytes after the first 5 of the
        // package: with a 32-byte digest that is bytes 39 to 54, so the block needs at least 55.
        ASSERT_GE(known_metadata.size(), 2 + h + 21);
        const Bytes package_iv(known_metadata.begin() + 2 + h + 5, known_metadata.begin() + 2 + h + 21);
        const Protected made = protect(crypto_, key, iv, static_cast<std::uint32_t>(c.number("chunk_size")),
                                       c.bytes("content"), content_metadata_of(c));
        // The fresh form has its own random pad, salt and IV; putting the known ones in their
        // place leaves compression, encryption, HMAC and layout to be compared. The compressed
        // bytes count too, so a zlib that deflates differently fails here even if the rebuild test
        // passes.
        const Protected fixed = with_fixed_random_parts(crypto_, key, iv, made, package_iv);
        EXPECT_EQ(to_hex(fixed.stored), to_hex(c.bytes("stored")));
        EXPECT_EQ(to_hex(fixed.metadata), to_hex(known_metadata));
    }
}

} // namespace aes_stream_vectors_test
