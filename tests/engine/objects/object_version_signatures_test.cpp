// The two signatures of a version: the metadata author's over the encrypted
// metadata, the uploader's over the datastream checks and, for a delta
// version, over its parent's checks and signature.
#include "engine/foundation/utilities/vellumcrest_little_endian.h"
#include "support/log_capture.h"
#include "support/status_assertions.h"
#include "version_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace object_version_signatures_test {

using namespace vc::test;

namespace {

using hash_handle = vellumcrest_digital_signature::hash_handle;

Bytes bytes_of(const ClearBuffer& buffer)
{
    return Bytes(buffer.GetData(), buffer.GetData() + buffer.GetSize());
}

// The characters alone, without a length or terminator, which is how names enter the digest.
Bytes text(const std::string& value)
{
    return Bytes(value.begin(), value.end());
}

// N must be the width the store function writes, 4 for store_le32 and 8 for store_le64: the vector
// has exactly N bytes and the store is given no size. The value 1 in four bytes gives 01 00 00 00.
template <std::size_t N, class Store> Bytes little_endian(Store store, auto value)
{
    Bytes bytes(N);
    store(bytes.data(), value);
    return bytes;
}

// The reference the version's digests are held to: the covered bytes hashed as one chunk, so that
// parts have to follow one another with nothing in between.
Bytes curve_hash(vellumcrest_crypto_manager& crypto, std::int32_t level, const Bytes& covered)
{
    hash_handle hash;
    crypto.initialize_hash(level, hash);
    crypto.hash_chunk(hash, covered.data(), static_cast<std::uint32_t>(covered.size()));
    ClearBuffer digest;
    crypto.finalize_hash(hash, digest);
    return bytes_of(digest);
}

Bytes datastream_digest(vellumcrest_crypto_manager& crypto, const vellumcrest_object_version& version,
                        const vellumcrest_object_version* parent, std::int32_t level = 0)
{
    ClearBuffer digest;
    version.calculate_datastream_digest(crypto, level, parent, digest);
    return bytes_of(digest);
}

// Takes a version through its stored form and back. The signatures and their caches survive this,
// the verified flags do not, so tests use it to get a version that starts unchecked.
std::unique_ptr<vellumcrest_object_version> received(const vellumcrest_object_version& version)
{
    vellumcrest_object_version copy(version);
    std::unique_ptr<vellumcrest_object_version> read;
    EXPECT_TRUE(IsOk(read_object_bytes(object_bytes(copy), read)));
    return read;
}

} // namespace

// The digest runs over the encrypted metadata as stored, which is why checking the signature takes
// no object key, and why encrypting the same metadata again invalidates it.
TEST(ObjectVersionSignatures, TheMetadataDigestCoversTheEncryptedBytes)
{
    VersionUsers users;
    const auto version = users.uploaded(1, nullptr);
    for (std::int32_t level = 0; level <= 2; ++level) {
        SCOPED_TRACE(level);
        ClearBuffer digest;
        version->calculate_metadata_digest(users.crypto, level, digest);
        EXPECT_EQ(bytes_of(digest),
                  curve_hash(users.crypto, level, bytes_of(version->get_encrypted_metadata())));
    }
}

// Rebuilds the covered bytes by hand. A version without a parent covers its own checks; a delta
// covers its own checks, then its parent's, then the parent's signature fields. Since the parent's
// signature covers what lies under the parent in turn, one delta's signature ties down the chain
// below it.
TEST(ObjectVersionSignatures, TheDatastreamDigestCoversTheChecksAndTheParentsSignature)
{
    VersionUsers users;
    const auto full = users.uploaded(1, nullptr);
    const auto delta = users.uploaded(2, full.get());
    // One byte, 1 for a complete version and 0 otherwise, then check a and check b with no
    // lengths.
    const auto checks = [](const vellumcrest_object_version& v) {
        return concat({{static_cast<std::uint8_t>(v.is_complete() ? 1 : 0)},
                       bytes_of(v.get_datastream_check_a()),
                       bytes_of(v.get_datastream_check_b())});
    };
    const vellumcrest_digital_signature& parent_signature = full->get_datastream_signature();
    // Order and widths are part of what was signed, so a digest that changed either would no
    // longer match signatures made earlier. The cache fields are not among the parts, so caching a
    // check on the parent leaves the delta's digest as it was.
    const Bytes parent_values =
        concat({text(parent_signature.signer_user_name), text(parent_signature.signer_office_name),
                little_endian<4>(vc::store_le32, static_cast<std::uint32_t>(parent_signature.key_index)),
                little_endian<4>(vc::store_le32, static_cast<std::uint32_t>(parent_signature.kind)),
                little_endian<8>(vc::store_le64, static_cast<std::uint64_t>(parent_signature.time)),
                bytes_of(parent_signature.signature)});
    for (std::int32_t level = 0; level <= 2; ++level) {
        SCOPED_TRACE(level);
        EXPECT_EQ(datastream_digest(users.crypto, *full, nullptr, level),
                  curve_hash(users.crypto, level, checks(*full)));
        EXPECT_EQ(datastream_digest(users.crypto, *delta, full.get(), level),
                  curve_hash(users.crypto, level, concat({checks(*delta), checks(*full), parent_values})));
    }
}

