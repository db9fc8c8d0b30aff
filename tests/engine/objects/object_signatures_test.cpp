// The object's own two signatures: over the share list, and over header,
// metadata and unique id. Each names its signer and key set and covers
// exactly its part; the caching checks keep their result in the part's
// verified flag.
#include "signed_object_test_support.h"
#include "support/log_capture.h"
#include "support/status_assertions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace object_signatures_test {

using namespace vc::test;

namespace {

using Bytes = std::vector<std::uint8_t>;
using hash_handle = vellumcrest_digital_signature::hash_handle;

// Copied out as a vector so that buffers can be compared with ==; an empty buffer gives an empty
// vector.
Bytes bytes_of(const ClearBuffer& buffer)
{
    return Bytes(buffer.GetData(), buffer.GetData() + buffer.GetSize());
}

// The expected digest, made by hashing the covered bytes as one contiguous chunk. A digest fed in
// several pieces matches it when the pieces join to the same bytes, so a separator or length added
// between parts would show up as a difference.
Bytes curve_hash(vellumcrest_crypto_manager& crypto, std::int32_t level, const Bytes& covered)
{
    hash_handle hash;
    crypto.initialize_hash(level, hash);
    crypto.hash_chunk(hash, covered.data(), static_cast<std::uint32_t>(covered.size()));
    ClearBuffer digest;
    crypto.finalize_hash(hash, digest);
    return bytes_of(digest);
}

// One of the two signatures, with its operations and what it covers.
struct SignedPart
{
    const char* name;
    // Start of the refusal message. The caching check's name is this with "_with_caching"
    // appended, so the two methods have to keep that naming for the fault test to match.
    const char* verify_function;
    std::function<void(SignedObjects&, vellumcrest_object&, vellumcrest_user&)> sign;
    std::function<vc::Status(SignedObjects&, vellumcrest_object&, const vellumcrest_user&, std::int32_t&)>
        verify;
    std::function<vc::Status(SignedObjects&, vellumcrest_object&, const vellumcrest_user&, std::int32_t&)>
        verify_with_caching;
    std::function<bool(const vellumcrest_object&)> verified;
    // A mutable reference into the object, so that a fault can rewrite a field of the stored
    // signature in place.
    std::function<vellumcrest_digital_signature&(vellumcrest_object&)> signature;
    std::function<void(vellumcrest_object&)> tamper;
};

std::vector<SignedPart> signed_parts()
{
    return {
        {"share list", "vellumcrest_object::verify_share_list_signature",
         [](SignedObjects& s, vellumcrest_object& o, vellumcrest_user& u) { o.sign_share_list(s.crypto, u); },
         [](SignedObjects& s, vellumcrest_object& o, const vellumcrest_user& u, std::int32_t& k) {
             return o.verify_share_list_signature(s.crypto, u, k);
         },
         [](SignedObjects& s, vellumcrest_object& o, const vellumcrest_user& u, std::int32_t& k) {
             return o.verify_share_list_signature_with_caching(s.crypto, u, *s.ann, k);
         },
         [](const vellumcrest_object& o) { return o.is_share_list_signature_verified(); },
         [](vellumcrest_object& o) -> vellumcrest_digital_signature& { return o.share_list_signature(); },
         [](vellumcrest_object& o) { o.share_list().set_share("bob", 1); }},
        {"header", "vellumcrest_object::verify_header_metadata_unique_id_signature",
         [](SignedObjects& s, vellumcrest_object& o, vellumcrest_user& u) {
             o.sign_header_metadata_unique_id(s.crypto, u);
         },
         [](SignedObjects& s, vellumcrest_object& o, const vellumcrest_user& u, std::int32_t& k) {
             return o.verify_header_metadata_unique_id_signature(s.crypto, u, k);
         },
         [](SignedObjects& s, vellumcrest_object& o, const vellumcrest_user& u, std::int32_t& k) {
             return o.verify_header_metadata_unique_id_signature_with_caching(s.crypto, u, *s.ann, k);
         },
         [](const vellumcrest_object& o) { return o.is_header_signature_verified(); },
         [](vellumcrest_object& o) -> vellumcrest_digital_signature& { return o.header_signature(); },
         [](vellumcrest_object& o) { o.encrypted_header().GetData()[3] ^= 0x01; }},
    };
}

} // namespace

