// Versions and cached reconstructed versions: their stored form, the
// encrypted metadata and keys under the object key, the synchronized size and
// the partial copies that changes are built and merged with.
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "engine/objects/versions/vellumcrest_cached_reconstructed_version.h"
#include "support/fatal_cases.h"
#include "support/log_capture.h"
#include "support/status_assertions.h"
#include "version_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace vc::test;

namespace {

using symmetric_key = vellumcrest_object_version::symmetric_key;

// The stored form of a buffer that holds nothing. The layouts below repeat it for each empty key,
// check value, IV or package, so a change in how buffers are written shows up in the expected
// records at once.
const Bytes kEmptyBuffer = {0x59, 0x02, 0x00, 0x00};
// Integers are written seven bits to a byte, low bits first, with the high bit saying that another
// byte follows. For -1 in 32 bits, four bytes of 0xFF carry 28 one bits and 0x0F carries the last
// four, so the value takes five bytes.
const Bytes kMinusOne32 = {0xFF, 0xFF, 0xFF, 0xFF, 0x0F};
// The same form for 64 bits: nine bytes of 0xFF carry 63 one bits and the closing 0x01 the last
// one, ten bytes together. A field that changed between 32 and 64 bits would therefore alter the
// length of the record.
const Bytes kMinusOne64 = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01};
// Times take eight bytes even when they are zero, whereas an integer zero takes a single byte.
const Bytes kZero64(8, 0x00);
// An unset signature takes 34 bytes: 7 + 5 + 1 + 8 + 4 + 5 + 4. The 32-bit -1 and the empty buffer
// both occur twice, so keep the order of the parts in step with how the signature class writes
// itself.
const Bytes kEmptySignature = concat({{0x1A, 0x02, 0x00, 0x01, 0x00, 0x01, 0x00},
                                      kMinusOne32,
                                      {0x00},
                                      kZero64,
                                      kEmptyBuffer,
                                      kMinusOne32,
                                      kEmptyBuffer});

// The bytes a package made with the key holds, opened with the other key.
bool same_key(vellumcrest_crypto_manager& crypto, const symmetric_key& a, const symmetric_key& b)
{
    // Keys are compared by what they do: a fixed text is packaged under a and opened under b. No
    // raw key bytes are needed, and the comparison works just as well for a key that was wrapped
    // and unwrapped in between.
    ClearBuffer package;
    crypto.encrypt_buffer_with_symmetric_key(ClearBuffer("content"), a, package);
    ClearBuffer opened;
    // The status tells whether the package opened at all. The text is compared only after that
    // succeeded, so an output left over from a refused opening can't count as a match.
    return crypto.decrypt_buffer_with_symmetric_key(package, b, opened).is_ok() &&
           opened == ClearBuffer("content");
}

// The version as it would arrive with one of its buffers' bytes replaced.
std::unique_ptr<vellumcrest_object_version> with_buffer_replaced(const vellumcrest_object_version& version,
                                                                 const ClearBuffer& old_value,
                                                                 const ClearBuffer& new_value)
{
    // The inputs are const, but writing an object goes through bufferize, which serves reading as
    // well and so is not const. The three local copies give it something it may touch.
    vellumcrest_object_version copy(version);
    ClearBuffer old_copy(old_value);
    ClearBuffer new_copy(new_value);
    Bytes bytes = object_bytes(copy);
    const Bytes old_field = object_bytes(old_copy);
    // The search looks for the whole stored field, not just its content, so the field's own
    // framing is exchanged together with its bytes. The old value must occur in the version, and
    // the first match is the one replaced, so it has to be distinctive.
    const auto at = std::search(bytes.begin(), bytes.end(), old_field.begin(), old_field.end());
    EXPECT_NE(at, bytes.end());
    const Bytes new_field = object_bytes(new_copy);
    // erase returns the place where the old field began and insert puts the new one there. The two
    // may differ in length, because the new field brings its own framing along.
    bytes.insert(bytes.erase(at, at + static_cast<std::ptrdiff_t>(old_field.size())), new_field.begin(),
                 new_field.end());
    std::unique_ptr<vellumcrest_object_version> read;
    // An EXPECT, because googletest's fatal ASSERT macros work only in functions that return void.
    // Callers dereference the result, so the changed bytes must still read as a version; only what
    // the buffer holds may be wrong.
    EXPECT_TRUE(IsOk(read_object_bytes(bytes, read)));
    return read;
}

