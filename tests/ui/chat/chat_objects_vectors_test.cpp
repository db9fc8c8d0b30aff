// The stored forms of a chat line and of the chat state against known bytes
// (tests/data/vectors/chat_objects.vec): each case reads through the
// front-end object builder by its class tag and writes back to the same
// bytes. A typing notice, a line never filled and the state's record are
// also spelled out field by field, so that the layout itself is checked.
//
// With VC_WRITE_VECTORS=1 the file is made again from the objects below.
#include "support/serializable_test_objects.h"
#include "support/test_vectors.h"
#include "support/ui/front_end_objects.h"
#include "ui/chat/model/vellumcrest_chat.h"
#include "ui/chat/state/chat_state.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace {

// Builds a few chat lines and chat states in code and holds them against stored bytes in both
// directions. NamedObjects is the one list behind the vector file: WriteVectors makes a case from
// each entry, and the first test looks each case up there by name, so file and list must agree.
// The state cases share the two static windows of FirstWindow and SecondWindow. The later tests
// need no file: they spell the bytes in hex or write and read back in memory.
constexpr const char* kVectorFile = "chat_objects.vec";

// 2008-01-10 21:20:00 UTC.
constexpr std::int64_t kStart = 1'200'000'000;

// A frame with a fixed record and nothing else, enough for a state to write it. GetChatRecord
// hands out a reference into this object, so the window must outlive each use of that reference.
struct ChatVectorWindow : ChatStateFrame
{
    explicit ChatVectorWindow(ChatStateInfo chat_record) : record(std::move(chat_record)) {}
    const ChatStateInfo& GetChatRecord() const override { return record; }
    ChatStateInfo record;
};

// Creator is filled although it is not written, so that the read-back test can tell a lost creator
// from one that was empty all along.
ChatStateInfo Record(std::int32_t trust, std::int64_t start, std::int64_t end, WipedTextList participants,
                     const char* log)
{
    ChatStateInfo record;
    record.TrustLevel = trust;
    record.StartTime = start;
    record.EndTime = end;
    record.Creator = "alice"; // never stored
    record.Participants = std::move(participants);
    record.Log = log;
    return record;
}

// Static because TwoWindowsAndOnePendingLog hands out a state that keeps only a pointer to the
// window; a local window would be gone before the state is written.
ChatVectorWindow& FirstWindow()
{
    static ChatVectorWindow window(Record(3, kStart, kStart, {"alice", "Bob"}, "{\\rtf1 hi}"));
    return window;
}

ChatVectorWindow& SecondWindow()
{
    static ChatVectorWindow window(Record(1, kStart + 60, kStart + 60, {"alice", "carol"}, ""));
    return window;
}

ChatStateInfo PendingLog()
{
    return Record(2, kStart - 3600, kStart - 60, {"bob", "Dave", "erin"}, "{\\rtf1 bye}");
}

// The second id does not fit in 32 bits. The ids find windows in memory only; they are not among
// the stored bytes.
std::unique_ptr<CChatState> TwoWindowsAndOnePendingLog()
{
    auto state = std::make_unique<CChatState>();
    state->AddFrame(7, &FirstWindow());
    state->AddFrame(0x123456789, &SecondWindow());
    state->AddChatStateInfo(PendingLog());
    return state;
}

struct NamedObject
{
    std::uint32_t tag;
    // A maker and not an object, so that each use gets a fresh one and the map can be filled from
    // an initializer list, which copies its entries.
    std::function<std::unique_ptr<vellumcrest_serialized_object>()> make;
};

// The map sorts by name, so WriteVectors writes the cases in name order, whatever their order
// here.
std::map<std::string, NamedObject> NamedObjects()
{
    return {
        {"empty state", {CChatState::kClassTag, [] { return std::make_unique<CChatState>(); }}},
        {"two open windows and one pending log",
         {CChatState::kClassTag, [] { return TwoWindowsAndOnePendingLog(); }}},
        {"typing notice",
         {VellumcrestChat::kClassTag,
          [] { return std::make_unique<VellumcrestChat>("bob", "", VellumcrestChat::kTypingNotice); }}},
        {"chat message",
         {VellumcrestChat::kClassTag,
          [] {
              // The literal is split because a hex escape takes in every hex digit after it:
              // joined, \x9f and the letter e would be read as one escape.
              return std::make_unique<VellumcrestChat>("bob",
                                                       "Gr\xc3\xbc\xc3\x9f"
                                                       "e",
                                                       VellumcrestChat::kMessage);
          }}},
        {"never-filled chat line",
         {VellumcrestChat::kClassTag, [] { return std::make_unique<VellumcrestChat>(); }}},
    };
}

