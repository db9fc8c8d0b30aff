// Header and metadata of a stored object under its header key, the object
// key kept under the user's local-database key, and the version keys read
// through it. Keys and bytes from outside that do not open are refused;
// nothing here may end the process.
#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/objects/records/vellumcrest_global_values.h"
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "stored_object_test_support.h"
#include "support/fatal_cases.h"
#include "support/key_session.h"
#include "support/status_assertions.h"
#include "support/test_users.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace stored_object_header_test {

using vc::test::IsOk;
using vc::test::IsRefused;
using symmetric_key = vellumcrest_object::symmetric_key;
using object_ptr = std::unique_ptr<vellumcrest_serialized_object>;

namespace {

// The classes the parts are expected to have. The casts in the tests rely on them, since a part of
// another class is refused and not returned.
constexpr std::uint32_t kHeaderClass = vellumcrest_global_values::kClassTag;
constexpr std::uint32_t kMetadataClass = vellumcrest_user_activity::kClassTag;

// A user with two key sets and an object whose key is kept under the user's
// older local-database key.
struct KeyedObject
{
    // The members are initialized in the order they are declared, and each needs earlier ones:
    // crypto refers into the session, ann's keys are made with crypto, and the object key needs
    // both ann and the object. Keep this order.
    vc::test::KeySession session;
    vellumcrest_crypto_manager& crypto = session.crypto;
    // With two key sets, index 1 is a valid index whose key does not open the object key, while
    // index 2 is out of range. The tests tell these two refusals apart.
    std::unique_ptr<vellumcrest_user> ann = vc::test::make_user_with_keys(crypto, "ann", "ann's phrase", 2);
    vellumcrest_object object;
    // Stores the key in the object, wrapped under ann's key set 0, and returns the plain key,
    // which the tests use to read without going through ann.
    symmetric_key object_key = vc::test::give_local_object_key(crypto, *ann, object, 0);

    // Header and metadata go in together, in one call that also makes a new header key. What an
    // earlier call stored is replaced.
    void set_header(const std::string& user_name, const std::string& status)
    {
        vellumcrest_global_values header;
        header.set_username(user_name);
        vellumcrest_user_activity metadata;
        metadata.status_text = status;
        object.set_header_metadata(crypto, object_key, &header, &metadata);
    }
};

// Reads from the given object and not from k.object, so a damaged clone can be read with the
// session of k. Only the wish for metadata and the header class vary; the null at the end means
// the size is not asked for.
vc::Status read_parts(KeyedObject& k, const vellumcrest_object& object, const symmetric_key& key,
                      bool want_metadata, std::uint32_t header_class, object_ptr& header,
                      object_ptr& metadata)
{
    return object.get_header_and_metadata(k.crypto, key, true, want_metadata,
                                          &vellumcrest_engine_serializer::object_builder, header_class,
                                          kMetadataClass, header, metadata, nullptr);
}

// Changes a single bit and keeps the length, so a refusal is due to the content and not the size.
// The buffer must not be empty.
void flip_first_byte(ClearBuffer& buffer)
{
    buffer[0] ^= 0x01;
}

} // namespace

TEST(StoredObjectHeader, HeaderAndMetadataReadBackUnderTheObjectKeyWithAFreshHeaderKeyPerChange)
{
    KeyedObject k;
    k.set_header("first", "first status");
    // This must be a copy. header_key() gives access to the object's own buffer, which the next
    // set_header overwrites, and a reference would then be compared with itself.
    const ClearBuffer first_header_key = k.object.header_key();
    k.set_header("second", "second status");
    EXPECT_NE(k.object.header_key(), first_header_key);

    object_ptr header;
    object_ptr metadata;
    std::uint32_t size = 0;
    // An assertion that stops the test, because the parts are dereferenced further down.
    ASSERT_TRUE(IsOk(k.object.get_header_and_metadata(
        k.crypto, k.object_key, true, true, &vellumcrest_engine_serializer::object_builder, kHeaderClass,
        kMetadataClass, header, metadata, &size)));
    ASSERT_NE(header, nullptr);
    ASSERT_NE(metadata, nullptr);
    EXPECT_EQ(static_cast<vellumcrest_global_values&>(*header).get_username(), "second");
    EXPECT_EQ(static_cast<vellumcrest_user_activity&>(*metadata).status_text, "second status");
    // The size counts the encrypted bytes of both parts, not the length of the readable content.
    EXPECT_EQ(size, k.object.encrypted_header().GetSize() + k.object.encrypted_metadata().GetSize());

    // The same header by the other way in: get_header takes the user, opens the local object key
    // with that user's key, and then reads as above.
    ASSERT_TRUE(IsOk(k.object.get_header(k.crypto, *k.ann, &vellumcrest_engine_serializer::object_builder,
                                         kHeaderClass, header)));
    EXPECT_EQ(static_cast<vellumcrest_global_values&>(*header).get_username(), "second");
}