// Turns raw bytes into a string so that the copy test can compare buffers, numbers and signatures
// through one type. The length is passed explicitly, which keeps zero bytes inside keys and
// packages from ending the text early.
std::string to_text(const ClearBuffer& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.GetData()), buffer.GetSize());
}

// Compares a signature by its whole stored form, so that signer names, key index, time and
// signature bytes all count without being listed one by one.
std::string signature_text(const vellumcrest_digital_signature& signature)
{
    vellumcrest_digital_signature copy(signature);
    const Bytes bytes = object_bytes(copy);
    return std::string(bytes.begin(), bytes.end());
}

std::unique_ptr<vellumcrest_object_version> round_trip_version(const vellumcrest_object_version& version)
{
    vellumcrest_object_version copy(version);
    std::unique_ptr<vellumcrest_object_version> read;
    EXPECT_TRUE(IsOk(read_object_bytes(object_bytes(copy), read)));
    return read;
}

// Reads the bytes of one envelope back as an object of the tag and writes it again.
Bytes rewritten(const Bytes& envelope_bytes, std::uint32_t tag)
{
    // The tag tells the builder which class the caller expects. If reading fails, the result is
    // empty bytes, so the caller's comparison fails with a message instead of following a null
    // pointer.
    std::unique_ptr<vellumcrest_serialized_object> read;
    EXPECT_TRUE(IsOk(try_serialize_object_from_array(
        static_cast<std::uint32_t>(envelope_bytes.size()), envelope_bytes.data(),
        &vellumcrest_engine_serializer::object_builder, tag, read)));
    return read ? serialize_to_bytes(*read) : Bytes{};
}

} // namespace

TEST(ObjectVersion, NewObjectsHaveNoPositionNoSizeAndNoKeys)
{
    vellumcrest_object_version version;
    // The expected record is written out by hand rather than produced by the serializer, so a
    // changed default, field order or class version is noticed. The parts add up to 127 bytes: 2 +
    // 3 + 24 + 20 + 1 + 8 + 1 + 68. Offset and size start at -1 but the synchronized size at 0.
    EXPECT_EQ(object_bytes(version), concat({{0x0D, 0x02},       // class tag 13, version 2
                                             {0x00, 0x00, 0x00}, // metadata type, version id, parent id
                                             kEmptyBuffer,       // encrypted metadata
                                             kEmptyBuffer,       // metadata key
                                             kEmptyBuffer,       // check A
                                             kEmptyBuffer,       // check B
                                             kEmptyBuffer,       // datastream key
                                             kEmptyBuffer,       // IV
                                             kMinusOne64,        // datastream offset
                                             kMinusOne64,        // datastream size
                                             {0x00},             // synchronized size
                                             kZero64,            // create time 0.0
                                             {0x00},             // not complete
                                             kEmptySignature,    // metadata signature
                                             kEmptySignature})); // datastream signature
    // The layout above has no place for the two verified flags. They exist in memory only and
    // start out false.
    EXPECT_FALSE(version.is_metadata_verified());
    EXPECT_FALSE(version.is_datastream_verified());

    vellumcrest_cached_reconstructed_version cached;
    EXPECT_EQ(object_bytes(cached), concat({{0x0E, 0x02}, // class tag 14, version 2
                                            {0x00, 0x00}, // object id, version id
                                            kEmptyBuffer, // closing value
                                            kEmptyBuffer, // datastream key
                                            kMinusOne32,  // key index
                                            kEmptyBuffer, // IV
                                            kMinusOne64,  // stored size
                                            {0x00}}));    // not complete
    // The record number and the reference count are not part of the stored bytes either, so they
    // are asked for separately.
    EXPECT_FALSE(cached.is_stored());
    EXPECT_EQ(cached.get_reference_count(), 0);
}