TEST(ObjectVersionSignatures, BothSignaturesAreTheAuthorsNewestKeyOverTheData)
{
    VersionUsers users;
    const auto full = users.uploaded(1, nullptr);
    for (const vellumcrest_digital_signature* signature :
         {&full->get_metadata_signature(), &full->get_datastream_signature()}) {
        EXPECT_TRUE(signature->is_set);
        EXPECT_EQ(signature->signer_user_name, "ann");
        EXPECT_EQ(signature->signer_office_name, kTestOffice);
        EXPECT_EQ(signature->key_index, 1);
        EXPECT_EQ(signature->kind, 0);
        EXPECT_NE(signature->time, 0);
    }
    const auto stored = received(*full);
    std::int32_t key_index = -1;
    EXPECT_TRUE(IsOk(stored->verify_metadata_signature(users.crypto, *users.ann, key_index)));
    EXPECT_EQ(key_index, 1);
    key_index = -1;
    EXPECT_TRUE(IsOk(stored->verify_datastream_signature(users.crypto, *users.ann, nullptr, key_index)));
    EXPECT_EQ(key_index, 1);
}

TEST(ObjectVersionSignatures, ReencryptedMetadataNeedsANewSignatureByItsNewAuthor)
{
    VersionUsers users;
    const auto version = users.uploaded(1, nullptr);
    // The same metadata encrypted again, by bob: new bytes, so ann's
    // signature no longer holds.
    auto metadata = version_metadata("version 1");
    version->set_metadata(users.crypto, &metadata, users.object_key);
    std::int32_t key_index = -1;
    // The old signature stays on the version and still names ann, so the refusal is for the
    // signature and not the name.
    EXPECT_TRUE(IsRefused(version->verify_metadata_signature(users.crypto, *users.ann, key_index),
                          "vellumcrest_object_version::verify_metadata_signature: invalid signature"));

    // Signing has to follow set_metadata, because the signature is over the encrypted bytes that
    // call produced.
    version->sign_metadata(users.crypto, *users.bob);
    EXPECT_TRUE(IsOk(version->verify_metadata_signature(users.crypto, *users.bob, key_index)));
    EXPECT_EQ(key_index, 0);
    // With bob now named as signer, ann's record is refused by name before a key is tried.
    EXPECT_TRUE(IsRefused(version->verify_metadata_signature(users.crypto, *users.ann, key_index),
                          "vellumcrest_object_version::verify_metadata_signature: invalid username"));
}

// A delta's signature can be checked only together with its parent, and what counts is the
// parent's present state: re-signing the parent breaks the delta's signature though the delta
// itself has not changed.
TEST(ObjectVersionSignatures, ADeltaVersionVerifiesOnlyWithItsParentAsItWasSigned)
{
    VersionUsers users;
    const auto full = users.uploaded(1, nullptr);
    const auto delta = users.uploaded(2, full.get());
    const auto sibling = users.uploaded(3, full.get());
    std::int32_t key_index = -1;
    EXPECT_TRUE(IsOk(delta->verify_datastream_signature(users.crypto, *users.ann, full.get(), key_index)));
    // ann is the signer to check against and bob the user whose keys protect the cached result.
    // Caching it here lets the later cached check start with something remembered.
    EXPECT_TRUE(IsOk(delta->verify_datastream_signature_with_caching(users.crypto, *users.ann, *users.bob,
                                                                     full.get(), key_index)));
    EXPECT_TRUE(delta->is_datastream_verified());
    EXPECT_TRUE(
        IsRefused(delta->verify_datastream_signature(users.crypto, *users.ann, sibling.get(), key_index),
                  "vellumcrest_object_version::verify_datastream_signature: invalid signature"));

    // Once the parent's datastream signature changes, the chain the delta's
    // signature covers is no longer the one it was made over.
    full->sign_datastream(users.crypto, nullptr, *users.bob);
    // The re-signed parent is valid in itself, so the refusals that follow come from the delta
    // covering the parent's former signature.
    EXPECT_TRUE(IsOk(full->verify_datastream_signature(users.crypto, *users.bob, nullptr, key_index)));
    EXPECT_TRUE(IsRefused(delta->verify_datastream_signature(users.crypto, *users.ann, full.get(), key_index),
                          "vellumcrest_object_version::verify_datastream_signature: invalid signature"));
    // Nor does the cached check hold: the digest it remembered has changed.
    EXPECT_TRUE(
        IsRefused(delta->verify_datastream_signature_with_caching(users.crypto, *users.ann, *users.bob,
                                                                  full.get(), key_index),
                  "vellumcrest_object_version::verify_datastream_signature_with_caching: invalid signature"));
    EXPECT_FALSE(delta->is_datastream_verified());
}

