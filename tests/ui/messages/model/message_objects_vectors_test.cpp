// The stored form of the message objects against known bytes
// (tests/data/vectors/message_objects.vec): a default and a filled object of
// each of the four classes. Each case reads through the front-end object
// builder and writes back to the very same bytes (so the fields this client
// only keeps pass through unchanged); destroying what was read releases
// every text it held, zeroed.
//
// With VC_WRITE_VECTORS=1 the file is made again from the objects below.
#include "message_fixtures.h"
#include "support/secure_release_recorder.h"
#include "support/serializable_test_objects.h"
#include "support/test_vectors.h"
#include "support/ui/front_end_objects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace vc::test {
namespace {

// Checks that message objects turn into the expected bytes and come back unchanged. One table of
// named objects serves both to write the vector file and to check it, and the case name ties a
// table row to a case in the file. When writing is switched on, the file is made first and then
// read back in the same test. The remaining tests do without the file: they compare spelled-out
// bytes, look at single fields after a round trip, and feed in objects with their last byte
// missing.
constexpr const char* kVectorFile = "message_objects.vec";

struct NamedMessageObject
{
    // The key that joins a row to its case in the file, so it must be unique in the table; after a
    // rename the file has to be written again.
    std::string name;
    // Builds a new object on every call and hands over ownership, so one use cannot affect the
    // next.
    std::function<std::unique_ptr<vellumcrest_serialized_object>()> make;
    // Every non-empty text the object holds, lists included.
    std::vector<std::string> texts;
};

template <class T> std::function<std::unique_ptr<vellumcrest_serialized_object>()> MakeDefault()
{
    return [] { return std::make_unique<T>(); };
}

// The lambda keeps its own copy of the object and copies that again on each call. The kept copy is
// const inside the lambda, so every object made starts from the same values.
template <class T> std::function<std::unique_ptr<vellumcrest_serialized_object>()> MakeCopy(T object)
{
    return [object] { return std::make_unique<T>(object); };
}

// The texts column must list exactly what the object beside it holds, since the release check
// compares lengths against it. A changed fixture text therefore needs a change here and a newly
// written file.
std::vector<NamedMessageObject> NamedMessageObjects()
{
    return {
        {"header default", MakeDefault<VellumcrestMessage>(), {}},
        {"header filled", MakeCopy(FilledMessageHeader()), {"Re: Figures", "bob", "alice", "carol"}},
        {"metadata default", MakeDefault<VellumcrestMessageMetadata>(), {}},
        {"metadata filled", MakeCopy(FilledMessageMetadata()), {"The totals are final.", "kept"}},
        {"version metadata", MakeDefault<VellumcrestMessageVersionMetadata>(), {}},
        {"private data default", MakeDefault<VellumcrestMessagePrivateData>(), {}},
        {"private data filled", MakeCopy(FilledMessagePrivateData()), {"Call bob", "kept too"}},
    };
}

void WriteMessageVectors()
{
    VectorWriter writer("The message objects as stored: `stored` is one envelope holding the object named\n"
                        "by `name`, of the class `tag`.\n"
                        "Made by message_objects_vectors_test.cpp (VC_WRITE_VECTORS=1).");
    for (const NamedMessageObject& named : NamedMessageObjects()) {
        // The tag and the bytes are taken from the same object, so a case cannot pair the bytes
        // with another class.
        const auto object = named.make();
        writer.begin_case(named.name)
            .number("tag", object->get_class_tag())
            .bytes("stored", write_front_end_object(*object));
    }
    writer.save(vector_file(kVectorFile));
}

// Returns null when reading fails. The failure is only recorded here, because a fatal gtest
// assertion cannot be used in a function that returns a value, so the caller has to check the
// pointer before using it.
std::unique_ptr<vellumcrest_serialized_object> ReadMessageObject(const std::vector<std::uint8_t>& stored,
                                                                 std::uint32_t tag)
{
    std::unique_ptr<vellumcrest_serialized_object> object;
    const vc::Status status =
        try_serialize_object_from_array(static_cast<std::uint32_t>(stored.size()), stored.data(),
                                        &VellumcrestFrontEndObjectBuilder, tag, object);
    EXPECT_TRUE(status) << status.reason();
    return object;
}

// Sorted, so that the order in which texts are released does not matter; equal lengths are kept as
// separate entries. The filled header's texts give {3, 5, 5, 11}.
std::vector<std::size_t> TextLengths(const std::vector<std::string>& texts)
{
    std::vector<std::size_t> lengths;
    for (const std::string& text : texts)
        lengths.push_back(text.size());
    std::sort(lengths.begin(), lengths.end());
    return lengths;
}

TEST(MessageObjectVectors, EachCaseReadsAndWritesBackTheSameBytesAndReleasesItsTextsZeroed)
{
    // Writing comes before the reading below, so a run that makes the file also checks it.
    if (writing_vectors())
        WriteMessageVectors();
    // Kept in a local because the iterators found in the loop point into it.
    const std::vector<NamedMessageObject> named = NamedMessageObjects();
    std::size_t seen = 0;
    for (const VectorCase& c : read_vector_cases(kVectorFile, {"name", "tag", "stored"})) {
        SCOPED_TRACE(c.label());
        const auto expected = std::find_if(named.begin(), named.end(), [&](const NamedMessageObject& n) {
            return n.name == c.text("name");
        });
        // A case the table does not know stops the test here, before the end iterator could be
        // dereferenced.
        ASSERT_NE(expected, named.end());
        ++seen;
        const std::vector<std::uint8_t> stored = c.bytes("stored");
        const auto tag = static_cast<std::uint32_t>(c.number("tag"));
        // Checks the writing side alone, with an object that has never been read from bytes. The
        // comparison further down covers reading followed by writing.
        EXPECT_EQ(to_hex(write_front_end_object(*expected->make())), to_hex(stored));

        auto read = ReadMessageObject(stored, tag);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->get_class_tag(), tag);
        EXPECT_EQ(read->version, 2u);
        EXPECT_EQ(to_hex(write_front_end_object(*read)), to_hex(stored));

        // Created only after the last use of the object and just before it is destroyed, so that
        // texts released during the reading and writing above are not counted.
        SecureReleaseRecorder recorder;
        read.reset();
        std::vector<std::size_t> released;
        for (const SecureRelease& release : recorder.seen())
            released.push_back(release.length);
        std::sort(released.begin(), released.end());
        // For the default objects both lists are empty: an empty text must not show up as a
        // release.
        EXPECT_EQ(released, TextLengths(expected->texts));
        EXPECT_TRUE(recorder.all_zeroed());
    }
    // Catches a table row that has no case in the file, which the loop alone would pass over.
    EXPECT_EQ(seen, named.size());
}