TEST(ObjectVersion, BothClassesReadBackThroughTheObjectBuilderToTheSameBytes)
{
    VersionUsers users;
    // The versions form a chain: 1 has no parent, 2 is given version 1 and 3 is given version 2.
    // That covers a full version, a delta and a delta that is not complete yet.
    const auto full = users.uploaded(1, nullptr);
    const auto delta = users.uploaded(2, full.get());
    const auto uploading = users.uploaded(3, delta.get(), 300, false);
    vellumcrest_cached_reconstructed_version cached;
    // Each byte of this id is different, so a lost or swapped byte changes the output. The lines
    // below likewise move the remaining stored fields of the cached record away from their
    // defaults, since a field that was skipped while still at its default would go unnoticed.
    cached.object_id = 0x0102030405060708u;
    cached.version_id = 9;
    symmetric_key cache_key;
    cached.generate_datastream_key(users.crypto, *users.ann, cache_key);
    cached.iv = ClearBuffer(16, "sixteen IV bytes");
    cached.stored_size = 4096;
    cached.complete = true;
    cached.set_buffer(ClearBuffer("closing"));

    const struct
    {
        const char* what;
        vellumcrest_serialized_object& object;
    } cases[] = {
        {"full version", *full},
        {"delta version", *delta},
        {"version still uploading", *uploading},
        {"cached reconstructed version", cached},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes written = serialize_to_bytes(c.object);
        // Writing, reading through the builder and writing again must give identical bytes. A
        // field that is written but not read back would return with its default and show up here.
        EXPECT_EQ(rewritten(written, c.object.get_class_tag()), written);
    }

    // The cached version's clone is a new record with the same fields.
    cached.set_record_number(12);
    // The record number and the count are given values that differ from those of a new record. If
    // clone() carried them over, the two checks after it would see 12 and 1 instead of an unstored
    // record with a count of 0.
    cached.increment_reference_count();
    const auto clone = cached.clone();
    EXPECT_EQ(serialize_to_bytes(*clone), serialize_to_bytes(cached));
    EXPECT_FALSE(clone->is_stored());
    EXPECT_EQ(clone->get_reference_count(), 0);
    // Balances the increment above before the cached version goes out of scope.
    cached.decrement_reference_count();
}