void WriteVectors()
{
    vc::test::VectorWriter writer(
        "The chat line and the chat state as stored: `stored` is one envelope holding the object named by "
        "`name`, of class tag `tag`.\nMade by chat_objects_vectors_test.cpp (VC_WRITE_VECTORS=1).");
    for (const auto& [name, named] : NamedObjects()) {
        const auto object = named.make();
        writer.begin_case(name)
            .number("tag", named.tag)
            .bytes("stored", vc::test::write_front_end_object(*object));
    }
    writer.save(vc::test::vector_file(kVectorFile));
}

// Gives null when the bytes are refused, so a caller can test the result alone.
std::unique_ptr<vellumcrest_serialized_object> ReadByTag(const std::vector<std::uint8_t>& stored,
                                                         std::uint32_t tag)
{
    std::unique_ptr<vellumcrest_serialized_object> read;
    if (!try_serialize_object_from_array(static_cast<std::uint32_t>(stored.size()), stored.data(),
                                         &VellumcrestFrontEndObjectBuilder, tag, read))
        return nullptr;
    return read;
}

// Joins the fields without separators; the commas in the calls only show a reader where one field
// ends.
std::string Hex(const std::vector<const char*>& fields)
{
    std::string joined;
    for (const char* field : fields)
        joined += field;
    return joined;
}

TEST(ChatObjectVectors, EachCaseReadsByItsTagAndWritesTheSameBytes)
{
    // Writing comes first, so a run that makes the file again also checks the new file below.
    if (vc::test::writing_vectors())
        WriteVectors();
    const auto named = NamedObjects();
    int cases = 0;
    for (const vc::test::VectorCase& c :
         vc::test::read_vector_cases(kVectorFile, {"name", "tag", "stored"})) {
        const auto expected = named.find(c.text("name"));
        ASSERT_NE(expected, named.end()) << c.label();
        ASSERT_EQ(c.number("tag"), expected->second.tag) << c.label();
        const std::vector<std::uint8_t> stored = c.bytes("stored");
        const auto read = ReadByTag(stored, expected->second.tag);
        ASSERT_TRUE(read) << c.label();
        EXPECT_EQ(read->version, 2u) << c.label();
        // A state read back holds pending logs where the made one has windows, yet both must give
        // the same bytes: the windows' records come first in either.
        EXPECT_EQ(vc::test::to_hex(vc::test::write_front_end_object(*read)), vc::test::to_hex(stored))
            << c.label();
        const auto made = expected->second.make();
        EXPECT_EQ(vc::test::to_hex(vc::test::write_front_end_object(*made)), vc::test::to_hex(stored))
            << c.label();
        ++cases;
    }
    // The loop sees only what the file holds; the count catches an object whose case is absent
    // from it.
    EXPECT_EQ(cases, static_cast<int>(named.size()));
}

TEST(ChatObjectVectors, ChatLinesAreStoredFieldByField)
{
    struct Case
    {
        const char* what;
        VellumcrestChat line;
        std::string hex;
    };
    // The typing notice in parts: 928004 is the class tag, seven bits to a byte with the lowest
    // first (0x12 + 4 * 16384 = 0x10012), 02 the version, 01 03 626f62 a string tag, a length of 3
    // and "bob", 0100 the empty text, and 02 the kind.
    const Case cases[] = {
        {"typing notice", VellumcrestChat("bob", "", VellumcrestChat::kTypingNotice),
         Hex({"928004", "02", "0103626f62", "0100", "02"})},
        {"never filled", VellumcrestChat(), Hex({"928004", "02", "0100", "0100", "00"})},
    };
    for (const Case& c : cases) {
        VellumcrestChat line = c.line;
        EXPECT_EQ(vc::test::to_hex(vc::test::object_bytes(line)), c.hex) << c.what;
        const auto read =
            vc::test::read_front_end_object<VellumcrestChat>(vc::test::write_front_end_object(line));
        ASSERT_TRUE(read) << c.what;
        EXPECT_EQ(*read, c.line) << c.what;
    }
}