// Builds the covered bytes by hand and compares hashes at levels 0 to 2. The layout is the
// encrypted header, the encrypted metadata, one byte for the null flag and then the id's value, so
// a null id without a value adds just the byte 1.
TEST(ObjectSignatures, TheHeaderDigestCoversHeaderMetadataAndUniqueIdInOrder)
{
    SignedObjects s;
    auto object = s.created();
    for (std::int32_t level = 0; level <= 2; ++level) {
        SCOPED_TRACE(level);
        for (const bool null_id : {false, true}) {
            if (null_id)
                object->unique_id().reset();
            else
                object->unique_id().calculate(level, s.crypto, {"some", "text"});
            Bytes covered = bytes_of(object->encrypted_header());
            const Bytes metadata = bytes_of(object->encrypted_metadata());
            covered.insert(covered.end(), metadata.begin(), metadata.end());
            // The flag is hashed as well as the value, so a null id and an empty id that is not
            // null give different digests: the covered bytes end in 1 for the first and in 0 for
            // the second.
            covered.push_back(null_id ? 1 : 0);
            const Bytes value = bytes_of(object->unique_id().get_value());
            covered.insert(covered.end(), value.begin(), value.end());
            ClearBuffer digest;
            object->calculate_header_metadata_unique_id_digest(s.crypto, level, digest);
            EXPECT_EQ(bytes_of(digest), curve_hash(s.crypto, level, covered));
        }
    }
}

// The expected value comes from the share list's own hash method, so this holds the object to
// passing its list through unchanged, with nothing hashed before or after it. The byte layout of
// the list is not pinned here.
TEST(ObjectSignatures, TheShareListDigestIsTheListsOwnHash)
{
    SignedObjects s;
    auto object = s.created();
    for (std::int32_t level = 0; level <= 2; ++level) {
        hash_handle hash;
        s.crypto.initialize_hash(level, hash);
        object->share_list().hash(s.crypto, hash);
        ClearBuffer expected;
        s.crypto.finalize_hash(hash, expected);
        ClearBuffer digest;
        object->calculate_share_list_digest(s.crypto, level, digest);
        EXPECT_EQ(bytes_of(digest), bytes_of(expected)) << level;
    }
}

TEST(ObjectSignatures, ASignatureHoldsForItsSignerWithTheNewestKeySet)
{
    SignedObjects s;
    for (const SignedPart& part : signed_parts()) {
        SCOPED_TRACE(part.name);
        auto object = s.created("ann");
        const vellumcrest_digital_signature& signature = part.signature(*object);
        EXPECT_EQ(signature.signer_user_name, "ann");
        EXPECT_EQ(signature.signer_office_name, kTestOffice);
        EXPECT_EQ(signature.key_index, 1); // ann's newest of two
        // Starts at a value no key set has, so the 1 expected below must have been written by the
        // check.
        std::int32_t key_index = -1;
        EXPECT_TRUE(IsOk(part.verify(s, *object, *s.ann, key_index)));
        EXPECT_EQ(key_index, 1);
        EXPECT_FALSE(part.verified(*object)) << "the plain check keeps no flag";
        EXPECT_TRUE(IsOk(part.verify_with_caching(s, *object, *s.ann, key_index)));
        EXPECT_TRUE(part.verified(*object));
        // A cached check still holds, and signing anew forgets the flag.
        EXPECT_TRUE(IsOk(part.verify_with_caching(s, *object, *s.ann, key_index)));
        // Has to come after a caching check has set the flag, or the EXPECT_FALSE that follows
        // would pass without sign having cleared anything.
        part.sign(s, *object, *s.bob);
        EXPECT_FALSE(part.verified(*object));
        EXPECT_TRUE(IsOk(part.verify(s, *object, *s.bob, key_index)));
        EXPECT_EQ(key_index, 0);
    }
}

