// Private-data requests merged just before sending: each change starts from
// the newest stored private data, vanished documents leave the request, and
// the objects come out in the order of the request's ids.
#include "../commands/commands_fixture.h"
#include "ui/documents/model/document_private_data.h"
#include "ui/documents/model/document_private_data_changes.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace vc::test::apply_private_data_test {
namespace {

using Changes = VellumcrestDocumentPrivateDataChanges;
using PrivateData = VellumcrestDocumentPrivateData;
using Ids = std::vector<std::int64_t>;

// Documents whose private data the fake engine hands out; a document mapped
// to nothing has none yet, one missing from the map has vanished.
class PrivateDataFixture : public commands_fixture::CommandsFixture
{
public:
    // The handler looks into stored at the time of the call, not when it is set, so a test can
    // fill or change the map after Begin and the next merge sees the new state.
    PrivateDataFixture()
    {
        harness.engine.script.object_info = [this](std::int64_t id, std::uint32_t flags,
                                                   vellumcrest_object_info& info) {
            const auto found = stored.find(id);
            // Answering false is how a document vanishes here. An entry without a value answers
            // true and leaves private_data_object untouched, which keeps "none yet" apart from
            // "gone".
            if (found == stored.end())
                return false;
            // The private data is handed out only when the caller asks for it by the flag. It is a
            // copy, so a merge that alters it cannot reach the stored state before Complete does.
            if ((flags & vellumcrest_object_info::kPrivateData) != 0 && found->second.has_value())
                info.private_data_object = std::make_unique<PrivateData>(*found->second);
            return true;
        };
    }

    // A type-8 record as the private-data commands queue it.
    static Action Request(const Ids& ids, std::vector<Changes> changes)
    {
        // Ids and changes are paired by position, so both lists must have the same length and
        // order. The changes are copied to the heap because the action takes over their ownership.
        std::vector<std::unique_ptr<PrivateDataChange>> owned;
        for (Changes& change : changes)
            owned.push_back(std::make_unique<Changes>(change));
        Action action;
        action.SetPrivateData(1, 1, ids, std::move(owned));
        return action;
    }
    // The request went through: the office's objects become the stored ones.
    void Complete(const Action& action)
    {
        // Copies the objects by value, so the stored state stays valid after the action and its
        // objects are gone.
        for (const PrivateDataEntry& entry : action.private_data_objects)
            stored[entry.object_id] = *dynamic_cast<const PrivateData*>(entry.private_data.get());
    }
    // Merges and completes one request per change, in turn, for one document.
    void SendInTurn(std::int64_t id, const std::vector<Changes>& changes)
    {
        // The order of the steps matters: each request is completed before the next one is merged,
        // so the second change starts from the outcome of the first.
        for (const Changes& change : changes) {
            Action action = Request({id}, {change});
            // A fatal assertion can only stand in a function that returns void, hence no result is
            // handed back here.
            ASSERT_TRUE(doc.ApplyPrivateDataChanges(action));
            Complete(action);
        }
    }
    // The reference points into the action and is valid only as long as the action keeps its list.
    // The index is checked by at, which throws when it is past the end.
    static const PrivateData& Sent(const Action& action, std::size_t index)
    {
        return *dynamic_cast<const PrivateData*>(action.private_data_objects.at(index).private_data.get());
    }