TEST(ChatObjectVectors, TheStateIsStoredAsACountThenTheWindowsRecordsThenThePendingOnes)
{
    CChatState empty;
    EXPECT_EQ(vc::test::to_hex(vc::test::object_bytes(empty)), "9380040200");

    // One window and one pending log.
    ChatVectorWindow window(Record(3, 1, 2, {"a", "b"}, "L"));
    CChatState state;
    state.AddFrame(5, &window);
    // The start of 0x80 is the smallest number that needs two bytes, 80 01; up to 0x7f one byte
    // does.
    state.AddChatStateInfo(Record(1, 0x80, 3, {}, ""));
    EXPECT_EQ(vc::test::to_hex(vc::test::object_bytes(state)),
              Hex({"938004", "02", "02", // two records
                   "03", "01", "02",
                   "02"
                   "010161"
                   "010162",
                   "01014c",                            // the window's: no creator
                   "01", "8001", "03", "00", "0100"})); // the pending one
}

TEST(ChatObjectVectors, ReadingBackMakesEveryRecordAPendingLog)
{
    const auto written = TwoWindowsAndOnePendingLog();
    const auto read = vc::test::read_front_end_object<CChatState>(vc::test::write_front_end_object(*written));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetFrameCount(), 0);
    EXPECT_EQ(read->GetStartPosition(), CChatState::kNoPosition);
    EXPECT_FALSE(read->HasOrphans(7));
    EXPECT_FALSE(read->HasOrphans(0x123456789));
    ASSERT_EQ(read->GetChatStateInfoCount(), 3);

    // The windows first, in the map's order, then the pending log.
    std::vector<const ChatStateInfo*> expected;
    // GetNextFrame moves position on by itself, and the loop ends once it becomes kNoPosition.
    int position = written->GetStartPosition();
    while (position != CChatState::kNoPosition) {
        std::int64_t chat_id = 0;
        expected.push_back(&written->GetNextFrame(position, chat_id)->GetChatRecord());
    }
    // Kept in a named local because expected holds a pointer to it until the end of the test.
    const ChatStateInfo pending = PendingLog();
    expected.push_back(&pending);
    for (int i = 0; i < 3; ++i) {
        const ChatStateInfo& back = read->GetChatStateInfo(i);
        const ChatStateInfo& was = *expected[static_cast<std::size_t>(i)];
        EXPECT_TRUE(back.Creator.empty()) << i;
        EXPECT_EQ(back.TrustLevel, was.TrustLevel) << i;
        EXPECT_EQ(back.StartTime, was.StartTime) << i;
        EXPECT_EQ(back.EndTime, was.EndTime) << i;
        EXPECT_EQ(PlainTexts(back.Participants), PlainTexts(was.Participants)) << i;
        EXPECT_EQ(back.Log, was.Log) << i;
    }
}

TEST(ChatObjectVectors, MalformedStoredBytesAreRefused)
{
    struct Case
    {
        const char* what;
        std::string body_hex;
    };
    // Each body is right up to one fault. The cut line promises 3 bytes of name and has 2;
    // ffffffff0f is a count of 4294967295 with nothing after it; the last state has 02 where the
    // log's string tag 01 belongs.
    const Case cases[] = {
        {"a chat line of kind 3", Hex({"928004", "02", "0103626f62", "0100", "03"})},
        {"a chat line of version 1", Hex({"928004", "01", "0100", "0100", "00"})},
        {"a chat line cut short", Hex({"928004", "02", "0103626f"})},
        {"a state counting more records than its bytes hold", Hex({"938004", "02", "ffffffff0f"})},
        {"a state whose record is cut short", Hex({"938004", "02", "01", "03", "01", "02"})},
        {"a state whose log has no string tag", Hex({"938004", "02", "01", "03", "01", "02", "00", "024c"})},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> stored = vc::test::envelope(vc::test::from_hex(c.body_hex));
        // The class tag is chosen by how the body begins, so that a case is refused for its own
        // fault and not for being read as the other class.
        const std::uint32_t tag =
            c.body_hex.rfind("928004", 0) == 0 ? VellumcrestChat::kClassTag : CChatState::kClassTag;
        EXPECT_FALSE(ReadByTag(stored, tag)) << c.what;
    }
}

TEST(ChatObjectVectors, TheFactoryBuildsBothClassesByTheirTags)
{
    for (const std::uint32_t tag : {VellumcrestChat::kClassTag, CChatState::kClassTag}) {
        EXPECT_TRUE(IsFrontEndClassRegistered(tag)) << std::hex << tag;
        const auto object = VellumcrestFrontEndObjectBuilder(tag);
        ASSERT_TRUE(object) << std::hex << tag;
        EXPECT_EQ(object->get_class_tag(), tag);
        EXPECT_EQ(object->get_minimum_class_version(), 2u);
        EXPECT_EQ(object->get_class_version(), 2u);
    }
}

} // namespace
