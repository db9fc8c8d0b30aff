// A user's private data of a document: the read rules, the change sets bit
// by bit on one fixed private data, complete copies, and which versions ask
// the user for a receipt.
#include "document_fixtures.h"
#include "support/key_session.h"
#include "support/shell/fake_engine.h"
#include "support/test_users.h"
#include "ui/documents/model/document_private_data_changes.h"

#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/users/vellumcrest_user.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace vc::test {
namespace {

using Changes = VellumcrestDocumentPrivateDataChanges;
using Receipts = std::vector<std::uint32_t>;

// Every field of a private data, to compare whole objects.
struct Fields
{
    // Declared in the order FieldsOf lists its values; the two must change together, since the
    // braces there fill the members by position.
    std::int32_t last_read;
    std::uint32_t flag_colour;
    std::string flag_text;
    std::array<std::uint32_t, 3> further;
    std::uint32_t notes_seen, tasks_seen, share_list_seen;
    bool hidden;
    Receipts receipts;
    // Compares member by member, the receipts in their order, so a change that touches a field it
    // should not is noticed as well.
    bool operator==(const Fields&) const = default;
};

Fields FieldsOf(const VellumcrestDocumentPrivateData& data)
{
    return {data.LastReadVersion, data.FlagColour, data.FlagText.str(),
            data.FurtherNumbers,  data.NotesSeen,  data.TasksSeen,
            data.ShareListSeen,   data.Hidden,     data.ReceiptsSent};
}

// Lets GoogleTest print both sides of a failed comparison in readable form. It stands in the
// namespace of Fields so that argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& out, const Fields& f)
{
    out << "[" << f.last_read << ", " << f.flag_colour << ", \"" << f.flag_text << "\", " << f.further[0]
        << "/" << f.further[1] << "/" << f.further[2] << ", " << f.notes_seen << ", " << f.tasks_seen << ", "
        << f.share_list_seen << ", " << f.hidden << ", {";
    for (const std::uint32_t id : f.receipts)
        out << id << " ";
    return out << "}]";
}

TEST(DocumentPrivateData, ANewObjectHasTheDefaults)
{
    const VellumcrestDocumentPrivateData data;
    // The middle further number starts at 1, not 0.
    EXPECT_EQ(FieldsOf(data), (Fields{0, 0, "", {0, 1, 0}, 0, 0, 0, false, {}}));
}

// Each case applies one change set to a fresh copy of the fixed private data and compares all
// fields, so fields whose bit is not set are shown to stay.
TEST(DocumentPrivateData, EachBitOfAChangeSetByItsRule)
{
    // The fixed private data: last read 3, green "Ask Bob", 7/0/9, seen 2, 1
    // and 5, hidden, receipts 2 and 3.
    const Fields fixed = FieldsOf(FilledPrivateData());
    struct Case
    {
        const char* what;
        // Fills a newly made change set; what it leaves out keeps its default.
        std::function<void(Changes&)> change;
        // Edits the fixed fields into the expected ones; an empty body means that nothing may
        // change.
        std::function<void(Fields&)> expected;
    };
    const Case cases[] = {
        {"bit 0, a newer version",
         [](Changes& c) {
             c.ChangeMask = Changes::kLastReadVersion;
             c.NewLastReadVersion = 5;
             c.ShareListStampAtReading = 8;
         },
         [](Fields& f) { f.last_read = 5; }}, // share list seen 5 stays: it is not 0
        {"bit 0, the same version",
         [](Changes& c) {
             c.ChangeMask = Changes::kLastReadVersion;
             c.NewLastReadVersion = 3;
         },
         [](Fields&) {}},
        {"bit 0, a lower version changes nothing",
         [](Changes& c) {
             c.ChangeMask = Changes::kLastReadVersion;
             c.NewLastReadVersion = 2;
             // A stamp is given here too, and must be ignored along with the lower version.
             c.ShareListStampAtReading = 8;
         },
         [](Fields&) {}},
        {"bit 0, a negative version is lower",
         [](Changes& c) {
             c.ChangeMask = Changes::kLastReadVersion;
             c.NewLastReadVersion = -1;
         },
         [](Fields&) {}},
        {"bit 1, flag colour and text together",
         [](Changes& c) {
             c.ChangeMask = Changes::kFlag;
             // The text is left unset on purpose: one bit covers both, so the old "Ask Bob" is
             // replaced by an empty text.
             c.FlagColour = VellumcrestDocumentPrivateData::kRed;
         },
         [](Fields& f) {
             f.flag_colour = 1;
             f.flag_text = "";
         }},
        {"bit 2, hidden", [](Changes& c) { c.ChangeMask = Changes::kHidden; },
         [](Fields& f) { f.hidden = false; }},
        {"bits 3 and 5, two of the further numbers",
         [](Changes& c) {
             c.ChangeMask = Changes::kFurtherNumber0 | Changes::kFurtherNumber2;
             // The 12 has no bit in the mask, so the middle number stays 0 and 7/0/9 becomes
             // 11/0/13.
             c.FurtherNumbers = {11, 12, 13};
         },
         [](Fields& f) {
             f.further = {11, 0, 13};
         }},
        {"bit 6, receipts merged, none removed, no 0",
         [](Changes& c) {
             c.ChangeMask = Changes::kReceiptsSent;
             // Merged into {2, 3}: 4 is added, 0 is skipped, 2 is already there, the second 4 is a
             // duplicate, and 6 is added.
             c.ReceiptsSent = {4, 0, 2, 4, 6};
         },
         [](Fields& f) {
             f.receipts = {2, 3, 4, 6};
         }},
        {"bits 7 to 9, the revisions seen",
         [](Changes& c) {
             c.ChangeMask = Changes::kNotesSeen | Changes::kTasksSeen | Changes::kShareListSeen;
             c.NotesSeen = 9;
             c.TasksSeen = 8;
             // Below the present 5, and still written: unlike the last read version, the revisions
             // seen may go down.
             c.ShareListSeen = 0;
         },
         [](Fields& f) {
             f.notes_seen = 9;
             f.tasks_seen = 8;
             f.share_list_seen = 0;
         }},
        {"no bit", [](Changes&) {}, [](Fields&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so that no change carries over into the next.
        VellumcrestDocumentPrivateData data = FilledPrivateData();
        Changes changes;
        c.change(changes);
        changes.ApplyTo(data);
        Fields expected = fixed;
        c.expected(expected);
        EXPECT_EQ(FieldsOf(data), expected);
    }
}

TEST(DocumentPrivateData, TheShareListSeenTakesTheStampWithTheFirstReading)
{
    VellumcrestDocumentPrivateData data;
    Changes read;
    read.ChangeMask = Changes::kLastReadVersion;
    read.NewLastReadVersion = 1;
    read.ShareListStampAtReading = 4;
    // Share list seen is still 0, so the first reading sets it to the stamp 4.
    read.ApplyTo(data);
    EXPECT_EQ(data.ShareListSeen, 4u);
    read.NewLastReadVersion = 2;
    read.ShareListStampAtReading = 6;
    // The version moves on to 2, but share list seen is no longer 0 and the stamp 6 is not taken.
    read.ApplyTo(data);
    EXPECT_EQ(data.LastReadVersion, 2);
    EXPECT_EQ(data.ShareListSeen, 4u);
}

TEST(DocumentPrivateData, ACompleteCopyReplacesEveryFieldAndMergesReceipts)
{
    const VellumcrestDocumentPrivateData source = FilledPrivateData();
    Changes copy;
    copy.CopyFrom(source);
    // Every bit is set, so all fields are applied, defaults included.
    EXPECT_EQ(copy.ChangeMask, 0xFFFFFFFFu);
    EXPECT_EQ(copy.NewLastReadVersion, 3);
    // No stamp is needed, since the copy carries the share list seen as a field with its own bit.
    EXPECT_EQ(copy.ShareListStampAtReading, 0);

    VellumcrestDocumentPrivateData target;
    target.ReceiptsSent = {9};
    copy.ApplyTo(target); // bits 10 to 31 of a complete copy name nothing
    Fields expected = FieldsOf(source);
    // The target's own receipt stays in front and the new ones follow in the source's order; the
    // merged list is not sorted.
    expected.receipts = {9, 2, 3};
    EXPECT_EQ(FieldsOf(target), expected);
}

TEST(DocumentPrivateData, ReadRules)
{
    VellumcrestDocumentPrivateData data;
    data.LastReadVersion = 3;
    // Unread means a version above the last one read, made by somebody else.
    EXPECT_TRUE(data.IsVersionUnread("alice", 4, "bob"));
    EXPECT_FALSE(data.IsVersionUnread("alice", 4, "alice"));
    EXPECT_TRUE(data.IsVersionUnread("alice", 4, "Alice")); // exact names
    EXPECT_FALSE(data.IsVersionUnread("alice", 3, "bob"));
    EXPECT_FALSE(data.IsVersionUnread("alice", 0x80000000u, "bob")); // signed: below 3

    const DocumentWithNotesAndTasks document; // notes by bob (revision 2), tasks by carol (2)
    // No notes have been seen yet, so revision 2 is news to alice, but not to bob, who made the
    // last change himself.
    EXPECT_TRUE(data.AreNotesUnread(document.header, "alice"));
    EXPECT_FALSE(data.AreNotesUnread(document.header, "bob"));
    data.MarkNotesSeen(document.header);
    EXPECT_FALSE(data.AreNotesUnread(document.header, "alice"));
    // Marking the notes as seen leaves the tasks unread: the two are tracked apart.
    EXPECT_TRUE(data.AreTasksUnread(document.header, "alice"));
    EXPECT_FALSE(data.AreTasksUnread(document.header, "carol"));
    data.MarkTasksSeen(document.header);
    EXPECT_FALSE(data.AreTasksUnread(document.header, "alice"));

    vellumcrest_object_info info;
    info.presence_flags = vellumcrest_object_info::kShareList;
    info.share_list_modifier_name = "bob";
    info.share_list_timestamp = 6;
    data.ShareListSeen = 5;
    // The list's stamp 6 is above the 5 seen and bob changed it, so it is unread for alice but not
    // for bob. Once 6 is seen, it is read.
    EXPECT_TRUE(data.IsShareListUnread(info, "alice"));
    EXPECT_FALSE(data.IsShareListUnread(info, "bob"));
    data.ShareListSeen = 6;
    EXPECT_FALSE(data.IsShareListUnread(info, "alice"));
}

// Versions 1 to 6 of one document, each by the named author, all asking for
// a receipt except version 5; version 2's receipt was sent.
class ReceiptsFixture : public ::testing::Test
{
protected:
    // The order counts: the users and the lookup are in place before the engine is opened and
    // started, and the versions are added last. A failed ASSERT in here keeps the test body from
    // running.
    void SetUp() override
    {
        for (const char* name : {"self", "disabled", "expired", "valid"})
            users[name] = make_user_with_keys(session.crypto, name, "pass phrase");
        users["disabled"]->set_enabled(false);
        // Old enough to be expired under the limit of 24 used in the test, while the other users
        // keep the creation time they were made with.
        users["expired"]->get_key_set(0).creation_time = 978'307'200; // 2001-01-01
        // The engine's lookup of local users. It hands out public clones, so the map keeps its own
        // objects, and it gives null for a name not in the map, such as "unknown".
        engine.script.local_user = [this](const std::string& name) -> std::unique_ptr<vellumcrest_user> {
            const auto found = users.find(name);
            return found == users.end() ? nullptr : found->second->clone_public();
        };
        ASSERT_TRUE(
            engine.open(0, "", 0, "", "", "host", 1, 0, "", false, "self", "office", ObfuscatedString()));
        ASSERT_TRUE(engine.start_online());

        info.presence_flags = vellumcrest_object_info::kVersions | vellumcrest_object_info::kVersionMetadata;
        const char* authors[] = {"valid", "valid",   "self",    "disabled",
                                 "valid", "expired", "unknown", "valid"};
        for (std::uint32_t id = 1; id <= 8; ++id) {
            auto version = std::make_unique<vellumcrest_object_version_info>();
            version->version_id = id;
            // Version ids start at 1 and the array at 0.
            version->creator_name = authors[id - 1];
            auto metadata = std::make_unique<VellumcrestDocumentVersionMetadata>();
            metadata->ReceiptRequested = id == 5 ? 0 : 1;
            if (id != 8) // version 8's metadata did not open
                version->metadata_object = std::move(metadata);
            // release() gives up the pointer, leaving the version to the list.
            info.versions.Add(version.release());
        }
        data.ReceiptsSent = {2};
    }

    // Declared first and so destroyed last, after the users. The engine comes after the users
    // because its lookup reads them through this fixture.
    KeySession session; // the users' keys live in its crypto session
    std::map<std::string, std::unique_ptr<vellumcrest_user>> users;
    FakeEngine engine;
    vellumcrest_object_info info;
    VellumcrestDocumentPrivateData data;
};

TEST_F(ReceiptsFixture, OnlyVersionsOfEnabledOthersWithValidKeysWhoseReceiptIsOwed)
{
    // Both lists start with old entries to show that the call replaces them rather than adding to
    // them.
    std::vector<std::uint32_t> ids = {99};
    std::vector<std::string> names = {"stale"};
    // 1 owed; 2 sent; 3 the user's own; 4 disabled; 5 asks nothing; 6 an
    // expired key; 7 unknown here; 8 without metadata.
    EXPECT_TRUE(data.IsReceiptRequired(info, 8, "self", ids, names, 24, engine));
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(names, (std::vector<std::string>{"valid"}));
    // Keys that never expire make version 6 owed too.
    EXPECT_TRUE(data.IsReceiptRequired(info, 8, "self", ids, names, -1, engine));
    // The two lists run in parallel: ids[i] is owed to the author names[i].
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 6}));
    EXPECT_EQ(names, (std::vector<std::string>{"valid", "expired"}));
    // The walk stops above the limit.
    data.ReceiptsSent = {1, 2};
    // With 1 and 2 sent, 3 the user's own, 4 by a disabled user and 5 asking nothing, only version
    // 6 would be owed, and it lies above the limit of 5.
    EXPECT_FALSE(data.IsReceiptRequired(info, 5, "self", ids, names, -1, engine));
    // The lists are emptied even when no receipt is owed.
    EXPECT_TRUE(ids.empty());
    EXPECT_TRUE(names.empty());
}

} // namespace
} // namespace vc::test