// Runs the faults against both signatures and both ways of checking. The reasons follow the order
// of the checks: the signer's name, then the range of the key index, then the signature under that
// key. A fault meant for a later check therefore has to satisfy the earlier ones.
TEST(ObjectSignatures, EachFaultIsRefusedWithItsLoggedReason)
{
    struct Fault
    {
        const char* name;
        std::function<void(SignedObjects&, const SignedPart&, vellumcrest_object&)> apply;
        const char* checked_as; // whose record the check is given
        const char* detail;
    };
    const std::vector<Fault> faults = {
        {"checked against another user", [](SignedObjects&, const SignedPart&, vellumcrest_object&) {}, "bob",
         "invalid username"},
        {"signer name rewritten",
         [](SignedObjects&, const SignedPart& p, vellumcrest_object& o) {
             p.signature(o).signer_user_name = "bob";
             // Left at ann's 1, the index would be beyond bob's key sets and the refusal would say
             // invalid key index before the signature was tried.
             p.signature(o).key_index = 0; // bob's one key set
         },
         "bob", "invalid signature"},
        {"key index beyond the key sets",
         [](SignedObjects&, const SignedPart& p, vellumcrest_object& o) { p.signature(o).key_index = 2; },
         "ann", "invalid key index"},
        {"negative key index",
         [](SignedObjects&, const SignedPart& p, vellumcrest_object& o) { p.signature(o).key_index = -1; },
         "ann", "invalid key index"},
        {"older key index of the signer",
         [](SignedObjects&, const SignedPart& p, vellumcrest_object& o) { p.signature(o).key_index = 0; },
         "ann", "invalid signature"},
        {"covered bytes changed",
         [](SignedObjects&, const SignedPart& p, vellumcrest_object& o) { p.tamper(o); }, "ann",
         "invalid signature"},
        {"signed by someone else under the same name",
         [](SignedObjects& s, const SignedPart& p, vellumcrest_object& o) {
             // Two key sets make this user's newest index 1, the same as ann's, so name and index
             // both pass and the keys alone differ.
             auto impostor = make_user_with_keys(s.crypto, "ann", "impostor's pass phrase", 2);
             p.sign(s, o, *impostor);
         },
         "ann", "invalid signature"},
    };
    SignedObjects s;
    for (const SignedPart& part : signed_parts()) {
        for (const Fault& fault : faults) {
            SCOPED_TRACE(std::string(part.name) + ": " + fault.name);
            for (const bool caching : {false, true}) {
                auto object = s.created("ann");
                // A value no fault sets, so the plain check has to write the index itself to
                // satisfy the comparison below.
                std::int32_t key_index = 99;
                if (caching) { // a refusal clears an earlier success
                    // Run before the fault, so that the flag is set when the refused check starts.
                    ASSERT_TRUE(IsOk(part.verify_with_caching(s, *object, *s.ann, key_index)));
                }
                fault.apply(s, part, *object);
                LogCapture log;
                const vellumcrest_user& author = s.user(fault.checked_as);
                const std::string function =
                    std::string(part.verify_function) + (caching ? "_with_caching" : "");
                const vc::Status status = caching ? part.verify_with_caching(s, *object, author, key_index)
                                                  : part.verify(s, *object, author, key_index);
                EXPECT_TRUE(IsRefused(status, function + ": " + fault.detail));
                // The stored index is reported even on refusal and even when out of range, such as
                // 2 or -1.
                EXPECT_EQ(key_index, part.signature(*object).key_index);
                EXPECT_FALSE(part.verified(*object));
                const auto lines = log.messages();
                // std::find compares whole messages, so the logged line must equal the refusal
                // text exactly.
                EXPECT_NE(std::find(lines.begin(), lines.end(), function + ": " + fault.detail), lines.end());
            }
        }
    }
}

} // namespace object_signatures_test
