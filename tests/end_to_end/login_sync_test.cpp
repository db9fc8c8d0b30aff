// Client engines log in to the stand-in office and synchronise over
// loopback: the codes of a first login, versions, names and the one plain
// packet, synchronisation in rounds, nothing new, deletions, a foreign
// database moved aside, a failed connection.
#include "end_to_end_support.h"

#include <filesystem>

namespace {

using namespace vc::test;
using Codes = std::vector<std::int32_t>;

// The codes are compared as one whole list, so a step that is missing, repeated or out of order
// fails the test. The name list is read after login, when the user synchronisation has filled the
// local tables.
TEST_F(EndToEnd, AFirstLoginReportsEveryStepInOrder)
{
    Engine& alice = engine();
    ASSERT_TRUE(alice.login(port(), "alice"));
    EXPECT_EQ(alice.codes(), (Codes{0x00, 0x04, 0x06, 0x08, 0x0a, 0x0c, 0x0d, 0x0e, 0x0f}));
    std::vector<std::string> names;
    ASSERT_TRUE(alice.client.get_usernames(names));
    EXPECT_EQ(names, (std::vector<std::string>{"alice", "bob", "carol"}));

    // Only the key exchange travelled in the clear; the login came first under the key.
    const auto received = server_->received_messages();
    // The outer list has one entry per connection and the inner one holds its messages in order of
    // arrival. One login gives one entry, and both size checks must stop the test before the
    // indexing below.
    ASSERT_EQ(received.size(), 1u);
    ASSERT_GE(received[0].size(), 2u);
    EXPECT_EQ(received[0][0].tag, 87u);
    EXPECT_FALSE(received[0][0].encrypted);
    EXPECT_EQ(received[0][1].tag, 28u);
    // Comparing the two conditions tests both directions at once: a message with tag 87 must be
    // plain and one with another tag, such as 28, must be encrypted.
    for (const auto& message : received[0])
        EXPECT_EQ(message.encrypted, message.tag != 87u) << message.tag;
}

// The first two cases show that the minimum has to equal the client's own version, since one below
// is refused as well as one above. A higher latest version alone adds 0x33 and lets the login go
// on.
TEST_F(EndToEnd, ServerVersionsDecideWhetherTheLoginGoesOn)
{
    struct Case
    {
        const char* name;
        std::uint32_t minimum;
        std::uint32_t latest;
        Codes expected;
    };
    constexpr std::uint32_t v = vellumcrest_client::kClientVersion;
    const Case cases[] = {
        {"minimum one below", v - 1, v, {0x00, 0x04, 0x02, 0x03}},
        {"minimum one above", v + 1, v + 1, {0x00, 0x04, 0x02, 0x03}},
        {"newer client exists", v, v + 1, {0x00, 0x04, 0x33, 0x06, 0x08, 0x0a, 0x0c, 0x0d, 0x0e, 0x0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vc::office::office_session_settings settings = server_->settings();
        settings.greeting.minimum_client_version = c.minimum;
        settings.greeting.latest_client_version = c.latest;
        // The settings must be in place before the engine connects, as the versions are part of
        // the greeting. Each case therefore sets them first and then uses a new engine.
        ASSERT_TRUE(IsOk(server_->set_settings(settings)));
        Engine& alice = engine();
        ASSERT_TRUE(alice.start(port(), "alice"));
        ASSERT_TRUE(alice.target.wait_for(c.expected.back()));
        alice.end();
        // A refused login has already ended in 0x03. An accepted one gets a further code from
        // end(), so the third case records eleven codes against ten expected and the last is
        // removed.
        Codes seen = alice.codes();
        if (c.expected.back() == 0x0f)
            seen.pop_back(); // the session's end
        EXPECT_EQ(seen, c.expected);
    }
}

TEST_F(EndToEnd, MixedCaseNamesArriveLowerCased)
{
    Engine& alice = engine();
    ASSERT_TRUE(alice.start(port(), "Alice", "Office"));
    ASSERT_TRUE(alice.target.wait_for(0x0a));
    ASSERT_TRUE(alice.target.wait_for(0x0f));
    std::unique_ptr<vellumcrest_user> current;
    ASSERT_TRUE(alice.client.get_current_user(current));
    EXPECT_EQ(current->get_username(), "alice");
}

// Seven objects under a limit of two records need at least four batches, so the summary has to
// gather ids over several rounds. The three logins use the same engine and therefore build on the
// same database.
TEST_F(EndToEnd, AFirstSynchronisationInRoundsListsEveryObjectAndASecondFindsNothingNew)
{
    set_batch_limit(2);
    const std::vector<std::int64_t> ids = put_objects(7);
    auto note = make_office_private_data(keys_.crypto, *records_.at("alice"),
                                         static_cast<std::uint64_t>(ids[0]), 0, "note");
    ASSERT_TRUE(IsOk(server_->store().put_private_data(*note)));

    Engine& alice = engine();
    ASSERT_TRUE(alice.login(port(), "alice"));
    auto first = alice.summary();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->object_ids, ids);
    // Zero means that the database held no object state before this login; the later logins start
    // from the timestamp stored here.
    EXPECT_EQ(first->previous_object_timestamp, 0);
    EXPECT_GT(first->last_known_object_timestamp, 0);
    EXPECT_GT(first->last_known_private_data_timestamp, 0);
    std::vector<std::int64_t> stored;
    ASSERT_TRUE(alice.client.get_object_ids(2, stored));
    EXPECT_EQ(stored, ids);
    alice.end();

    // Nothing new: one request of each step, timestamps where they were.
    ASSERT_TRUE(alice.login(port(), "alice"));
    auto second = alice.summary();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->object_ids.empty());
    EXPECT_EQ(second->previous_object_timestamp, second->last_known_object_timestamp);
    EXPECT_EQ(second->previous_private_data_timestamp, second->last_known_private_data_timestamp);
    EXPECT_EQ(second->last_known_object_timestamp, first->last_known_object_timestamp);
    const auto received = server_->received_messages();
    std::map<std::uint32_t, int> requests;
    // Reading a tag that was not counted gives 0 from the map, so the check on tag 51 also holds
    // when no such message came. The last entry of received belongs to the second login.
    for (const auto& message : received.back())
        ++requests[message.tag];
    EXPECT_EQ(requests[33], 1);
    EXPECT_EQ(requests[49], 1);
    EXPECT_EQ(requests[51], 0);
    EXPECT_EQ(requests[53], 1);
    alice.end();

    // An object deleted meanwhile is among the changed ones and gone.
    bool found = false;
    ASSERT_TRUE(IsOk(server_->store().delete_object(static_cast<std::uint64_t>(ids[1]), "bob", 5000, found)));
    ASSERT_TRUE(found);
    ASSERT_TRUE(alice.login(port(), "alice"));
    auto third = alice.summary();
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->object_ids, (std::vector<std::int64_t>{ids[1]}));
    stored.clear();
    ASSERT_TRUE(alice.client.get_object_ids(2, stored));
    std::vector<std::int64_t> left = ids;
    left.erase(left.begin() + 1);
    EXPECT_EQ(stored, left);
}