// Follows the flags and caches through a version's life: plain checks, caching checks, storing, a
// refusal and a new signature. The flag belongs to the object in memory, while the cached result
// is stored with the signature and is bound to the verifier's key, here bob's.
TEST(ObjectVersionSignatures, CachingChecksSetTheVerifiedFlagsAndThenNeedOnlyTheMac)
{
    VersionUsers users;
    const auto full = users.uploaded(1, nullptr);
    std::int32_t key_index = -1;
    // Plain checks leave the flags alone.
    EXPECT_TRUE(IsOk(full->verify_metadata_signature(users.crypto, *users.ann, key_index)));
    EXPECT_TRUE(IsOk(full->verify_datastream_signature(users.crypto, *users.ann, nullptr, key_index)));
    EXPECT_FALSE(full->is_metadata_verified());
    EXPECT_FALSE(full->is_datastream_verified());

    EXPECT_TRUE(
        IsOk(full->verify_metadata_signature_with_caching(users.crypto, *users.ann, *users.bob, key_index)));
    EXPECT_TRUE(full->is_metadata_verified());
    EXPECT_FALSE(full->is_datastream_verified());
    EXPECT_TRUE(IsOk(full->verify_datastream_signature_with_caching(users.crypto, *users.ann, *users.bob,
                                                                    nullptr, key_index)));
    EXPECT_TRUE(full->is_datastream_verified());
    EXPECT_EQ(key_index, 1);
    EXPECT_EQ(full->get_metadata_signature().cached_key_index, 0); // bob's newest
    EXPECT_EQ(full->get_datastream_signature().cached_key_index, 0);

    // Stored and read again, the flags are gone but the caches prove the
    // signatures: a user named ann with other keys is not consulted.
    const auto stored = received(*full);
    EXPECT_FALSE(stored->is_metadata_verified());
    EXPECT_FALSE(stored->is_datastream_verified());
    // Same name and same number of key sets as ann, so the name and the index pass and the keys
    // alone can fail.
    const auto impostor = make_user_with_keys(users.crypto, "ann", "impostor pass phrase", 2);
    // Shows that these keys do fail a full check, so the success of the caching checks next can
    // come from nothing but the cache.
    EXPECT_TRUE(IsRefused(stored->verify_metadata_signature(users.crypto, *impostor, key_index)));
    EXPECT_TRUE(
        IsOk(stored->verify_metadata_signature_with_caching(users.crypto, *impostor, *users.bob, key_index)));
    EXPECT_TRUE(IsOk(stored->verify_datastream_signature_with_caching(users.crypto, *impostor, *users.bob,
                                                                      nullptr, key_index)));
    EXPECT_TRUE(stored->is_metadata_verified());
    EXPECT_TRUE(stored->is_datastream_verified());

    // A failed check takes the flag back.
    EXPECT_TRUE(IsRefused(
        stored->verify_metadata_signature_with_caching(users.crypto, *users.bob, *users.bob, key_index)));
    // A valid cache does not stand in for the name check: the signature names ann, so bob as
    // signer is refused although his key protects the cache.
    EXPECT_TRUE(IsRefused(stored->verify_datastream_signature_with_caching(users.crypto, *users.bob,
                                                                           *users.bob, nullptr, key_index)));
    EXPECT_FALSE(stored->is_metadata_verified());
    EXPECT_FALSE(stored->is_datastream_verified());

    // A new signature must be checked again.
    EXPECT_TRUE(IsOk(
        stored->verify_metadata_signature_with_caching(users.crypto, *users.ann, *users.bob, key_index)));
    // Both flags are set again first, so that the signing below has something to clear.
    EXPECT_TRUE(IsOk(stored->verify_datastream_signature_with_caching(users.crypto, *users.ann, *users.bob,
                                                                      nullptr, key_index)));
    // Signer and data are the same as before, and the flags still go: a new signature has not been
    // checked, whatever it replaces.
    stored->sign_metadata(users.crypto, *users.ann);
    stored->sign_datastream(users.crypto, nullptr, *users.ann);
    EXPECT_FALSE(stored->is_metadata_verified());
    EXPECT_FALSE(stored->is_datastream_verified());
}

