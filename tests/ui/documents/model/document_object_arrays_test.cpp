// The metadata's note and task lists in the serializer's owned-array form:
// count, the index array of empty entries, the class tag and version once,
// then the present entries' fields. A list says at most 0x100000 entries;
// one of another class or version is refused and left empty.
#include "support/log_capture.h"
#include "support/serializable_test_objects.h"
#include "support/test_vectors.h"
#include "support/ui/front_end_objects.h"
#include "ui/documents/model/document_metadata.h"

#include "engine/foundation/serialization/vellumcrest_serialization.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vc::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

void AppendVarint(Bytes& bytes, std::uint32_t value)
{
    while (value >= 0x80) {
        bytes.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    bytes.push_back(static_cast<std::uint8_t>(value));
}

// A metadata with no tasks and the given note list bytes.
Bytes MetadataWithNoteList(const Bytes& list)
{
    Bytes body;
    AppendVarint(body, VellumcrestDocumentMetadata::kClassTag);
    body.insert(body.end(), {0x02, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00});
    body.insert(body.end(), list.begin(), list.end());
    return envelope(body);
}

// The refusal reason of reading a note list, and the list afterwards.
std::optional<std::string> ReadNoteList(const Bytes& list, std::vector<std::unique_ptr<CNote>>& notes)
{
    const Bytes input = envelope(list);
    vellumcrest_serialization_buffer buffer;
    buffer.append(input.data(), static_cast<std::uint32_t>(input.size()));
    vellumcrest_serializer serializer(&buffer);
    serializer.deserialize();
    try {
        serializer.bufferize(notes);
    } catch (const vellumcrest_serialization_exception& refused) {
        return refused.reason();
    }
    return std::nullopt;
}

TEST(DocumentObjectArrays, TheLargestCountOfEmptyEntriesIsRead)
{
    Bytes list;
    AppendVarint(list, 0x100000);
    AppendVarint(list, 0x100000);
    for (std::uint32_t i = 0; i < 0x100000; ++i)
        AppendVarint(list, i);
    const auto metadata = read_front_end_object<VellumcrestDocumentMetadata>(MetadataWithNoteList(list));
    ASSERT_TRUE(metadata);
    ASSERT_EQ(metadata->GetNoteCount(), 0x100000);
    EXPECT_EQ(metadata->GetNote(0), nullptr);
    EXPECT_EQ(metadata->GetNote(0xFFFFF), nullptr);
    EXPECT_EQ(metadata->GetNoteAuthor(7), "");
}

TEST(DocumentObjectArrays, ACountAboveTheLimitIsRefusedBeforeAnyElementIsBuilt)
{
    // An element of another class follows: had one been built, its tag would
    // have been read and refused.
    Bytes list;
    AppendVarint(list, 0x100001);
    list.insert(list.end(), {0x00, 0x05, 0x02});
    LogCapture log;
    std::vector<std::unique_ptr<CNote>> notes;
    notes.push_back(std::make_unique<CNote>());
    EXPECT_EQ(ReadNoteList(list, notes), "vellumcrest_serializer::bufferize: failed sanity check");
    EXPECT_TRUE(notes.empty());
    EXPECT_FALSE(log.contains("vellumcrest_serializer::bufferize: invalid class tag z"));
    EXPECT_FALSE(read_front_end_object<VellumcrestDocumentMetadata>(MetadataWithNoteList(list)));
}

// Holds a note list, so that the list alone can be written.
class NoteListHolder : public vellumcrest_serialized_object
{
public:
    std::uint32_t get_class_tag() const override { return 0x7F; }
    std::uint32_t get_minimum_class_version() const override { return 1; }
    std::uint32_t get_class_version() const override { return 1; }
    void bufferize(vellumcrest_serializer& serializer) override { serializer.bufferize(notes); }
    std::vector<std::unique_ptr<CNote>> notes;
};

Bytes WrittenList(NoteListHolder& holder)
{
    const Bytes bytes = object_bytes(holder);
    return Bytes(bytes.begin() + 2, bytes.end()); // without the holder's tag and version
}

TEST(DocumentObjectArrays, AListOfEmptyEntriesCarriesNoTagOrVersion)
{
    NoteListHolder holder;
    holder.notes.resize(2);
    EXPECT_EQ(to_hex(WrittenList(holder)), "02020001"); // count 2, empty entries [0, 1]

    holder.notes.push_back(std::make_unique<CNote>());
    holder.notes.push_back(std::make_unique<CNote>());
    holder.notes.back()->Parent = 2;
    // count 4, empty entries [0, 1], tag 0x10002 and version 2 once, two notes
    EXPECT_EQ(to_hex(WrittenList(holder)), "04"
                                           "020001"
                                           "828004"
                                           "02"
                                           "0000010001000100ffffffff0f00" // parent -1
                                           "00000100010001000200");       // parent 2
}

TEST(DocumentObjectArrays, AnElementOfAnotherClassOrVersionEmptiesTheListAndThrows)
{
    struct Case
    {
        const char* what;
        Bytes list;
        const char* reason;
    };
    const Case cases[] = {
        {"a task list read as notes",
         {0x01, 0x00, 0x83, 0x80, 0x04, 0x02},
         "vellumcrest_serializer::bufferize: invalid class tag z"},
        {"tag 0", {0x01, 0x00, 0x00, 0x02}, "vellumcrest_serializer::bufferize: invalid class tag z"},
        {"version 0",
         {0x01, 0x00, 0x82, 0x80, 0x04, 0x00},
         "vellumcrest_serializer::bufferize: invalid class version"},
        {"version 3",
         {0x01, 0x00, 0x82, 0x80, 0x04, 0x03},
         "vellumcrest_serializer::bufferize: invalid class version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        std::vector<std::unique_ptr<CNote>> notes;
        notes.push_back(std::make_unique<CNote>());
        EXPECT_EQ(ReadNoteList(c.list, notes), std::optional<std::string>(c.reason));
        EXPECT_TRUE(notes.empty());
        EXPECT_TRUE(log.contains(c.reason));
        EXPECT_FALSE(log.contains("vellumcrest_serializer::bufferize: invalid object"));
    }
}

} // namespace
} // namespace vc::test