// The field order, spelled out for the defaults.
TEST(MessageObjectVectors, DefaultsAreStoredByteForByte)
{
    // The tag is stored seven bits at a time, lowest first, with the high bit set while more
    // follow: 0x10007 gives 07, 00 and 04, stored as 87 80 04. An empty text takes two bytes, a
    // flag or an empty list one.
    VellumcrestMessage header;
    EXPECT_EQ(to_hex(object_bytes(header)), "878004" // class tag 0x10007
                                            "02"     // class version 2
                                            "0100"   // subject
                                            "0100"   // sender
                                            "00"     // recipients
                                            "00"     // attachments
                                            "00");   // reference chain
    VellumcrestMessageMetadata metadata;
    EXPECT_EQ(to_hex(object_bytes(metadata)), "888004" // class tag 0x10008
                                              "02"     // class version 2
                                              "0100"   // text
                                              "00"     // receipt requested
                                              "00"     // further texts
                                              "0000"); // further ids, second further ids
    VellumcrestMessagePrivateData data;
    EXPECT_EQ(to_hex(object_bytes(data)), "8a8004"   // class tag 0x1000A
                                          "02"       // class version 2
                                          "00"       // flag
                                          "0100"     // flag text
                                          "01"       // unread
                                          "00000000" // replied, forwarded, deleted, receipt handled
                                          "00");     // further texts
}