// Each key opens the next: the object key opens the header key, and the header key opens the
// header and the metadata. The reason names the step that failed, and neither part is handed out,
// even if the header had already opened when the metadata failed.
TEST(StoredObjectHeader, KeysAndBytesThatDoNotOpenOrReadAreRefusedWithBothPartsNull)
{
    KeyedObject k;
    k.set_header("ann", "status");
    // A proper key that is not the object's, so the refusal comes from the header key not opening
    // and not from a malformed key.
    symmetric_key other_key;
    k.crypto.make_symmetric_key(k.object_key, other_key);
    const std::string function = "vellumcrest_object::get_header_and_metadata: ";
    struct Case
    {
        const char* what;
        std::function<void(vellumcrest_object&)> damage;
        const symmetric_key* key;
        bool want_metadata;
        std::uint32_t header_class;
        std::string reason; // empty: read
    };
    // A wrong object key and a damaged header key give the same reason, as both end in a header
    // key that does not open. Damaged metadata does no harm when only the header is wanted,
    // because it is then not opened. In the last case the header decrypts well but is not of the
    // class asked for.
    const Case cases[] = {
        {"sound", [](vellumcrest_object&) {}, &k.object_key, true, kHeaderClass, ""},
        {"wrong object key", [](vellumcrest_object&) {}, &other_key, true, kHeaderClass,
         function + "invalid header key"},
        {"flipped header key byte", [](vellumcrest_object& o) { flip_first_byte(o.header_key()); },
         &k.object_key, true, kHeaderClass, function + "invalid header key"},
        {"flipped header byte", [](vellumcrest_object& o) { flip_first_byte(o.encrypted_header()); },
         &k.object_key, true, kHeaderClass, function + "header does not open"},
        {"flipped metadata byte", [](vellumcrest_object& o) { flip_first_byte(o.encrypted_metadata()); },
         &k.object_key, true, kHeaderClass, function + "metadata does not open"},
        {"flipped metadata byte, header alone wanted",
         [](vellumcrest_object& o) { flip_first_byte(o.encrypted_metadata()); }, &k.object_key, false,
         kHeaderClass, ""},
        {"header of another class", [](vellumcrest_object&) {}, &k.object_key, true, kMetadataClass,
         function + "header does not read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The clone keeps the wrapped keys of the original, so k.object_key still opens it, and
        // the damage stays out of the next case.
        const auto object = k.object.clone();
        c.damage(*object);
        object_ptr header;
        // Starts out filled, so that finding it null afterwards proves the call cleared it, both
        // on a refusal and when metadata was not wanted.
        object_ptr metadata = std::make_unique<vellumcrest_user_activity>();
        const vc::Status status =
            read_parts(k, *object, *c.key, c.want_metadata, c.header_class, header, metadata);
        if (c.reason.empty()) {
            EXPECT_TRUE(IsOk(status));
            EXPECT_NE(header, nullptr);
            EXPECT_EQ(metadata != nullptr, c.want_metadata);
        } else {
            EXPECT_TRUE(IsRefused(status, c.reason));
            EXPECT_EQ(header, nullptr);
            EXPECT_EQ(metadata, nullptr);
        }
    }
}

// Each case is tried twice, once through get_header and once with a memo that already holds a key,
// and both must give the same answer.
TEST(StoredObjectHeader, TheLocalObjectKeyOpensOnlyWithTheUsersKeyOfItsIndex)
{
    KeyedObject k;
    k.set_header("ann", "status");
    // Bob's single key set makes index 0 valid for him too, so he is refused because his key does
    // not open the bytes, not because of the index.
    auto bob = vc::test::make_user_with_keys(k.crypto, "bob", "bob's phrase");
    const std::string function = "vellumcrest_object::unwrap_local_object_key: ";
    struct Case
    {
        const char* what;
        std::function<void(vellumcrest_object&)> damage;
        vellumcrest_user* user;
        std::string reason;
    };
    // Ann has the indexes 0 and 1, and the key is wrapped under 0. Index 1 therefore finds a key
    // that does not open it, while 2 and -1 find no key at all and get a different reason.
    const Case cases[] = {
        {"sound", [](vellumcrest_object&) {}, k.ann.get(), ""},
        {"another user", [](vellumcrest_object&) {}, bob.get(), function + "invalid local object key"},
        {"the user's other key set", [](vellumcrest_object& o) { o.set_local_key_index(1); }, k.ann.get(),
         function + "invalid local object key"},
        {"key index beyond the key sets", [](vellumcrest_object& o) { o.set_local_key_index(2); },
         k.ann.get(), function + "invalid key index"},
        {"key index -1", [](vellumcrest_object& o) { o.set_local_key_index(-1); }, k.ann.get(),
         function + "invalid key index"},
        {"no local object key", [](vellumcrest_object& o) { o.local_object_key().Empty(); }, k.ann.get(),
         function + "no local object key"},
        {"flipped byte", [](vellumcrest_object& o) { flip_first_byte(o.local_object_key()); }, k.ann.get(),
         function + "invalid local object key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto object = k.object.clone();
        c.damage(*object);
        object_ptr header;
        // The reasons carry the name of unwrap_local_object_key although get_header is called,
        // since get_header passes that refusal on.
        const vc::Status status = object->get_header(
            k.crypto, *c.user, &vellumcrest_engine_serializer::object_builder, kHeaderClass, header);
        if (c.reason.empty()) {
            EXPECT_TRUE(IsOk(status));
            EXPECT_NE(header, nullptr);
        } else {
            EXPECT_TRUE(IsRefused(status, c.reason));
            EXPECT_EQ(header, nullptr);
        }

        // A memo that kept ann's key of the sound object answers the same:
        // it gives its key only for the same wrapped bytes, user and index.
        vellumcrest_object_key_memo memo;
        symmetric_key kept;
        // Fills the memo from the undamaged object, not from the clone. If the memo then matched
        // on less than wrapped bytes, user and index, it would hand ann's key to a damaged case
        // and the refusal expected below would not come.
        ASSERT_TRUE(IsOk(k.object.unwrap_local_object_key(k.crypto, *k.ann, kept, &memo)));
        symmetric_key key;
        const vc::Status through_memo = object->unwrap_local_object_key(k.crypto, *c.user, key, &memo);
        if (c.reason.empty()) {
            ASSERT_TRUE(IsOk(through_memo));
            EXPECT_NE(memo.find(k.crypto, "ann", 0, object->local_object_key()), nullptr);
            // Same user and same bytes, but another index: the memo must not answer.
            EXPECT_EQ(memo.find(k.crypto, "ann", 1, object->local_object_key()), nullptr);
            object_ptr metadata;
            // Shows that the key which came through the memo really opens the header, and is not
            // just any key returned with success.
            EXPECT_TRUE(IsOk(read_parts(k, *object, key, false, kHeaderClass, header, metadata)));
        } else {
            EXPECT_TRUE(IsRefused(through_memo, c.reason));
        }
        // The entry for the undamaged object was there until now, so finding nothing afterwards is
        // the work of clear().
        memo.clear();
        EXPECT_EQ(memo.find(k.crypto, "ann", 0, k.object.local_object_key()), nullptr);
    }
}

namespace {

// Versions 1 (complete) and 2 (being uploaded), each with a datastream key.
void add_keyed_versions(KeyedObject& k)
{
    // Version 2 is the newest and not complete, which is what get_version_upload_info asks for.
    // Version 1 is complete and serves the calls that read a finished datastream.
    vc::test::add_versions(k.object, {{.id = 1, .offset = 0, .size = 100, .synchronized = 100},
                                      {.id = 2, .parent = 1, .offset = 100, .size = 30, .complete = false}});
    for (const auto& version : k.object.versions()) {
        // Each version gets a key and an IV of its own, so a call that returned those of the wrong
        // version would be noticed.
        version->generate_datastream_key(k.crypto, k.object_key);
        ClearBuffer iv;
        k.crypto.make_iv(iv);
        version->set_datastream_iv(iv);
    }
    k.object.versions()[0]->set_datastream_check_a(ClearBuffer("check a"));
}

// The key the version holds and the given key must be the same key: what one
// encrypts, the other decrypts.
bool same_key(KeyedObject& k, const vellumcrest_object_version& version, const symmetric_key& key)
{
    // The keys are compared by use, not by their bytes. A held key that does not open under the
    // object key counts as a mismatch.
    symmetric_key held;
    if (!version.get_datastream_key(k.crypto, k.object_key, held))
        return false;
    ClearBuffer package;
    k.crypto.encrypt_buffer_with_symmetric_key(ClearBuffer("content"), key, package);
    ClearBuffer opened;
    // Both conditions are needed: the decryption must succeed and must also give back the same
    // content.
    return k.crypto.decrypt_buffer_with_symmetric_key(package, held, opened) &&
           opened == ClearBuffer("content");
}

// Makes one call with a chosen version and state for the fatal cases. The outputs are thrown away,
// because the call is expected to end the process.
void upload_info_of(std::uint32_t version_id, bool newest_complete)
{
    KeyedObject k;
    add_keyed_versions(k);
    // The newest version is number 2. With true no version is left being uploaded; with false the
    // object stays as add_keyed_versions made it.
    k.object.versions().back()->set_complete(newest_complete);
    std::uint32_t parent = 0;
    symmetric_key key;
    ClearBuffer iv;
    std::int64_t size = 0;
    (void)k.object.get_version_upload_info(k.crypto, *k.ann, version_id, parent, key, iv, size);
}

} // namespace

// Both calls take the user and not the object key, so they must first open the local object key
// before they can open a version's own key.
TEST(StoredObjectHeader, UploadInfoAndDatastreamKeysComeThroughTheLocalObjectKey)
{
    KeyedObject k;
    add_keyed_versions(k);
    std::uint32_t parent = 0;
    symmetric_key key;
    ClearBuffer iv;
    std::int64_t size = 0;
    ASSERT_TRUE(IsOk(k.object.get_version_upload_info(k.crypto, *k.ann, 2, parent, key, iv, size)));
    EXPECT_EQ(parent, 1u);
    EXPECT_EQ(size, 30);
    EXPECT_EQ(iv, k.object.versions()[1]->get_datastream_iv());
    EXPECT_TRUE(same_key(k, *k.object.versions()[1], key));

    ClearBuffer check_a;
    // The key and IV variables still hold the values of version 2, so the checks below also show
    // that the call replaced them.
    ASSERT_TRUE(IsOk(k.object.get_version_datastream_key(k.crypto, *k.ann, 1, check_a, key, iv)));
    EXPECT_EQ(check_a, ClearBuffer("check a"));
    EXPECT_EQ(iv, k.object.versions()[0]->get_datastream_iv());
    EXPECT_TRUE(same_key(k, *k.object.versions()[0], key));

    // Index 1 exists but its key does not open the object key. Neither call may then give out a
    // version key, although the versions themselves are undamaged.
    k.object.set_local_key_index(1);
    EXPECT_TRUE(IsRefused(k.object.get_version_datastream_key(k.crypto, *k.ann, 1, check_a, key, iv),
                          "vellumcrest_object::unwrap_local_object_key: invalid local object key"));
    EXPECT_TRUE(IsRefused(k.object.get_version_upload_info(k.crypto, *k.ann, 2, parent, key, iv, size)));
}

// Bytes that do not open are refused with a status, but a call that breaks the method's own
// conditions is a programming error and ends the process. GoogleTest runs suites whose name ends
// in DeathTest before the others.
TEST(StoredObjectHeaderDeathTest, MisusedHeaderAndVersionKeyCallsAreFatal)
{
    // Upload info needs a version that exists, is the newest and is not complete; each of three
    // cases breaks one of these. Every case builds its own objects, so none depends on what
    // another did.
    static const vc::test::FatalCase kCases[] = {
        {"header without metadata",
         [] {
             KeyedObject k;
             vellumcrest_global_values header;
             k.object.set_header_metadata(k.crypto, k.object_key, &header, nullptr);
         },
         "vellumcrest_object::set_header_metadata"},
        {"upload info of an absent version", [] { upload_info_of(3, false); },
         "vellumcrest_object::get_version_upload_info"},
        {"upload info of a version that is not the newest", [] { upload_info_of(1, false); },
         "vellumcrest_object::get_version_upload_info"},
        {"upload info of a complete version", [] { upload_info_of(2, true); },
         "vellumcrest_object::get_version_upload_info"},
        {"datastream key of an absent version",
         [] {
             // This object has no versions, so id 1 is absent.
             KeyedObject k;
             ClearBuffer check_a;
             symmetric_key key;
             ClearBuffer iv;
             (void)k.object.get_version_datastream_key(k.crypto, *k.ann, 1, check_a, key, iv);
         },
         "vellumcrest_object::get_version_datastream_key"},
    };
    vc::test::expect_fatal_cases(kCases);
}

} // namespace stored_object_header_test
