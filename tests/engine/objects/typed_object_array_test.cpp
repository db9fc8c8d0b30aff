// Records embed lists of objects of one class (an object's audits, a share
// list's entries, a user's key sets) as the serializer's array of owned
// pointers. These cases hold that coding to its contract with the audit as the
// element class.
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "engine/objects/audits/vellumcrest_object_audit.h"
#include "engine/objects/audits/vellumcrest_object_unique_id.h"
#include "object_test_support.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using vc::test::Bytes;
using vc::test::concat;

namespace {

// An audit that counts how many were made, to see when a reader creates them.
class CountedAudit : public vellumcrest_object_audit
{
public:
    CountedAudit() { ++made; }
    static inline int made = 0;
};

template <class Element> using Array = std::vector<std::unique_ptr<Element>>;

// A record embedding one typed array, standing in for the object that holds
// the audit trail.
template <class Element> class Holder : public vellumcrest_serialized_object
{
public:
    std::uint32_t get_class_tag() const override { return 0x7F; }
    std::uint32_t get_minimum_class_version() const override { return 1; }
    std::uint32_t get_class_version() const override { return 1; }
    void bufferize(vellumcrest_serializer& serializer) override { serializer.bufferize(array); }
    Array<Element> array;
};

// An object's fields, without its one-byte class tag and version.
Bytes fields_of(vellumcrest_serialized_object& object)
{
    const Bytes bytes = vc::test::object_bytes(object);
    return Bytes(bytes.begin() + 2, bytes.end());
}

// The bytes of the array alone.
template <class Element> Bytes written(Array<Element> array)
{
    Holder<Element> holder;
    holder.array = std::move(array);
    return fields_of(holder);
}

// Reads the array from raw bytes into array; the refusal's reason, or empty
// when it read.
template <class Element> std::string read_into(const Bytes& bytes, Array<Element>& array)
{
    vellumcrest_serialization_buffer buffer;
    buffer.append(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    vellumcrest_serializer serializer(&buffer);
    try {
        serializer.bufferize(array);
    } catch (const vellumcrest_serialization_exception& refused) {
        return refused.reason();
    }
    return {};
}

std::unique_ptr<vellumcrest_object_audit> audit(std::uint32_t sequence_number)
{
    auto made = std::make_unique<vellumcrest_object_audit>();
    made->set(vellumcrest_audit_action::lock, "ann", -1, sequence_number);
    return made;
}

// An array holding one audit, to see that a reader replaces what was there.
Array<vellumcrest_object_audit> one_audit()
{
    Array<vellumcrest_object_audit> array;
    array.push_back(audit(99));
    return array;
}

} // namespace

TEST(TypedObjectArray, AnEmptyArrayIsTheCountZeroAlone)
{
    EXPECT_EQ(written(Array<vellumcrest_object_audit>{}), (Bytes{0x00}));
    auto array = one_audit();
    EXPECT_EQ(read_into(Bytes{0x00}, array), "");
    EXPECT_TRUE(array.empty());
}

TEST(TypedObjectArray, AnArrayOfNullsIsItsCountAndEveryPositionWithNoTagOrVersion)
{
    Array<vellumcrest_object_audit> nulls(3);
    const Bytes bytes = written(std::move(nulls));
    EXPECT_EQ(bytes, (Bytes{0x03, 0x03, 0x00, 0x01, 0x02}));
    auto array = one_audit();
    EXPECT_EQ(read_into(bytes, array), "");
    ASSERT_EQ(array.size(), 3u);
    for (const auto& element : array)
        EXPECT_EQ(element, nullptr);
}

TEST(TypedObjectArray, PresentElementsShareOneTagAndVersionAfterTheNullPositions)
{
    Array<vellumcrest_object_audit> array;
    array.push_back(audit(1));
    array.push_back(nullptr);
    array.push_back(audit(2));
    const Bytes first_fields = fields_of(*array[0]);
    const Bytes second_fields = fields_of(*array[2]);
    const Bytes bytes = written(std::move(array));
    // Count 3, null positions [1], tag 10, version 2, then the two audits' fields.
    EXPECT_EQ(bytes, concat({{0x03, 0x01, 0x01, 0x0A, 0x02}, first_fields, second_fields}));

    Array<vellumcrest_object_audit> read;
    EXPECT_EQ(read_into(bytes, read), "");
    ASSERT_EQ(read.size(), 3u);
    ASSERT_NE(read[0], nullptr);
    EXPECT_EQ(read[1], nullptr);
    ASSERT_NE(read[2], nullptr);
    EXPECT_EQ(read[0]->get_sequence_number(), 1u);
    EXPECT_EQ(read[2]->get_sequence_number(), 2u);
    EXPECT_EQ(read[2]->version, 2u);
}

TEST(TypedObjectArray, ACountAboveTheLimitIsRefusedBeforeAnyElementIsMade)
{
    Array<CountedAudit> array;
    CountedAudit::made = 0;
    vc::test::LogCapture log;
    // 0x100001, then an element's worth of bytes that must stay unread.
    const Bytes bytes = concat({{0x81, 0x80, 0x40, 0x00, 0x0A, 0x02}, vc::test::object_bytes(*audit(1))});
    EXPECT_EQ(read_into(bytes, array), "vellumcrest_serializer::bufferize: failed sanity check");
    EXPECT_TRUE(log.contains("vellumcrest_serializer::bufferize: failed sanity check"));
    EXPECT_EQ(CountedAudit::made, 0);
    EXPECT_TRUE(array.empty());
}

TEST(TypedObjectArray, ACountOfExactlyTheLimitIsRead)
{
    Array<vellumcrest_object_audit> nulls(0x100000);
    const Bytes bytes = written(std::move(nulls));
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 3), (Bytes{0x80, 0x80, 0x40}));
    Array<vellumcrest_object_audit> read;
    EXPECT_EQ(read_into(bytes, read), "");
    EXPECT_EQ(read.size(), 0x100000u);
}

TEST(TypedObjectArray, ElementsOfAnotherClassOrAnUnreadableVersionLeaveTheArrayEmpty)
{
    Array<vellumcrest_object_unique_id> ids;
    ids.push_back(std::make_unique<vellumcrest_object_unique_id>());
    const Bytes unique_ids = written(std::move(ids));
    // An audit of class version 1: the tag and version are the only
    // difference from a readable array.
    Bytes version_one = written(one_audit());
    ASSERT_EQ(version_one[3], 0x02);
    version_one[3] = 0x01;

    const struct
    {
        const char* what;
        Bytes bytes;
        const char* reason;
    } cases[] = {
        {"unique ids read as audits", unique_ids, "vellumcrest_serializer::bufferize: invalid class tag z"},
        {"audits of version 1", version_one, "vellumcrest_serializer::bufferize: invalid class version"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto array = one_audit();
        vc::test::LogCapture log;
        EXPECT_EQ(read_into(c.bytes, array), c.reason);
        EXPECT_TRUE(log.contains(c.reason));
        EXPECT_TRUE(array.empty());
    }
}
