// The serialized key objects: known to the engine's object builder, read back
// to the same bytes, and refused (never fatal) when cut short.
#include "engine/crypto/keys/vellumcrest_hashed_passphrase.h"
#include "engine/crypto/keys/vellumcrest_master_keys.h"
#include "engine/crypto/keys/vellumcrest_passphrase_key.h"
#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "key_test_support.h"
#include "support/log_capture.h"
#include "support/status_assertions.h"

#include <functional>
#include <zlib.h>

using namespace vc::test;

namespace {

// The body of an envelope cut to n bytes, sealed again with a good checksum so
// that the object's own reader meets the end of the data.
std::vector<std::uint8_t> resealed_prefix(const ClearBuffer& envelope, std::uint32_t n)
{
    // An envelope starts with one byte that is kept as it is, then four bytes of checksum, then
    // the body, hence the 5. The caller must keep 5 + n within the envelope's size.
    std::vector<std::uint8_t> out(envelope.GetData(), envelope.GetData() + 5 + n);
    // Adler-32 starts from 1, so an empty body (n = 0) has the checksum 1, stored as 01 00 00 00.
    const auto sum = static_cast<std::uint32_t>(adler32_z(1, out.data() + 5, n));
    // The lowest byte goes first: a sum of 0x11223344 fills out[1] to out[4] with 44 33 22 11.
    for (int i = 0; i < 4; ++i)
        out[1 + i] = static_cast<std::uint8_t>(sum >> (8 * i));
    return out;
}

} // namespace

TEST(KeyObjectSerialization, EveryKeyObjectRoundTripsThroughTheObjectBuilderAndRefusesTruncation)
{
    KeySession session;
    manager& crypto = session.crypto;
    vellumcrest_passphrase_key passphrase_key;
    passphrase_key.make_key(crypto, ObfuscatedString("p"));
    vellumcrest_hashed_passphrase hashed;
    hashed.set_passphrase(crypto, 90, 1700000000, 77, ObfuscatedString("p"), passphrase_key.get_key());
    vellumcrest_master_keys master_keys;
    master_keys.make_master_keys(crypto, 0, passphrase_key);
    // Both recovery parts are filled by hand so that the master keys hold nested objects when they
    // are written and cut.
    master_keys.password_reset.enrolled = true;
    master_keys.password_reset.set_distributed_other_half("carol", 1, filled(121, 3));
    auto split = std::make_unique<vellumcrest_master_keys::split>();
    split->name = "dave";
    split->encrypted_share = filled(121, 4);
    master_keys.account_recovery.insert_split(std::move(split));
    // The disclosure names dave, the split inserted just before, so it has to follow the
    // insertion.
    master_keys.account_recovery.set_disclosure("dave", "erin", 2, filled(121, 5));
    manager::shared_key shared;
    shared.one_time_public_value = filled(73, 4);
    shared.wrapped_key = filled(48, 9);

    // The tags are plain numbers and not the classes' own constants, so a class whose tag changed
    // would fail here instead of agreeing with itself. The objects are held by reference and must
    // outlive the table.
    struct Case
    {
        const char* name;
        vellumcrest_serialized_object& object;
        std::uint32_t tag;
    } const cases[] = {
        {"hashed pass phrase", hashed, 20},
        {"pass-phrase key", passphrase_key, 21},
        {"master keys", master_keys, 22},
        {"shared key", shared, 90},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.object.get_class_tag(), c.tag) << c.name;
        EXPECT_EQ(vellumcrest_engine_serializer::object_builder(c.tag)->get_class_tag(), c.tag) << c.name;
        ClearBuffer bytes;
        serialize_object_to_array(&c.object, bytes);
        std::unique_ptr<vellumcrest_serialized_object> read;
        ASSERT_TRUE(IsOk(try_serialize_object_from_array(
            bytes.GetSize(), bytes.GetData(), &vellumcrest_engine_serializer::object_builder, c.tag, read)))
            << c.name;
        // Comparing a second writing with the first needs no equality operator on the objects, and
        // a written field that is lost in reading shows up as a difference.
        ClearBuffer again;
        serialize_object_to_array(read.get(), again);
        EXPECT_EQ(again, bytes) << c.name;

        LogCapture log;
        // Each shorter body is tried, but not the full one: an envelope of 25 bytes has a body of
        // 20, and n runs from 0 to 19. Adding 5 on the left avoids an unsigned subtraction that
        // could wrap.
        for (std::uint32_t n = 0; n + 5 < bytes.GetSize(); ++n) {
            const std::vector<std::uint8_t> cut = resealed_prefix(bytes, n);
            std::unique_ptr<vellumcrest_serialized_object> refused;
            const vc::Status status = try_serialize_object_from_array(
                static_cast<std::uint32_t>(cut.size()), cut.data(),
                &vellumcrest_engine_serializer::object_builder, c.tag, refused);
            EXPECT_TRUE(IsRefused(status)) << c.name << " cut to " << n;
            EXPECT_TRUE(log.contains(status.reason())) << c.name << " cut to " << n << ": reason not logged";
            // A refusal must not hand out a half-read object.
            EXPECT_EQ(refused, nullptr);
        }
    }
}

TEST(KeyObjectSerialization, SharedKeysCompareByBothBuffers)
{
    manager::shared_key a;
    a.one_time_public_value = filled(73, 1);
    a.wrapped_key = filled(48, 2);
    manager::shared_key b(a);
    EXPECT_EQ(a, b);
    b.wrapped_key.SetSize(47);
    EXPECT_NE(a, b);
    // Assigning first undoes the shortened wrapped key, so that only the public value differs
    // next. Index 72 is the last of its 73 bytes, so the comparison has to run to the end.
    b = a;
    b.one_time_public_value[72] ^= 1;
    EXPECT_NE(a, b);
}
