// The stored form of the document objects against known bytes
// (tests/data/vectors/document_objects.vec): a default and a filled object
// of each of the six classes, the filled metadata holding two notes (one a
// reply) and two tasks. Each case reads through the front-end object builder
// and writes back to the very same bytes; destroying what was read releases
// every text it held, zeroed.
//
// With VC_WRITE_VECTORS=1 the file is made again from the objects below.
#include "document_fixtures.h"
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

constexpr const char* kDocumentObjectsVectorFile = "document_objects.vec";

struct NamedObject
{
    std::string name;
    std::function<std::unique_ptr<vellumcrest_serialized_object>()> make;
    // Every non-empty text the object holds, lists included.
    std::vector<std::string> texts;
};

template <class T> std::function<std::unique_ptr<vellumcrest_serialized_object>()> Default()
{
    return [] { return std::make_unique<T>(); };
}

template <class T> std::function<std::unique_ptr<vellumcrest_serialized_object>()> Copy(T object)
{
    return [object] { return std::make_unique<T>(object); };
}

std::vector<NamedObject> NamedObjects()
{
    const DocumentWithNotesAndTasks document;
    const std::vector<std::string> question = {"Figures?", "Are the figures final?", "alice", "bob", "carol"};
    const std::vector<std::string> reply = {"Re: Figures?", "Not yet.", "bob", "alice"};
    const std::vector<std::string> open_task = {"Check totals", "Rows 4 to 9", "alice", "bob"};
    const std::vector<std::string> complete_task = {"Bob Smith", "Collect receipts", "carol", "bob", "dave"};
    VellumcrestDocumentMetadata metadata = document.metadata;
    metadata.SetHeader(nullptr); // the header is gone when the copies are made
    std::vector<std::string> metadata_texts = {"bob", "carol"};
    for (const auto* texts : {&open_task, &complete_task, &question, &reply})
        metadata_texts.insert(metadata_texts.end(), texts->begin(), texts->end());

    return {
        {"header default", Default<VellumcrestDocument>(), {}},
        {"header filled",
         Copy(document.header),
         {"Plan 2006.doc", "Draft", "Budget plan for the year", "bob", "carol", "Projects", "2006"}},
        {"metadata default", Default<VellumcrestDocumentMetadata>(), {}},
        {"metadata with two notes and two tasks", Copy(metadata), metadata_texts},
        {"note default", Default<CNote>(), {}},
        {"note filled", Copy(QuestionNote()), question},
        {"task default", Default<CTask>(), {}},
        {"task filled", Copy(CompleteTask()), complete_task},
        {"version metadata default", Default<VellumcrestDocumentVersionMetadata>(), {}},
        {"version metadata filled", Copy(FilledVersionMetadata()), {"Second draft with totals"}},
        {"private data default", Default<VellumcrestDocumentPrivateData>(), {}},
        {"private data filled", Copy(FilledPrivateData()), {"Ask Bob"}},
    };
}

void WriteVectors()
{
    VectorWriter writer("The document objects as stored: `stored` is one envelope holding the object named\n"
                        "by `name`, of the class `tag`.\n"
                        "Made by document_objects_vectors_test.cpp (VC_WRITE_VECTORS=1).");
    for (const NamedObject& named : NamedObjects()) {
        const auto object = named.make();
        writer.begin_case(named.name)
            .number("tag", object->get_class_tag())
            .bytes("stored", write_front_end_object(*object));
    }
    writer.save(vector_file(kDocumentObjectsVectorFile));
}

std::unique_ptr<vellumcrest_serialized_object> Read(const std::vector<std::uint8_t>& stored,
                                                    std::uint32_t tag)
{
    std::unique_ptr<vellumcrest_serialized_object> object;
    const vc::Status status =
        try_serialize_object_from_array(static_cast<std::uint32_t>(stored.size()), stored.data(),
                                        &VellumcrestFrontEndObjectBuilder, tag, object);
    EXPECT_TRUE(status) << status.reason();
    return object;
}

std::vector<std::size_t> SortedLengths(const std::vector<std::string>& texts)
{
    std::vector<std::size_t> lengths;
    for (const std::string& text : texts)
        lengths.push_back(text.size());
    std::sort(lengths.begin(), lengths.end());
    return lengths;
}

TEST(DocumentObjectVectors, EachCaseReadsAndWritesBackTheSameBytesAndReleasesItsTextsZeroed)
{
    if (writing_vectors())
        WriteVectors();
    const std::vector<NamedObject> named = NamedObjects();
    std::size_t seen = 0;
    for (const VectorCase& c : read_vector_cases(kDocumentObjectsVectorFile, {"name", "tag", "stored"})) {
        SCOPED_TRACE(c.label());
        const auto expected = std::find_if(named.begin(), named.end(),
                                           [&](const NamedObject& n) { return n.name == c.text("name"); });
        ASSERT_NE(expected, named.end());
        ++seen;
        const std::vector<std::uint8_t> stored = c.bytes("stored");
        const auto tag = static_cast<std::uint32_t>(c.number("tag"));
        EXPECT_EQ(to_hex(write_front_end_object(*expected->make())), to_hex(stored));

        auto read = Read(stored, tag);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->get_class_tag(), tag);
        EXPECT_EQ(read->version, 2u);
        EXPECT_EQ(to_hex(write_front_end_object(*read)), to_hex(stored));

        SecureReleaseRecorder recorder;
        read.reset();
        std::vector<std::size_t> released;
        for (const SecureRelease& release : recorder.seen())
            released.push_back(release.length);
        std::sort(released.begin(), released.end());
        EXPECT_EQ(released, SortedLengths(expected->texts));
        EXPECT_TRUE(recorder.all_zeroed());
    }
    EXPECT_EQ(seen, named.size());
}

// The field order, spelled out for the two objects with the most fields.
TEST(DocumentObjectVectors, DefaultHeaderAndPrivateDataAreStoredByteForByte)
{
    VellumcrestDocument header;
    EXPECT_EQ(to_hex(object_bytes(header)), "808004" // class tag 0x10000
                                            "02"     // class version 2
                                            "0100"   // name
                                            "0100"   // status
                                            "0100"   // description
                                            "00"     // notes revision
                                            "0100"   // last notes editor
                                            "00"     // tasks status
                                            "00"     // earliest due time
                                            "00"     // tasks revision
                                            "0100"   // last tasks editor
                                            "00"     // folders
                                            "00");   // has notes
    VellumcrestDocumentPrivateData data;
    EXPECT_EQ(to_hex(object_bytes(data)), "858004" // class tag 0x10005
                                          "02"     // class version 2
                                          "00"     // last read version
                                          "00"     // flag colour
                                          "0100"   // flag text
                                          "000100" // the three further numbers
                                          "000000" // notes, tasks and share list seen
                                          "00"     // hidden
                                          "00");   // receipts sent
}

TEST(DocumentObjectVectors, TimesAreSignedSecondsWrittenAsUnsignedVarints)
{
    CNote note;
    note.Time = -1;
    const std::vector<std::uint8_t> bytes = object_bytes(note);
    // class tag, version, type, then the ten-byte varint of 2^64 - 1
    EXPECT_EQ(to_hex(std::vector<std::uint8_t>(bytes.begin() + 5, bytes.begin() + 15)),
              "ffffffffffffffffff01");
    const auto read = read_front_end_object<CNote>(serialize_to_bytes(note));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Time, -1);
}

} // namespace
} // namespace vc::test