TEST(ObjectVersion, MetadataReadsBackUnderTheObjectKeyOnly)
{
    VersionUsers users;
    const auto version = users.uploaded(1, nullptr);
    const auto metadata = users.metadata_of(*version, users.object_key);
    ASSERT_NE(metadata, nullptr);
    EXPECT_EQ(static_cast<const vellumcrest_user_activity&>(*metadata).status_text, "version 1");

    // Other clients encrypt the metadata: whatever does not open or read
    // leaves the reader without metadata and with a log line.
    ClearBuffer damaged = version->get_encrypted_metadata();
    // One flipped bit in the last byte is enough to keep the package from opening. The length
    // stays the same, so the version itself still reads and the failure appears only when the
    // metadata is asked for.
    damaged[damaged.GetSize() - 1] ^= 0x01;
    const auto damaged_package = with_buffer_replaced(*version, version->get_encrypted_metadata(), damaged);
    ClearBuffer damaged_key_bytes = version->get_metadata_key();
    damaged_key_bytes[0] ^= 0x01;
    const auto damaged_key = with_buffer_replaced(*version, version->get_metadata_key(), damaged_key_bytes);
    // Bytes that open under the object key but hold no serialized object.
    ClearBuffer no_object_key;
    ClearBuffer no_object;
    // The call makes both a wrapped key and a package that belong together. The version must
    // receive both: with its old metadata key the new package would fail at opening, and the case
    // would test the wrong step.
    users.crypto.indirect_encrypt_buffer_with_symmetric_key(users.object_key, ClearBuffer("no envelope"),
                                                            no_object_key, no_object);
    const auto not_an_object =
        with_buffer_replaced(*with_buffer_replaced(*version, version->get_encrypted_metadata(), no_object),
                             version->get_metadata_key(), no_object_key);
    // A valid key that never wrapped anything in this version, as opposed to the damaged wrapped
    // key above. Both lead to the same log line, because neither yields the key for the metadata.
    const symmetric_key other_key = users.new_object_key();

    // The cases split by how far the reader gets. With a wrong or damaged key, or a damaged
    // package, nothing opens. In the last two the package opens, but its content is not an object
    // of the requested tag, and the log says "does not read" instead.
    const struct
    {
        const char* what;
        const vellumcrest_object_version& version;
        const symmetric_key& object_key;
        std::uint32_t tag;
        const char* logged;
    } cases[] = {
        {"another object key", *version, other_key, vellumcrest_user_activity::kClassTag,
         "vellumcrest_object_version::get_metadata: metadata does not open"},
        {"a key that does not unwrap", *damaged_key, users.object_key, vellumcrest_user_activity::kClassTag,
         "vellumcrest_object_version::get_metadata: metadata does not open"},
        {"a package that does not open", *damaged_package, users.object_key,
         vellumcrest_user_activity::kClassTag,
         "vellumcrest_object_version::get_metadata: metadata does not open"},
        {"metadata of another class", *version, users.object_key, vellumcrest_user::kClassTag,
         "vellumcrest_object_version::get_metadata: metadata does not read"},
        {"bytes that are no object", *not_an_object, users.object_key, vellumcrest_user_activity::kClassTag,
         "vellumcrest_object_version::get_metadata: metadata does not read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each case, so that a line logged by an earlier case can't satisfy a
        // later one. Several cases expect the same text.
        LogCapture log;
        EXPECT_EQ(users.metadata_of(c.version, c.object_key, c.tag), nullptr);
        EXPECT_TRUE(log.contains(c.logged));
    }
}

TEST(ObjectVersion, TheDatastreamKeyOpensUnderTheObjectKeyOnly)
{
    VersionUsers users;
    const auto version = users.uploaded(1, nullptr);
    symmetric_key first;
    symmetric_key second;
    // The key is unwrapped twice because reading it must not use it up or make a new one: both
    // results have to open each other's packages. The check against the object key shows that the
    // datastream has a key of its own.
    ASSERT_TRUE(IsOk(version->get_datastream_key(users.crypto, users.object_key, first)));
    ASSERT_TRUE(IsOk(version->get_datastream_key(users.crypto, users.object_key, second)));
    EXPECT_TRUE(same_key(users.crypto, first, second));
    EXPECT_FALSE(same_key(users.crypto, first, users.object_key));

    symmetric_key refused;
    EXPECT_TRUE(IsRefused(version->get_datastream_key(users.crypto, users.new_object_key(), refused)));
    // A refusal leaves the output key unset, so a caller that overlooked the status would not hold
    // a usable but wrong key.
    EXPECT_FALSE(refused.is_set());
}

TEST(ObjectVersion, RewrappedKeysOpenUnderTheNewObjectKeyAndKeepTheirValues)
{
    VersionUsers users;
    const auto version = users.uploaded(1, nullptr);
    symmetric_key datastream_key;
    ASSERT_TRUE(IsOk(version->get_datastream_key(users.crypto, users.object_key, datastream_key)));

    // A key that does not open the version changes nothing.
    const Bytes before = object_bytes(*version);
    const symmetric_key unrelated = users.new_object_key();
    const symmetric_key new_key = users.new_object_key();
    // Two wrapped keys have to move together. If the call changed one before finding that the old
    // key doesn't fit, the version would need two different object keys from then on, so the
    // stored bytes must be untouched after a refusal.
    EXPECT_TRUE(IsRefused(version->rewrap_keys(users.crypto, unrelated, new_key)));
    EXPECT_EQ(object_bytes(*version), before);

    ASSERT_TRUE(IsOk(version->rewrap_keys(users.crypto, users.object_key, new_key)));
    const auto metadata = users.metadata_of(*version, new_key);
    ASSERT_NE(metadata, nullptr);
    EXPECT_EQ(static_cast<const vellumcrest_user_activity&>(*metadata).status_text, "version 1");
    // The old object key no longer opens the metadata, so the wrapped key was replaced rather than
    // added to. Whoever holds only the old key is shut out of this version.
    EXPECT_EQ(users.metadata_of(*version, users.object_key), nullptr);
    symmetric_key rewrapped;
    ASSERT_TRUE(IsOk(version->get_datastream_key(users.crypto, new_key, rewrapped)));
    EXPECT_TRUE(same_key(users.crypto, rewrapped, datastream_key));
    // The encrypted metadata itself stays, and so does its signature.
    std::int32_t key_index = -1;
    // The check passes without signing again although the wrapped metadata key has changed. That
    // works only as long as the wrapped key stays out of what the metadata signature covers;
    // adding it there would force a new signature on each change of object key.
    EXPECT_TRUE(IsOk(version->verify_metadata_signature(users.crypto, *users.ann, key_index)));
}

TEST(ObjectVersion, TheSynchronizedSizeMayReachTheDatastreamSize)
{
    vellumcrest_object_version version;
    // The size must be set before the synchronized size. A new version has size -1, so even a
    // synchronized size of 0 would be too large.
    version.set_datastream_size(500);
    // The upper limit is inclusive: with 500 bytes, 0, 499 and 500 are accepted. The death test at
    // the end of the file shows that 501 ends the process.
    for (const std::int64_t size : {std::int64_t{0}, std::int64_t{499}, std::int64_t{500}}) {
        version.set_synchronized_datastream_size(size);
        EXPECT_EQ(version.get_synchronized_datastream_size(), size);
    }
}

TEST(ObjectVersion, AnUploadStateThatCutsTheVersionBackCutsTheBytesCountedLocally)
{
    vellumcrest_object_version cut;
    cut.set_datastream_size(120);
    vellumcrest_object_version target;
    target.set_datastream_size(300);
    target.set_synchronized_datastream_size(250);
    // The flag false means that the source's own synchronized size is not taken. The target keeps
    // its 250 but receives the size 120, and since the synchronized size may not exceed the size,
    // it is cut to 120. Had the source's value been copied, the result would be 0.
    cut.copy_upload_state(target, false);
    EXPECT_EQ(target.get_datastream_size(), 120);
    EXPECT_EQ(target.get_synchronized_datastream_size(), 120);
}

TEST(ObjectVersion, CopiesTakeTheirFieldsAndNeverAVerifiedFlag)
{
    VersionUsers users;
    const auto parent = users.uploaded(1, nullptr);
    // Versions whose two signatures bob has checked (and cached).
    const auto verified = [&](std::uint32_t id, const vellumcrest_object_version* parent_version,
                              std::int64_t size, bool complete) {
        auto version = users.uploaded(id, parent_version, size, complete);
        std::int32_t key_index = -1;
        // The caching form is used because a successful check leaves the verified flag set in the
        // version. The copy cases below need flags that are really set, or they couldn't tell a
        // kept flag from one that was never there.
        EXPECT_TRUE(IsOk(version->verify_metadata_signature_with_caching(users.crypto, *users.ann, *users.bob,
                                                                         key_index)));
        // For a version still uploading only the metadata signature is checked, so nothing here
        // sets its datastream flag.
        if (complete) {
            EXPECT_TRUE(IsOk(version->verify_datastream_signature_with_caching(
                users.crypto, *users.ann, *users.bob, parent_version, key_index)));
        }
        return version;
    };
    // Sources differ from the target (a full version) in every field; the
    // fields set here are not signed.
    const auto complete_source = verified(5, parent.get(), 800, true);
    complete_source->set_synchronized_datastream_size(300);
    complete_source->set_metadata_type(8);
    complete_source->set_datastream_offset(5000);
    const auto uploading_source = verified(6, parent.get(), 200, false);
    // Larger than the target, so that the target keeps its synchronized size.
    const auto larger_source = verified(7, parent.get(), 2000, true);
    larger_source->set_synchronized_datastream_size(300);
    larger_source->set_metadata_type(8);
    larger_source->set_datastream_offset(5000);

    // One entry for each of the 16 fields in the stored layout. The names double as keys for the
    // sets of copied fields below, so they must be spelled the same in both places: a name that
    // doesn't match is treated as a field that should not change.
    const std::vector<std::pair<const char*, std::function<std::string(const vellumcrest_object_version&)>>>
        fields = {
            {"metadata type", [](auto& v) { return std::to_string(v.get_metadata_type()); }},
            {"version id", [](auto& v) { return std::to_string(v.get_version_id()); }},
            {"parent id", [](auto& v) { return std::to_string(v.get_parent_version_id()); }},
            {"encrypted metadata", [](auto& v) { return to_text(v.get_encrypted_metadata()); }},
            {"metadata key", [](auto& v) { return to_text(v.get_metadata_key()); }},
            {"check A", [](auto& v) { return to_text(v.get_datastream_check_a()); }},
            {"check B", [](auto& v) { return to_text(v.get_datastream_check_b()); }},
            {"datastream key", [](auto& v) { return to_text(v.get_wrapped_datastream_key()); }},
            {"IV", [](auto& v) { return to_text(v.get_datastream_iv()); }},
            {"offset", [](auto& v) { return std::to_string(v.get_datastream_offset()); }},
            {"size", [](auto& v) { return std::to_string(v.get_datastream_size()); }},
            {"synchronized size",
             [](auto& v) { return std::to_string(v.get_synchronized_datastream_size()); }},
            {"create time", [](auto& v) { return std::to_string(v.get_create_time()); }},
            {"complete", [](auto& v) { return std::to_string(v.is_complete()); }},
            {"metadata signature", [](auto& v) { return signature_text(v.get_metadata_signature()); }},
            {"datastream signature", [](auto& v) { return signature_text(v.get_datastream_signature()); }},
        };
    const std::set<std::string> upload_state = {"metadata type", "version id",  "parent id", "offset",
                                                "size",          "create time", "complete"};
    // Takes the set by value, so upload_state stays as it is and each case gets its own extended
    // list.
    const auto with = [](std::set<std::string> names, std::initializer_list<std::string> more) {
        names.insert(more.begin(), more.end());
        return names;
    };
    // Built from the table instead of written out, so that a field added there is at once expected
    // from a full copy as well.
    std::set<std::string> every_field;
    for (const auto& field : fields)
        every_field.insert(field.first);

    // Fields named in copied must equal the source afterwards, and the others must equal the
    // target as it was before. In these cases a verified flag is lost exactly when its signature
    // is copied: "keys" and the state of an uploading version bring no signature and keep both
    // flags, while "metadata" brings one and loses that flag alone.
    const struct
    {
        const char* what;
        const vellumcrest_object_version& source;
        std::function<void(const vellumcrest_object_version&, vellumcrest_object_version&)> copy;
        std::set<std::string> copied;
        bool metadata_flag_kept;
        bool datastream_flag_kept;
    } cases[] = {
        {"copy", *complete_source, [](auto& s, auto& t) { s.copy(t); }, every_field, false, false},
        {"upload state of a complete version", *larger_source,
         [](auto& s, auto& t) { s.copy_upload_state(t, false); },
         with(upload_state, {"check A", "check B", "datastream signature"}), true, false},
        {"upload state with the synchronized size", *complete_source,
         [](auto& s, auto& t) { s.copy_upload_state(t, true); },
         with(upload_state, {"synchronized size", "check A", "check B", "datastream signature"}), true,
         false},
        {"upload state of a version still uploading", *uploading_source,
         [](auto& s, auto& t) { s.copy_upload_state(t, true); }, with(upload_state, {"synchronized size"}),
         true, true},
        {"metadata",
         *uploading_source,
         [](auto& s, auto& t) { s.copy_metadata(t); },
         {"metadata type", "version id", "parent id", "encrypted metadata", "metadata key",
          "metadata signature", "complete"},
         false,
         true},
        {"keys",
         *complete_source,
         [](auto& s, auto& t) { s.copy_keys(t); },
         {"version id", "metadata key", "datastream key"},
         true,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto target = verified(9, nullptr, 1500, true);
        // Both flags must be set at the start. Otherwise a case that expects a lost flag would
        // pass without the copy having cleared anything.
        ASSERT_TRUE(target->is_metadata_verified() && target->is_datastream_verified());
        // Taken before the copy, as the reference for fields that should stay. The flags are not
        // compared against it, because copy construction drops them.
        const vellumcrest_object_version original(*target);
        c.copy(c.source, *target);
        for (const auto& [name, value] : fields) {
            SCOPED_TRACE(name);
            const vellumcrest_object_version& expected = c.copied.count(name) != 0 ? c.source : original;
            EXPECT_EQ(value(*target), value(expected));
        }
        EXPECT_EQ(target->is_metadata_verified(), c.metadata_flag_kept);
        EXPECT_EQ(target->is_datastream_verified(), c.datastream_flag_kept);
    }

    // Nor do copies made by construction, assignment or reading, even when
    // read over a version that was verified.
    vellumcrest_object_version constructed(*complete_source);
    vellumcrest_object_version assigned;
    assigned = *complete_source;
    const auto read = round_trip_version(*complete_source);
    const auto read_over = verified(9, nullptr, 1500, true);
    vellumcrest_serialization_buffer buffer;
    const Bytes stored = object_bytes(*complete_source);
    buffer.append(stored.data(), static_cast<std::uint32_t>(stored.size()));
    vellumcrest_serializer reader(&buffer, &vellumcrest_engine_serializer::object_builder);
    // Reads into an object that already exists and whose flags were set, unlike
    // round_trip_version, which gets a new one. The stored bytes must replace its fields
    // completely, and the flags must fall, because they were earned by the previous content.
    reader.bufferize(static_cast<vellumcrest_serialized_object&>(*read_over));
    EXPECT_EQ(object_bytes(*read_over), stored);
    for (const vellumcrest_object_version* copy : {&constructed, &assigned, read.get(), read_over.get()}) {
        EXPECT_FALSE(copy->is_metadata_verified());
        EXPECT_FALSE(copy->is_datastream_verified());
    }
}

TEST(CachedReconstructedVersion, TheCacheKeyIsWrappedUnderTheNewestLocalDatabaseKey)
{
    VersionUsers users;
    vellumcrest_cached_reconstructed_version cached;
    symmetric_key made;
    cached.generate_datastream_key(users.crypto, *users.ann, made);
    // Key indexes count from zero, so 1 names the second key set of ann. The index is stored next
    // to the wrapped key because later key sets would otherwise leave open which one unwraps it.
    EXPECT_EQ(cached.get_key_index(), 1);
    EXPECT_NE(cached.get_wrapped_datastream_key().GetSize(), 0u);

    const auto stored = cached.clone();
    symmetric_key opened;
    // The clone has only the stored fields to work from, so this shows that the index and the
    // wrapped bytes are enough to get the key back.
    ASSERT_TRUE(IsOk(stored->get_datastream_key(users.crypto, *users.ann, opened)));
    EXPECT_TRUE(same_key(users.crypto, made, opened));

    // Read from disk, the record is checked against the user who opens it.
    const auto one_key_set = make_user_with_keys(users.crypto, "ann", "another pass phrase");
    const auto other_keys = make_user_with_keys(users.crypto, "ann", "a third pass phrase", 2);
    LogCapture log;
    symmetric_key refused;
    EXPECT_TRUE(IsRefused(stored->get_datastream_key(users.crypto, *one_key_set, refused),
                          "vellumcrest_cached_reconstructed_version::get_datastream_key: invalid key index"));
    EXPECT_TRUE(IsRefused(stored->get_datastream_key(users.crypto, *other_keys, refused)));
    EXPECT_FALSE(refused.is_set());
}

namespace {

// A parent id other than 0 makes this a delta. It has no keys, data or signatures, so the calls
// that use it must stop at the absent parent, before they need anything else.
std::unique_ptr<vellumcrest_object_version> delta_without_key()
{
    auto version = std::make_unique<vellumcrest_object_version>();
    version->set_version_id(2);
    version->set_parent_version_id(1);
    return version;
}

} // namespace

TEST(ObjectVersionDeathTest, MisuseByTheProgramIsFatal)
{
    // Each action builds what it needs inside its own lambda. The pattern names the function
    // expected to stop the process, so that a failure during setup or in some other function
    // doesn't count as a pass.
    static const FatalCase kCases[] = {
        {"synchronized size one above the datastream size",
         [] {
             vellumcrest_object_version version;
             version.set_datastream_size(500);
             version.set_synchronized_datastream_size(501);
         },
         "vellumcrest_object_version::set_synchronized_datastream_size.*Error: invalid size"},
        {"synchronized size of a version without a size",
         [] { vellumcrest_object_version().set_synchronized_datastream_size(0); },
         "vellumcrest_object_version::set_synchronized_datastream_size.*Error: invalid size"},
        {"no metadata object",
         [] {
             VersionUsers users;
             vellumcrest_object_version().set_metadata(users.crypto, nullptr, users.object_key);
         },
         "vellumcrest_object_version::set_metadata"},
        {"a second datastream key",
         [] {
             VersionUsers users;
             // An uploaded version already has its datastream key, as the tests above read it
             // back. Making another would replace the wrapped key and lose the only stored copy of
             // the first.
             users.uploaded(1, nullptr)->generate_datastream_key(users.crypto, users.object_key);
         },
         "vellumcrest_object_version::generate_datastream_key"},
        {"a datastream key never made",
         [] {
             VersionUsers users;
             // No key at all is a mistake of the calling code and fatal, whereas a key that
             // doesn't open under the given object key is refused with a status. The cached
             // version draws the same line further down.
             symmetric_key key;
             (void)vellumcrest_object_version().get_datastream_key(users.crypto, users.object_key, key);
         },
         "vellumcrest_object_version::get_datastream_key"},
        {"datastream digest of a delta without its parent",
         [] {
             KeySession session;
             ClearBuffer digest;
             delta_without_key()->calculate_datastream_digest(session.crypto, 0, nullptr, digest);
         },
         "vellumcrest_object_version::calculate_datastream_digest"},
        {"signing a delta without its parent",
         [] {
             VersionUsers users;
             delta_without_key()->sign_datastream(users.crypto, nullptr, *users.ann);
         },
         "vellumcrest_object_version::sign_datastream"},
        {"checking a delta without its parent",
         [] {
             VersionUsers users;
             std::int32_t key_index = -1;
             (void)delta_without_key()->verify_datastream_signature(users.crypto, *users.ann, nullptr,
                                                                    key_index);
         },
         "vellumcrest_object_version::verify_datastream_signature"},
        {"checking a delta without its parent with caching",
         [] {
             VersionUsers users;
             // The pattern names the caching function itself. A message that came only from the
             // plain check would not match, so the caching form has to look for the parent on its
             // own.
             std::int32_t key_index = -1;
             (void)delta_without_key()->verify_datastream_signature_with_caching(
                 users.crypto, *users.ann, *users.bob, nullptr, key_index);
         },
         "vellumcrest_object_version::verify_datastream_signature_with_caching"},
        {"signing as a user without key sets",
         [] {
             VersionUsers users;
             // A user without key sets has no newest key to sign with. The process ends in the
             // user's lookup of the key index, which is why the pattern names that class and not
             // the version.
             const auto nobody = make_user("nobody");
             users.uploaded(1, nullptr)->sign_metadata(users.crypto, *nobody);
         },
         "vellumcrest_user::get_key_index"},
        {"a second cache key",
         [] {
             VersionUsers users;
             vellumcrest_cached_reconstructed_version cached;
             symmetric_key key;
             // The first call is allowed and only the second is fatal. Both use the same record,
             // because the rule is one key per cached version.
             cached.generate_datastream_key(users.crypto, *users.ann, key);
             cached.generate_datastream_key(users.crypto, *users.ann, key);
         },
         "vellumcrest_cached_reconstructed_version::generate_datastream_key"},
        {"a cache key for a user without key sets",
         [] {
             KeySession session;
             symmetric_key key;
             vellumcrest_cached_reconstructed_version().generate_datastream_key(session.crypto,
                                                                                *make_user("ann"), key);
         },
         "vellumcrest_user::get_key_index"},
        {"a cache key never made",
         [] {
             VersionUsers users;
             symmetric_key key;
             (void)vellumcrest_cached_reconstructed_version().get_datastream_key(users.crypto, *users.ann,
                                                                                 key);
         },
         "vellumcrest_cached_reconstructed_version::get_datastream_key"},
    };
    expect_fatal_cases(kCases);
}
