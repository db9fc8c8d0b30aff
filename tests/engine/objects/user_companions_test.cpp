// The user record's two travelling companions: a key signature on its way
// between clients, and a user's live activity.
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "support/serializable_test_objects.h"
#include "support/status_assertions.h"
#include "support/test_vectors.h"
#include "user_test_support.h"

#include <gtest/gtest.h>

using namespace vc::test;

namespace {

// The key signature's own key_index is 3 and the inner signature's is 1, so a reader or a clone
// that mixed the two up would show in expect_same. None of the other values is an empty string or
// false either, so a field lost on the way cannot pass for one that was never set.
vellumcrest_user_key_signature sample_key_signature()
{
    vellumcrest_user_key_signature key_signature;
    key_signature.username = "bob";
    key_signature.key_index = 3;
    vellumcrest_digital_signature& signature = key_signature.signature;
    signature.is_set = true;
    signature.signer_user_name = "alice";
    signature.signer_office_name = "office";
    signature.key_index = 1;
    signature.kind = 2;
    signature.time = 1700000000;
    signature.signature = ClearBuffer("signature bytes");
    return key_signature;
}

// The two outer fields are compared directly and the signature through its serialized bytes, which
// takes in whatever fields the serializer writes without naming them here.
void expect_same(const vellumcrest_user_key_signature& a, const vellumcrest_user_key_signature& b)
{
    EXPECT_EQ(a.username, b.username);
    EXPECT_EQ(a.key_index, b.key_index);
    // bufferize is a non-const method because the same call reads and writes, so the const is cast
    // away to write the signatures out.
    EXPECT_EQ(write_bytes(const_cast<vellumcrest_digital_signature&>(a.signature)),
              write_bytes(const_cast<vellumcrest_digital_signature&>(b.signature)));
}

} // namespace

TEST(UserKeySignature, StartsEmptyAndTravelsWithItsSignature)
{
    const vellumcrest_user_key_signature empty;
    EXPECT_EQ(empty.username, "");
    // The start value is -1 because 0 is already the index of a user's first key set.
    EXPECT_EQ(empty.key_index, -1);
    EXPECT_FALSE(empty.signature.is_set);

    auto sample = sample_key_signature();
    const auto read = round_trip<vellumcrest_user_key_signature>(sample);
    ASSERT_NE(read, nullptr);
    expect_same(*read, sample);

    const auto copy = sample.clone();
    expect_same(*copy, sample);
    // Both copies must be made before the sample changes. A copy that shared the signature with
    // its source would then show "changed" instead of "alice".
    const auto signature = sample.clone_signature();
    sample.signature.signer_user_name = "changed";
    EXPECT_EQ(copy->signature.signer_user_name, "alice");
    EXPECT_EQ(signature->signer_user_name, "alice");
    EXPECT_EQ(signature->signature, ClearBuffer("signature bytes"));
}

TEST(UserActivity, ANewActivityIsAnUnstoredOfflineRecord)
{
    const vellumcrest_user_activity activity;
    // A new activity carries the kNotStored marker, which is what is_stored is held against for
    // the clone further down.
    EXPECT_EQ(activity.get_record_number(), vellumcrest_record::kNotStored);
    EXPECT_EQ(activity.username, "");
    EXPECT_EQ(activity.server_text, "");
    EXPECT_EQ(activity.status_text, "");
    EXPECT_EQ(activity.last_login, 0);
    EXPECT_EQ(activity.last_activity, 0);
    EXPECT_EQ(activity.last_logout, 0);
    EXPECT_EQ(activity.server_number, 0u);
    EXPECT_FALSE(activity.online);
}

TEST(UserActivity, ItsStoredFormHasTheTimesAsEightRawBytes)
{
    vellumcrest_user_activity activity;
    activity.username = "al";
    // Eight different bytes make the byte order visible: the value comes out as 0807060504030201,
    // lowest byte first.
    activity.last_login = 0x0102030405060708;
    activity.last_activity = 1;
    // A negative time has to survive as a signed 64-bit value, which gives eight ff bytes here and
    // -1 again after reading.
    activity.last_logout = -1;
    activity.server_text = "s";
    // 300 needs two bytes in the seven-bit coding: the low seven bits 0x2C with the continuation
    // bit 0x80 give ac, and 300 >> 7 gives 02.
    activity.server_number = 300;
    activity.status_text = "ok";
    activity.online = true;
    // The 9 has no place in the expected bytes below, so the stored form leaves the record number
    // out. It also makes the source a stored record, without which the clone's is_stored check
    // would prove nothing.
    activity.set_record_number(9);

    // Tag 4, version 4, the name (string tag, length, bytes), three times,
    // text, number, text, flag.
    EXPECT_EQ(to_hex(object_bytes(activity)), "0404"
                                              "0102616c"
                                              "0807060504030201"
                                              "0100000000000000"
                                              "ffffffffffffffff"
                                              "010173"
                                              "ac02"
                                              "01026f6b"
                                              "01");

    const auto read = round_trip<vellumcrest_user_activity>(activity);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->username, "al");
    EXPECT_EQ(read->last_login, 0x0102030405060708);
    EXPECT_EQ(read->last_activity, 1);
    EXPECT_EQ(read->last_logout, -1);
    EXPECT_EQ(read->server_text, "s");
    EXPECT_EQ(read->server_number, 300u);
    EXPECT_EQ(read->status_text, "ok");
    EXPECT_TRUE(read->online);

    const auto copy = activity.clone();
    EXPECT_EQ(write_bytes(*copy), write_bytes(activity));
    EXPECT_FALSE(copy->is_stored()) << "a clone is a new record";
}

TEST(UserActivity, OnlyVersion4Reads)
{
    vellumcrest_user_activity activity;
    // These are the two neighbours of version 4, so an older and a newer form are both refused.
    for (const std::uint8_t version : {3, 5}) {
        Bytes body = object_bytes(activity);
        // Tag and version take one byte each, so the version sits at index 1 and can be
        // overwritten in place. The envelope is put around the body only after this change.
        body[1] = version;
        std::unique_ptr<vellumcrest_user_activity> read;
        // The version is printed as an int because a std::uint8_t would be streamed as a
        // character.
        EXPECT_TRUE(IsRefused(read_as(envelope(body), read),
                              "vellumcrest_serializer::dynamic_debufferize: invalid class version"))
            << int(version);
        EXPECT_EQ(read, nullptr);
    }
}
