// The user interface's object builder: every registered tag gives an object
// that answers that tag; tags outside the table and tags whose area has not
// registered its class are refused with a reason, and the reader of a stream
// holding one refuses it while the program goes on.
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "support/log_capture.h"
#include "support/serializable_test_objects.h"
#include "support/test_vectors.h"
#include "support/ui/front_end_objects.h"
#include "ui/shell/options/user_options.h"
#include "ui/shell/types/front_end_object_builder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

namespace {

TEST(FrontEndObjectBuilder, EachRegisteredTagGivesAnObjectOfThatTag)
{
    // The list is written out and not taken from the table, so a class that loses its registration
    // fails here. It jumps from 0x1000B to 0x10010; the tags between are not expected by this
    // test.
    const std::uint32_t registered[] = {0xFFFF,  0x10000, 0x10001, 0x10002, 0x10003, 0x10004,
                                        0x10005, 0x10006, 0x10007, 0x10008, 0x10009, 0x1000A,
                                        0x1000B, 0x10010, 0x10011, 0x10012, 0x10013, 0x10014,
                                        0x10015, 0x10016, 0x10017, 0x10018, 0x10019, 0x1001A};
    for (const std::uint32_t tag : registered) {
        EXPECT_TRUE(IsFrontEndClassRegistered(tag)) << std::hex << tag;
        const auto object = VellumcrestFrontEndObjectBuilder(tag);
        // Stops the test on a null result, since the next lines dereference the object.
        ASSERT_TRUE(object) << std::hex << tag;
        EXPECT_EQ(object->get_class_tag(), tag);
        // A newly built object has version 0, before any stream has filled it.
        EXPECT_EQ(object->version, 0u);
    }
}

TEST(FrontEndObjectBuilder, TheTableNamesEveryTagOnce)
{
    // The lookup gives a pointer to the table entry, null when there is none. Wrapping the
    // expected name in std::string makes the comparison one of text and not of addresses.
    EXPECT_EQ(find_front_end_class_tag(0xFFFF)->class_name, std::string("COptions"));
    EXPECT_EQ(find_front_end_class_tag(0x10014)->class_name, std::string("COfficeOptions"));
    EXPECT_EQ(find_front_end_class_tag(0x1001A)->class_name, std::string("VellumcrestExportShareGroups"));
    // 0xFFFE and 0x1001B lie one below and one above the lowest and highest tags looked up here,
    // so they catch a range check that is off by one.
    EXPECT_FALSE(find_front_end_class_tag(0xFFFE));
    EXPECT_FALSE(find_front_end_class_tag(0x1001B));
    EXPECT_FALSE(find_front_end_class_tag(15)); // an engine tag
}

TEST(FrontEndObjectBuilder, TagsItCannotBuildAreRefusedWithTheirReason)
{
    struct Case
    {
        std::uint32_t tag;
        const char* reason;
    };
    const Case cases[] = {
        {0xFFFE, "VellumcrestFrontEndObjectBuilder: unknown class tag 0xFFFE"},
        {0x1001B, "VellumcrestFrontEndObjectBuilder: unknown class tag 0x1001B"},
        {0, "VellumcrestFrontEndObjectBuilder: unknown class tag 0x0"},
    };
    // Copied into a vector so that a tag found at run time can join the fixed cases.
    std::vector<Case> refused(std::begin(cases), std::end(cases));
    // A tag of the table whose area has not landed yet, while there is one.
    std::string not_available;
    // Takes the first table entry without a registered class and stops. When every entry is
    // registered nothing is added, and the test runs with the three fixed cases alone.
    for (const front_end_class_tag_entry& entry : kFrontEndClassTags) {
        if (IsFrontEndClassRegistered(entry.tag))
            continue;
        char tag_text[16];
        std::snprintf(tag_text, sizeof tag_text, "0x%X", static_cast<unsigned>(entry.tag));
        not_available = std::string("VellumcrestFrontEndObjectBuilder: class tag ") + tag_text + " (" +
                        entry.class_name + ") is not available in this program";
        // The case keeps a bare pointer into not_available. That holds because the string is
        // declared outside the loop, outlives the cases and is not changed after this line.
        refused.push_back({entry.tag, not_available.c_str()});
        break;
    }
    for (const Case& c : refused) {
        EXPECT_FALSE(IsFrontEndClassRegistered(c.tag));
        // A new capture for each case, so a message logged for an earlier tag cannot satisfy the
        // check for this one.
        vc::test::LogCapture log;
        try {
            (void)VellumcrestFrontEndObjectBuilder(c.tag);
            // Reached only when the builder returned instead of throwing. The exception's reason
            // and the logged line are both compared with the same text.
            ADD_FAILURE() << "built 0x" << std::hex << c.tag;
        } catch (const vellumcrest_serialization_exception& refusal) {
            EXPECT_EQ(refusal.reason(), c.reason);
        }
        EXPECT_TRUE(log.contains(c.reason)) << c.reason;
    }
}

// Swaps the tag at the head of a valid options stream and keeps the fields behind it, so the tag
// is the one thing that can make the reader refuse.
TEST(FrontEndObjectBuilder, AStreamOfAnUnbuildableTagIsRefusedAndTheProgramGoesOn)
{
    struct Case
    {
        const char* tag_varint;
        const char* refusal; // empty: read
    };
    // Seven bits to a byte, lowest first, with the top bit set while more follow: 0xFFFF gives ff,
    // ff and then the remaining 3 as 03, and 0xFFFE differs only in its first byte, fe.
    std::vector<Case> cases = {
        {"ffff03", ""},
        {"feff03", "VellumcrestFrontEndObjectBuilder: unknown class tag 0xFFFE"},
    };
    // A tag of the table whose area has not landed yet, while there is one,
    // written as the stream's variable-length number.
    std::string unbuildable_varint;
    // Both strings live outside the loop because the added case points into them; they must stay
    // unchanged once it has been pushed.
    std::string unbuildable_refusal;
    for (const front_end_class_tag_entry& entry : kFrontEndClassTags) {
        if (IsFrontEndClassRegistered(entry.tag))
            continue;
        static constexpr char kHexDigits[] = "0123456789abcdef";
        // Writes a byte before testing what is left, so even a tag of 0 would give one byte. A tag
        // of 0x1000C would go 0x0C with the top bit as 8c, then rest 0x200 as 80, then rest 4 as
        // 04: "8c8004".
        for (std::uint32_t rest = entry.tag;;) {
            const unsigned byte = (rest & 0x7F) | (rest > 0x7F ? 0x80 : 0);
            unbuildable_varint += kHexDigits[byte >> 4];
            unbuildable_varint += kHexDigits[byte & 0xF];
            rest >>= 7;
            if (rest == 0)
                break;
        }
        char tag_text[16];
        std::snprintf(tag_text, sizeof tag_text, "0x%X", static_cast<unsigned>(entry.tag));
        unbuildable_refusal = std::string("VellumcrestFrontEndObjectBuilder: class tag ") + tag_text + " (" +
                              entry.class_name + ") is not available in this program";
        cases.push_back({unbuildable_varint.c_str(), unbuildable_refusal.c_str()});
        break;
    }
    COptions options;
    const std::vector<std::uint8_t> fields = vc::test::object_bytes(options);
    // Confirms that the tag fills exactly the first three bytes, which the loop below relies on
    // when it skips them.
    ASSERT_EQ(vc::test::to_hex(std::vector<std::uint8_t>(fields.begin(), fields.begin() + 3)), "ffff03");
    for (const Case& c : cases) {
        std::vector<std::uint8_t> body = vc::test::from_hex(c.tag_varint);
        // For "ffff03" this rebuilds the original bytes exactly, so the first case shows that the
        // splicing itself does no harm. The envelope is made afterwards, around the finished body.
        body.insert(body.end(), fields.begin() + 3, fields.end());
        const std::vector<std::uint8_t> stored = vc::test::envelope(body);
        std::unique_ptr<vellumcrest_serialized_object> read;
        // The reader turns the builder's exception into a status, so nothing is caught here: the
        // reason in the status must equal the builder's text, or be empty on success.
        const vc::Status status =
            try_serialize_object_from_array(static_cast<std::uint32_t>(stored.size()), stored.data(),
                                            &VellumcrestFrontEndObjectBuilder, COptions::kClassTag, read);
        EXPECT_EQ(status.reason(), c.refusal) << c.tag_varint;
        // An object must come back exactly when no refusal is expected; a refused stream leaves
        // the pointer null.
        EXPECT_EQ(read != nullptr, *c.refusal == 0) << c.tag_varint;
    }
}

} // namespace