// The first login is needed to store a database under the usual number. The fault is set
// afterwards, so the second login finds a mismatch with what is on disk.
TEST_F(EndToEnd, AnotherMagicNumberMovesTheDatabaseAsideAndTheNextLoginRebuilds)
{
    put_objects(2);
    Engine& alice = engine();
    ASSERT_TRUE(alice.login(port(), "alice"));
    alice.end();
    set_fault(vc::office::office_fault::other_magic_number);
    ASSERT_TRUE(alice.start(port(), "alice"));
    ASSERT_TRUE(alice.wait_for_end());
    const Codes seen = alice.codes();
    // Checking the last two codes is enough here: the mismatch is reported first and the session
    // closes after it.
    EXPECT_EQ(Codes(seen.end() - 2, seen.end()), (Codes{0x32, 0x03}));
    const std::string moved = alice.client.get_moved_database_folder();
    ASSERT_FALSE(moved.empty());
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(moved) / "vellumcrest.dat"));
    EXPECT_FALSE(std::filesystem::exists(alice.database_folder("alice")));

    set_fault(vc::office::office_fault::none);
    ASSERT_TRUE(alice.login(port(), "alice"));
    auto rebuilt = alice.summary();
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->object_ids.size(), 2u);
    // A previous timestamp of 0 proves that the rebuild began from an empty database and did not
    // pick up the moved one.
    EXPECT_EQ(rebuilt->previous_object_timestamp, 0);
}

TEST_F(EndToEnd, AFailedConnectionReportsItAndClosesTheSession)
{
    std::uint16_t gone = 0;
    {
        // The listener obtains a free port and gives it up at the end of the block, which leaves a
        // port number with nobody listening.
        vc::platform::TcpListener closed;
        gone = closed.port();
    }
    Engine& alice = engine();
    ASSERT_TRUE(alice.open(gone, "alice"));
    // The connection may be refused at once or later on the engine's thread. In the first case the
    // closed state is all there is to check; in the second the events must be 0x01 and then 0x03.
    if (!alice.client.start_online()) {
        EXPECT_EQ(alice.client.get_state(), vellumcrest_client::kClosed);
        return;
    }
    ASSERT_TRUE(alice.wait_for_end());
    EXPECT_EQ(alice.target.events(), (std::vector<front::Event>{{0x01, 0, 0}, {0x03, 1, 0}}));
}

} // namespace