// Runs four checks against three wrong signer records. The refusals come in order of name, key
// index and signature, so each record passes the steps before the one it is meant to fail.
TEST(ObjectVersionSignatures, AFailedCheckIsRefusedWithTheLoggedReason)
{
    VersionUsers users;
    const auto one_key_set = make_user_with_keys(users.crypto, "ann", "one key set");
    const auto other_keys = make_user_with_keys(users.crypto, "ann", "other keys", 2);
    using check =
        std::function<vc::Status(vellumcrest_object_version&, const vellumcrest_user&, std::int32_t&)>;
    const struct
    {
        const char* function;
        check run;
    } operations[] = {
        {"vellumcrest_object_version::verify_metadata_signature",
         [&](auto& v, auto& signer, auto& index) {
             return v.verify_metadata_signature(users.crypto, signer, index);
         }},
        {"vellumcrest_object_version::verify_metadata_signature_with_caching",
         [&](auto& v, auto& signer, auto& index) {
             return v.verify_metadata_signature_with_caching(users.crypto, signer, *users.bob, index);
         }},
        {"vellumcrest_object_version::verify_datastream_signature",
         [&](auto& v, auto& signer, auto& index) {
             return v.verify_datastream_signature(users.crypto, signer, nullptr, index);
         }},
        {"vellumcrest_object_version::verify_datastream_signature_with_caching",
         [&](auto& v, auto& signer, auto& index) {
             return v.verify_datastream_signature_with_caching(users.crypto, signer, *users.bob, nullptr,
                                                               index);
         }},
    };
    const struct
    {
        const char* what;
        const vellumcrest_user& signer;
        const char* reason;
    } signers[] = {
        {"another user", *users.bob, "invalid username"},
        {"a signer without the key index", *one_key_set, "invalid key index"},
        {"other keys at the key index", *other_keys, "invalid signature"},
    };
    const auto signed_version = users.uploaded(1, nullptr);
    for (const auto& operation : operations) {
        for (const auto& signer : signers) {
            SCOPED_TRACE(std::string(operation.function) + ", " + signer.what);
            // Read afresh for each run, so that no flag or cached result carries over from the one
            // before.
            const auto version = received(*signed_version);
            std::int32_t key_index = -1;
            const std::string expected = std::string(operation.function) + ": " + signer.reason;
            LogCapture log;
            EXPECT_TRUE(IsRefused(operation.run(*version, signer.signer, key_index), expected));
            EXPECT_TRUE(log.contains(expected));
            // The signature's own index is reported on refusal too, even when the name did not
            // match.
            EXPECT_EQ(key_index, 1);
            EXPECT_FALSE(version->is_metadata_verified());
            EXPECT_FALSE(version->is_datastream_verified());
        }
    }

    // A verifier without a key set to keep the cache under.
    const auto no_keys = make_user("carl");
    const auto version = received(*signed_version);
    std::int32_t key_index = -1;
    // ann's signature is good here; the refusal is about the verifier, who has no keys to cache
    // the result under, and it uses the same reason text as a signer without the index.
    EXPECT_TRUE(IsRefused(
        version->verify_metadata_signature_with_caching(users.crypto, *users.ann, *no_keys, key_index),
        "vellumcrest_object_version::verify_metadata_signature_with_caching: invalid key index"));
    EXPECT_TRUE(
        IsRefused(version->verify_datastream_signature_with_caching(users.crypto, *users.ann, *no_keys,
                                                                    nullptr, key_index),
                  "vellumcrest_object_version::verify_datastream_signature_with_caching: invalid key index"));
}

} // namespace object_version_signatures_test
