/*
 * Checks what vc::messages::MakeMessageCreationEntry builds from a reader list, a sender, two
 * owned objects and a stamp. One test compares the share list made from several reader lists. The
 * other follows the header and metadata by address into the entry and on into the parameters taken
 * from it. EntriesOf turns a share list into name and permission pairs, so that one comparison
 * covers names, rights and order.
 */
#include "ui/messages/controller/message_creation_entry.h"

#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "ui/messages/model/message_metadata.h"
#include "ui/messages/model/vellumcrest_message.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using ShareEntries = std::vector<std::pair<std::string, std::int32_t>>;

ShareEntries EntriesOf(const vellumcrest_object_share_list& list)
{
    ShareEntries entries;
    for (int index = 0; index < list.get_entry_count(); ++index)
        entries.emplace_back(list.get_entry(index).get_name(), list.get_entry(index).get_permissions());
    return entries;
}

TEST(MessageCreationEntryTest, ReadersGetTheReadRightAndTheSenderEveryRight)
{
    constexpr std::int32_t kRead = vc::share_permission::kReader;
    constexpr std::int32_t kAll = vc::share_permission::kMask;
    struct Case
    {
        const char* what;
        std::vector<std::string> readers;
        ShareEntries expected;
    };
    // The sender is added to the readers and the names come out sorted: carol and bob sent by
    // alice give alice, bob, carol. A sender who is also named as a reader keeps the full mask,
    // not the read right.
    const Case cases[] = {
        {"sorted, sender last written",
         {"carol", "bob"},
         {{"alice", kAll}, {"bob", kRead}, {"carol", kRead}}},
        {"a name given twice is one entry", {"bob", "bob"}, {{"alice", kAll}, {"bob", kRead}}},
        {"a message to oneself", {"alice"}, {{"alice", kAll}}},
        {"the sender among others", {"zed", "alice"}, {{"alice", kAll}, {"zed", kRead}}},
        {"no reader", {}, {{"alice", kAll}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CreateObjectEntry entry =
            vc::messages::MakeMessageCreationEntry(c.readers, "alice", std::make_unique<VellumcrestMessage>(),
                                                   std::make_unique<VellumcrestMessageMetadata>(), 77);
        EXPECT_EQ(EntriesOf(entry.fields.share_list), c.expected);
    }
}

TEST(MessageCreationEntryTest, CarriesTheObjectsStampKindAndOneVersion)
{
    auto header = std::make_unique<VellumcrestMessage>();
    header->Subject = "Figures";
    // The addresses are taken before the moves, because both pointers are null afterwards.
    const VellumcrestMessage* const header_address = header.get();
    auto metadata = std::make_unique<VellumcrestMessageMetadata>();
    const VellumcrestMessageMetadata* const metadata_address = metadata.get();

    const CreateObjectEntry entry = vc::messages::MakeMessageCreationEntry(
        {"bob"}, "alice", std::move(header), std::move(metadata), 9001);

    EXPECT_EQ(entry.fields.user_directory_timestamp, 9001);
    EXPECT_EQ(entry.fields.object_kind, 2u);
    EXPECT_FALSE(entry.fields.skip_unique_id_check);
    EXPECT_FALSE(entry.fields.lock_after_creation);
    EXPECT_EQ(entry.fields.first_version_value, 1u);
    EXPECT_EQ(entry.header.get(), header_address);
    EXPECT_EQ(entry.metadata.get(), metadata_address);
    EXPECT_TRUE(entry.fields.unique_id.is_null()) << "the office refuses an empty value";
    EXPECT_EQ(entry.first_version_metadata, nullptr);
    EXPECT_EQ(entry.private_data, nullptr);
    // The parameters point at the very objects the entry owns, so the entry has to outlive them.
    const vellumcrest_client_create_object_parameters parameters = entry.Parameters();
    EXPECT_EQ(parameters.header, header_address);
    EXPECT_EQ(parameters.metadata, metadata_address);
}

} // namespace
