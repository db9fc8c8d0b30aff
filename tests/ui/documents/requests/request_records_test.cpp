// The records that carry document requests: their initial state, the order
// of the notification recipients, and who frees the objects the engine's
// records point at.
#include "engine/protocol/client/vellumcrest_client_object_parameters.h"
#include "ui/documents/requests/email_notification_params.h"
#include "ui/shell/actions/action.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vc::test::request_records_test {
namespace {

// Counts its destructions, so a test sees who freed it.
class TrackedObject : public vellumcrest_serialized_object
{
public:
    // Only a reference to the counter is kept, so the counter must outlive the object. The test
    // declares it before everything that owns one of these.
    explicit TrackedObject(int& destroyed) : destroyed_(destroyed) {}
    ~TrackedObject() override { ++destroyed_; }
    std::uint32_t get_class_tag() const override { return 0x7FFF0001; }
    std::uint32_t get_minimum_class_version() const override { return 1; }
    std::uint32_t get_class_version() const override { return 1; }
    void bufferize(vellumcrest_serializer&) override {}

private:
    int& destroyed_;
};

// Emptiness is judged by the size of the value alone.
bool IsEmptyUniqueId(const vellumcrest_object_unique_id& id)
{
    return id.get_value().GetSize() == 0;
}

TEST(RequestRecords, StartEmpty)
{
    struct Case
    {
        const char* record;
        // Each function makes its own record, so records of unrelated types fit into one table and
        // are checked by one loop.
        std::function<bool()> at_initial_state;
    };
    const std::vector<Case> cases = {
        {"create",
         [] {
             // The record is const and has no initialiser. The language refuses this for a class
             // that has no constructor of its own and leaves a plain member without a starting
             // value.
             const vellumcrest_client_create_object_parameters r;
             return r.user_directory_timestamp == 0 && r.object_kind == 0 && !r.skip_unique_id_check &&
                    !r.lock_after_creation && r.header == nullptr && r.metadata == nullptr &&
                    IsEmptyUniqueId(r.unique_id) && r.share_list.get_entry_count() == 0 &&
                    r.first_version_value == 0 && r.first_version_metadata == nullptr &&
                    r.private_data == nullptr;
         }},
        {"metadata",
         [] {
             const vellumcrest_client_modify_object_metadata_parameters r;
             return r.object_id == 0 && !r.skip_unique_id_check && !r.keep_locked && r.header == nullptr &&
                    r.metadata == nullptr && IsEmptyUniqueId(r.unique_id) && r.private_data == nullptr;
         }},
        {"share list",
         [] {
             const vellumcrest_client_modify_object_share_list_parameters r;
             return r.user_directory_timestamp == 0 && r.object_id == 0 && !r.keep_locked &&
                    r.share_list.get_entry_count() == 0 && !r.combined_view && r.private_data == nullptr;
         }},
        {"e-mail notification",
         [] {
             // The kind starts at 0, which differs from kDocuments: the test below finds 1 for
             // that one.
             const EMAIL_NOTIFICATION_PARAMS r;
             return r.CentralInterface == nullptr && r.ItemKind == 0 && r.ItemNames.isEmpty() &&
                    r.ItemPaths.isEmpty() && r.Recipients.empty();
         }},
        {"recipient",
         [] {
             const EMAIL_NOTIFICATION_PARAMS::RECIP r;
             return r.UserName.isEmpty() && r.FullName.isEmpty() && r.EmailAddress.isEmpty() &&
                    !r.OnEveryShareList;
         }},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(c.at_initial_state()) << c.record;
}

// The names are added as carol, bob, ann, the reverse of the alphabet, so a list that sorts its
// recipients would fail.
TEST(RequestRecords, RecipientsComeOutInTheOrderAddedAsCopies)
{
    // Not const, because it is overwritten after the recipient was added.
    QString bob_address = QStringLiteral("bob@office.example");
    EMAIL_NOTIFICATION_PARAMS params(nullptr, EMAIL_NOTIFICATION_PARAMS::kDocuments,
                                     {QStringLiteral("Plan.odt")},
                                     {QStringLiteral("Users\\bob's documents")});
    params.AddRecipient(QStringLiteral("carol"), QStringLiteral("Carol C"), QString(), false);
    params.AddRecipient(QStringLiteral("bob"), QString(), bob_address, true);
    params.AddRecipient(QStringLiteral("ann"), QStringLiteral("Ann A"), QStringLiteral("ann@office.example"),
                        false);
    // The recipient must still show the old address. One that kept a reference or a pointer to
    // this variable would now read "changed".
    bob_address = QStringLiteral("changed");

    ASSERT_EQ(params.Recipients.size(), 3u);
    EXPECT_EQ(params.Recipients[0]->UserName, "carol");
    // A recipient without an address is kept with an empty one rather than left out, and the same
    // holds for bob's missing full name.
    EXPECT_TRUE(params.Recipients[0]->EmailAddress.isEmpty());
    EXPECT_EQ(params.Recipients[1]->UserName, "bob");
    EXPECT_TRUE(params.Recipients[1]->FullName.isEmpty());
    EXPECT_EQ(params.Recipients[1]->EmailAddress, "bob@office.example");
    EXPECT_TRUE(params.Recipients[1]->OnEveryShareList);
    EXPECT_EQ(params.Recipients[2]->UserName, "ann");
    EXPECT_EQ(params.ItemKind, 1);
    EXPECT_EQ(params.ItemPaths, QStringList{QStringLiteral("Users\\bob's documents")});
}

// The first half shows that a record's pointers are mere views. The second hands the same header
// and metadata to an action, adds three more objects, and expects each of the five to be freed
// once.
TEST(RequestRecords, EngineRecordsLeaveTheirObjectsAndTheActionFreesThem)
{
    // Declared first, so that it is still there when the last tracked object adds to it.
    int destroyed = 0;
    auto header = std::make_unique<TrackedObject>(destroyed);
    auto metadata = std::make_unique<TrackedObject>(destroyed);
    {
        vellumcrest_client_create_object_parameters record;
        // The record gets plain pointers while the unique pointers outside keep the ownership.
        // Leaving the block destroys the record only.
        record.header = header.get();
        record.metadata = metadata.get();
    }
    EXPECT_EQ(destroyed, 0);

    {
        Action action;
        std::vector<CreateObjectEntry> entries(1);
        // From here on the entry owns the header, and the local pointer is null. The entries then
        // move into the action as a whole.
        entries[0].header = std::move(header);
        entries[0].metadata = std::move(metadata);
        entries[0].first_version_metadata = std::make_unique<TrackedObject>(destroyed);
        action.SetCreateObjects(1, 1, std::move(entries), false);
        MetadataChangeEntry change;
        change.private_data = std::make_unique<TrackedObject>(destroyed);
        // The change and the private data below go straight into the action's lists, so those
        // lists are checked for freeing their objects too, not just the create entries.
        action.metadata_changes.push_back(std::move(change));
        PrivateDataEntry private_data;
        private_data.private_data = std::make_unique<TrackedObject>(destroyed);
        action.private_data_objects.push_back(std::move(private_data));
        // The engine's view made at sending points at the same objects.
        action.engine_parameters.creations.push_back(action.create_parameters[0].Parameters());
        // Neither the moves nor making the engine's view may free an object.
        EXPECT_EQ(destroyed, 0);
    }
    // Header, metadata, first version metadata, the change's private data and the listed private
    // data make 5. If the engine's view freed its objects as well, header and metadata would be
    // destroyed twice.
    EXPECT_EQ(destroyed, 5);
}

} // namespace
} // namespace vc::test::request_records_test