TEST(MessageObjectVectors, ReadObjectsKeepEveryField)
{
    // Equal bytes alone would not show two fields swapped in both reading and writing, so the
    // values are checked here by field name.
    VellumcrestMessage written_header = FilledMessageHeader();
    VellumcrestMessageMetadata written_metadata = FilledMessageMetadata();
    VellumcrestMessagePrivateData written_data = FilledMessagePrivateData();
    VellumcrestMessagePrivateData written_default;
    const auto header = read_front_end_object<VellumcrestMessage>(serialize_to_bytes(written_header));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->Subject.view(), "Re: Figures");
    EXPECT_EQ(header->Sender.view(), "bob");
    EXPECT_EQ(PlainTexts(header->Recipients), (std::vector<std::string>{"alice", "carol"}));
    EXPECT_TRUE(header->HasAttachments);
    // The second id is greater than 32 bits can hold, so it would come back changed if the chain
    // were narrowed anywhere on the way.
    EXPECT_EQ(header->ReferenceChain, (ObjectIdList{41, 300000000000}));

    const auto metadata =
        read_front_end_object<VellumcrestMessageMetadata>(serialize_to_bytes(written_metadata));
    ASSERT_TRUE(metadata);
    EXPECT_EQ(metadata->Text.view(), "The totals are final.");
    EXPECT_TRUE(metadata->ReceiptRequested);
    EXPECT_EQ(PlainTexts(metadata->FurtherTexts), std::vector<std::string>{"kept"});
    EXPECT_EQ(metadata->FurtherIds, ObjectIdList{7});
    EXPECT_EQ(metadata->SecondFurtherIds, (ObjectIdList{8, 9}));

    const auto data = read_front_end_object<VellumcrestMessagePrivateData>(serialize_to_bytes(written_data));
    ASSERT_TRUE(data);
    // Compared with the plain number, not with kGreen, so that renumbering the constant fails
    // here: the number is what stored data holds.
    EXPECT_EQ(data->Flag, 4u);
    EXPECT_EQ(data->FlagText.view(), "Call bob");
    // The opposite of the default, which shows that the value was really read and not left as
    // constructed.
    EXPECT_FALSE(data->Unread);
    EXPECT_TRUE(data->Replied && data->Forwarded && data->MarkedForDeletion && data->ReceiptHandled);
    EXPECT_EQ(PlainTexts(data->FurtherTexts), std::vector<std::string>{"kept too"});

    // A default private data reads back unread, without a flag.
    const auto fresh =
        read_front_end_object<VellumcrestMessagePrivateData>(serialize_to_bytes(written_default));
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->Unread);
    EXPECT_EQ(fresh->Flag, 0u);
    EXPECT_TRUE(fresh->FlagText.empty());
}

TEST(MessageObjectVectors, ObjectsCutShortAreRefusedNotFatal)
{
    VellumcrestMessage header = FilledMessageHeader();
    VellumcrestMessageMetadata metadata = FilledMessageMetadata();
    VellumcrestMessagePrivateData data = FilledMessagePrivateData();
    // The list's type is written out because the three pointers have different types, from which
    // no common element type would be deduced.
    for (vellumcrest_serialized_object* object :
         std::initializer_list<vellumcrest_serialized_object*>{&header, &metadata, &data}) {
        // The byte is removed before the envelope is put around the rest. The envelope is thus
        // made for the shortened bytes, and it is the object's last field that runs short.
        std::vector<std::uint8_t> fields = object_bytes(*object);
        fields.pop_back(); // the last list's count is missing
        std::unique_ptr<vellumcrest_serialized_object> read;
        const std::vector<std::uint8_t> stored = envelope(fields);
        EXPECT_FALSE(try_serialize_object_from_array(static_cast<std::uint32_t>(stored.size()), stored.data(),
                                                     &VellumcrestFrontEndObjectBuilder,
                                                     object->get_class_tag(), read))
            << std::hex << object->get_class_tag();
        // A failed read must leave the pointer null, so that no half-filled object reaches the
        // caller.
        EXPECT_EQ(read, nullptr);
    }
}

} // namespace
} // namespace vc::test