    std::map<std::int64_t, std::optional<PrivateData>> stored;
};

// ChangeMask names the part that the change sets; the other fields keep their defaults. The three
// helpers here each set one bit, so a test can tell which part a merge touched.
Changes ReadVersion(std::int32_t version)
{
    Changes change;
    change.ChangeMask = Changes::kLastReadVersion;
    change.NewLastReadVersion = version;
    return change;
}

Changes Flag(std::uint32_t colour, const char* text)
{
    Changes change;
    change.ChangeMask = Changes::kFlag;
    change.FlagColour = colour;
    change.FlagText = text;
    return change;
}

Changes Receipts(std::vector<std::uint32_t> versions)
{
    Changes change;
    change.ChangeMask = Changes::kReceiptsSent;
    change.ReceiptsSent = std::move(versions);
    return change;
}

// The stored state is compared after the last request of a case, so the expected values are what
// all its changes together leave behind.
TEST(ApplyPrivateData, EachChangeStartsFromTheNewestStoredState)
{
    PrivateData with_receipts;
    with_receipts.ReceiptsSent = {5, 7};
    struct Case
    {
        const char* name;
        std::optional<PrivateData> stored;
        std::vector<Changes> in_turn;
        std::int32_t last_read;
        std::uint32_t flag;
        std::vector<std::uint32_t> receipts;
    };
    // In the first case 3 is stored, then 2 arrives and 3 stays. In the second, {5, 7} meets {9,
    // 0, 7}: the 9 is added, the 0 is dropped and the 7 is not doubled, which gives {5, 7, 9}.
    const std::vector<Case> cases = {
        {"an older read leaves the newer", PrivateData(), {ReadVersion(3), ReadVersion(2)}, 3, 0, {}},
        {"receipts only grow", with_receipts, {Receipts({9, 0, 7})}, 0, 0, {5, 7, 9}},
        {"a read keeps the flag set before",
         PrivateData(),
         {Flag(PrivateData::kRed, "call"), ReadVersion(4)},
         4,
         PrivateData::kRed,
         {}},
        {"no private data yet starts from the defaults", std::nullopt, {ReadVersion(2)}, 2, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case keeps the stored data of one case out of the next.
        PrivateDataFixture f;
        ASSERT_TRUE(f.Begin());
        f.stored[7] = c.stored;
        f.SendInTurn(7, c.in_turn);
        const PrivateData& result = *f.stored[7];
        EXPECT_EQ(result.LastReadVersion, c.last_read);
        EXPECT_EQ(result.FlagColour, c.flag);
        EXPECT_EQ(result.ReceiptsSent, c.receipts);
        // No change in the table touches these numbers, so they must come through each merge with
        // their default values.
        EXPECT_EQ(result.FurtherNumbers, (PrivateData().FurtherNumbers));
    }
}

// Two rules are checked at once: the position of an object follows the request's ids, and objects
// already in the list do not survive a merge.
TEST(ApplyPrivateData, ObjectsFollowTheIdsAndReplaceAnEarlierList)
{
    PrivateDataFixture f;
    ASSERT_TRUE(f.Begin());
    for (const std::int64_t id : {10, 20, 30})
        f.stored[id] = PrivateData();
    // The ids are deliberately not ascending. Objects listed in the order of the map would come
    // out as 10, 20, 30 and fail the comparison with 30, 10, 20.
    Action action = PrivateDataFixture::Request(
        {30, 10, 20},
        {Flag(PrivateData::kBlue, "3"), Flag(PrivateData::kRed, "1"), Flag(PrivateData::kGreen, "2")});
    // An entry left from an earlier merge, for a document that the request does not name. Were the
    // new objects appended to it, the size would be 4 instead of 3.
    PrivateDataEntry stale;
    stale.object_id = 99;
    stale.private_data = std::make_unique<PrivateData>();
    action.private_data_objects.push_back(std::move(stale));

    ASSERT_TRUE(f.doc.ApplyPrivateDataChanges(action));
    ASSERT_EQ(action.private_data_objects.size(), 3u);
    const Ids expected_ids = {30, 10, 20};
    const std::uint32_t expected_colours[] = {PrivateData::kBlue, PrivateData::kRed, PrivateData::kGreen};
    // Each text goes with its id: 30 has "3", 10 has "1" and 20 has "2". A change merged into the
    // wrong document shows up in both colour and text.
    const char* const expected_texts[] = {"3", "1", "2"};
    for (std::size_t i = 0; i < expected_ids.size(); ++i) {
        EXPECT_EQ(action.private_data_objects[i].object_id, expected_ids[i]);
        EXPECT_EQ(PrivateDataFixture::Sent(action, i).FlagColour, expected_colours[i]);
        EXPECT_EQ(PrivateDataFixture::Sent(action, i).FlagText.str(), expected_texts[i]);
    }
    EXPECT_EQ(action.object_ids, expected_ids);
}

// Another document's private data in place of the document's own.
class ForeignPrivateData : public vellumcrest_serialized_object
{
public:
    std::uint32_t get_class_tag() const override { return 0x7FFF0002; }
    std::uint32_t get_minimum_class_version() const override { return 1; }
    std::uint32_t get_class_version() const override { return 1; }
    // Nothing is written, as the object only has to be of a class other than PrivateData.
    void bufferize(vellumcrest_serializer&) override {}
};

// Ids, changes and objects are parallel lists, so a document that leaves must leave all of them at
// the same position.
TEST(ApplyPrivateData, DocumentsThatCannotBeMergedLeaveTheRequest)
{
    struct Case
    {
        const char* name;
        Ids vanished;
        // The document whose private data is another class's object, or 0.
        std::int64_t foreign;
        // False is expected only where no document is left to send; losing some of them still
        // answers true.
        bool answer;
        Ids left;
    };
    const std::vector<Case> cases = {
        {"one vanished", {2}, 0, true, {1, 3}},
        {"one holds a foreign object", {}, 3, true, {1, 2}},
        {"all vanished", {1, 2, 3}, 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrivateDataFixture f;
        ASSERT_TRUE(f.Begin());
        for (const std::int64_t id : {1, 2, 3})
            f.stored[id] = PrivateData();
        for (const std::int64_t id : c.vanished)
            f.stored.erase(id);
        // The fixture's handler is copied before it is replaced, and the new one captures that
        // copy. Calling through the script's own member instead would make the handler call itself
        // without end.
        auto stored_info = f.harness.engine.script.object_info;
        f.harness.engine.script.object_info = [stored_info,
                                               foreign = c.foreign](std::int64_t id, std::uint32_t flags,
                                                                    vellumcrest_object_info& info) {
            if (!stored_info(id, flags, info))
                return false;
            // The ids run from 1 to 3, so a foreign value of 0 matches none of them.
            if (id == foreign)
                info.private_data_object = std::make_unique<ForeignPrivateData>();
            return true;
        };
        // Each version equals its document's id, which makes the pairing visible. With 2 gone, the
        // object of 3 must hold version 3; had its change stayed behind, it would hold 2.
        Action action =
            PrivateDataFixture::Request({1, 2, 3}, {ReadVersion(1), ReadVersion(2), ReadVersion(3)});

        EXPECT_EQ(f.doc.ApplyPrivateDataChanges(action), c.answer);
        EXPECT_EQ(action.object_ids, c.left);
        // The sizes are checked fatally because the loop below indexes the lists by the expected
        // length.
        ASSERT_EQ(action.private_data_changes.size(), c.left.size());
        ASSERT_EQ(action.private_data_objects.size(), c.left.size());
        for (std::size_t i = 0; i < c.left.size(); ++i) {
            EXPECT_EQ(action.private_data_objects[i].object_id, c.left[i]);
            // Each object still carries its own document's change.
            EXPECT_EQ(PrivateDataFixture::Sent(action, i).LastReadVersion, c.left[i]);
        }
        // A vanished document also leaves the list; the rows of all go
        // together (a mark for deletion of thousands may find many gone).
        for (const std::int64_t id : c.vanished) {
            EXPECT_NE(std::find(f.pane.deleted_rows.begin(), f.pane.deleted_rows.end(), id),
                      f.pane.deleted_rows.end());
        }
        EXPECT_EQ(f.pane.single_deletions, 0);
        // One batch is expected whether one or three documents vanished. With a foreign object
        // nothing vanished, so no batch is made and that document's row stays in the list.
        EXPECT_EQ(f.pane.deleted_batches.size(), c.vanished.empty() ? 0u : 1u);
    }
}

} // namespace
} // namespace vc::test::apply_private_data_test
