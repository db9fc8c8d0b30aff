#include "engine/objects/records/vellumcrest_global_values.h"
#include "object_test_support.h"
#include "support/status_assertions.h"

#include <gtest/gtest.h>

using vc::test::Bytes;
using vc::test::concat;
using vc::test::IsOk;
using vc::test::IsRefused;

namespace {

// The fields of a new record, as bufferize writes them: type 0, two empty
// strings (string tag 01, length 00), then the 64-bit values magic 0,
// reserved 1, user timestamp 0, reserved 1, reserved 1, object timestamp 0,
// reserved 1, private data timestamp 0.
const Bytes kNewRecordFields = {0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x01, 0x00, 0x01, 0x00};
// Class tag 1, class version 6 as written; version 5 as older databases hold it.
const Bytes kHeader = {0x01, 0x06};
const Bytes kVersion5Header = {0x01, 0x05};
// Version 6 ends with the office data signers: none.
const Bytes kNoSigners = {0x00};

} // namespace

TEST(GlobalValues, ANewRecordIsEmptyUnstoredAndHoldsOneInEachReservedValue)
{
    vellumcrest_global_values values;
    EXPECT_EQ(values.get_record_number(), vellumcrest_record::kNotStored);
    EXPECT_EQ(values.get_reference_count(), 0);
    EXPECT_EQ(values.database_type, 0u);
    EXPECT_EQ(values.get_username(), "");
    EXPECT_EQ(values.get_officename(), "");
    EXPECT_EQ(values.magic_number, 0u);
    EXPECT_EQ(values.last_known_user_timestamp, 0u);
    EXPECT_EQ(values.last_known_object_timestamp, 0u);
    EXPECT_EQ(values.last_known_object_private_data_timestamp, 0u);

    EXPECT_TRUE(values.office_data_signers.empty());

    // The 13 bytes are the fields alone; the object adds its class tag and
    // version, the envelope adds 01 and the Adler-32 of the object.
    const Bytes object = vc::test::object_bytes(values);
    EXPECT_EQ(object, concat({kHeader, kNewRecordFields, kNoSigners}));
    EXPECT_EQ(vc::test::serialize_to_bytes(values),
              vc::test::envelope(concat({kHeader, kNewRecordFields, kNoSigners})));
}

TEST(GlobalValues, EveryFieldTravelsInItsPlaceAndReservedValuesAreKeptAsRead)
{
    // Type 1, "ann", "acme", then magic 0x1234, reserved 7, user timestamp 300,
    // reserved 8, reserved 9, object timestamp 5, reserved 0, private data
    // timestamp 6: a record that another writer left with other reserved values.
    const Bytes fields = {0x01, 0x01, 0x03, 'a',  'n',  'n',  0x01, 0x04, 'a',  'c',  'm',
                          'e',  0xB4, 0x24, 0x07, 0xAC, 0x02, 0x08, 0x09, 0x05, 0x00, 0x06};
    const Bytes stored = concat({kHeader, fields, kNoSigners});
    std::unique_ptr<vellumcrest_global_values> read;
    ASSERT_TRUE(IsOk(vc::test::read_object_bytes(stored, read)));
    EXPECT_EQ(read->database_type, vellumcrest_global_values::kClientDatabaseType);
    EXPECT_EQ(read->get_username(), "ann");
    EXPECT_EQ(read->get_officename(), "acme");
    EXPECT_EQ(read->magic_number, 0x1234u);
    EXPECT_EQ(read->last_known_user_timestamp, 300u);
    EXPECT_EQ(read->last_known_object_timestamp, 5u);
    EXPECT_EQ(read->last_known_object_private_data_timestamp, 6u);
    EXPECT_EQ(read->get_record_number(), vellumcrest_record::kNotStored);
    EXPECT_EQ(vc::test::object_bytes(*read), stored);

    // A copy is a new record with the same values.
    read->set_record_number(2);
    vellumcrest_global_values copy(*read);
    EXPECT_FALSE(copy.is_stored());
    EXPECT_EQ(vc::test::object_bytes(copy), stored);
}

TEST(GlobalValues, NamesAreSetAndReturnedAsCopies)
{
    vellumcrest_global_values values;
    values.set_username("ann");
    values.set_officename("acme");
    std::string name = values.get_username();
    name += "x";
    EXPECT_EQ(values.get_username(), "ann");
    EXPECT_EQ(values.get_officename(), "acme");
}

TEST(GlobalValues, AnOlderRecordReadsWithoutSignersAndIsWrittenBackWithThem)
{
    const Bytes with_signers =
        concat({kHeader,
                kNewRecordFields,
                {0x02, 0x01, 0x04, 'o', 'l', 'g', 'a', 0x01, 0x05, 'a', 'l', 'i', 'c', 'e'}});
    std::unique_ptr<vellumcrest_global_values> read;
    ASSERT_TRUE(IsOk(vc::test::read_object_bytes(with_signers, read)));
    EXPECT_EQ(read->office_data_signers, (std::vector<std::string>{"olga", "alice"}));
    EXPECT_EQ(vc::test::object_bytes(*read), with_signers);

    std::unique_ptr<vellumcrest_global_values> older;
    ASSERT_TRUE(IsOk(vc::test::read_object_bytes(concat({kVersion5Header, kNewRecordFields}), older)));
    EXPECT_TRUE(older->office_data_signers.empty());
    EXPECT_EQ(vc::test::object_bytes(*older), concat({kHeader, kNewRecordFields, kNoSigners}));
}

TEST(GlobalValues, OnlyClassVersionsFiveAndSixAreRead)
{
    for (std::uint8_t version : {4, 7}) {
        SCOPED_TRACE(static_cast<int>(version));
        std::unique_ptr<vellumcrest_global_values> read;
        EXPECT_TRUE(IsRefused(vc::test::read_object_bytes(concat({{0x01, version}, kNewRecordFields}), read),
                              "vellumcrest_serializer::dynamic_debufferize: invalid class version"));
        EXPECT_EQ(read, nullptr);
    }
}
