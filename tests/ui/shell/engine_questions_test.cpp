// The engine questions the shell asks, before a session and after an
// offline start, answered alike by the FakeEngine of the shell tests and by
// ClientEngine over the real engine and the stand-in office in process.
#include "end_to_end/end_to_end_support.h"
#include "support/shell/fake_engine.h"
#include "ui/shell/engine/client_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

namespace vc::test {
namespace {

using vc::shell::EnginePort;

// Each entry of a table asks an engine one thing through EnginePort and turns the reply into a
// string, which is compared with the answer expected before a session or the one expected offline.
// AskAll picks the column. The table tests run it before open, after start_offline and after
// stop_offline, so the first column must hold again once an offline session has ended. Two further
// tests run two online sessions in a row and compare the first request id of each. Because the
// replies are text, one table serves both engines.
std::string Flag(bool value)
{
    return value ? "true" : "false";
}

// The names are sorted here because the two engines may list them in different orders. The flag
// stays in front, so an answered empty list gives "true:" and a refusal "false:"; names left
// behind by a refusal would show after the colon.
std::string Joined(bool answered, std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    std::ostringstream out;
    out << Flag(answered) << ":";
    for (const std::string& name : names)
        out << name << ",";
    return out.str();
}

struct Question
{
    const char* name;
    std::function<std::string(EnginePort&)> ask;
    // Also expected after stop_offline, so a question added here needs an answer that an ended
    // session does not change.
    const char* before_session;
    const char* offline;
};

// Given to no object by these tests, so the permission and lock questions name something the
// engine does not know.
constexpr std::int64_t kUnknownObject = 0x7777;

// One engine is asked the whole table three times, in this order, so a question must not change
// what a later one or the next round sees.
const Question kQuestions[] = {
    {"state", [](EnginePort& e) { return std::to_string(e.get_state()); }, "1", "3"},
    {"ready, online, offline",
     [](EnginePort& e) { return Flag(e.is_session_ready()) + Flag(e.is_online()) + Flag(e.is_offline()); },
     "falsefalsefalse", "truefalsetrue"},
    {"usernames",
     [](EnginePort& e) {
         std::vector<std::string> names;
         const bool answered = e.get_usernames(names);
         return Joined(answered, names);
     },
     "false:", "true:alice,bob,carol,"},
    {"online usernames",
     [](EnginePort& e) {
         std::vector<std::string> names;
         const bool answered = e.get_online_usernames(names);
         return Joined(answered, names);
     },
     "false:", "true:"},
    {"current user",
     [](EnginePort& e) {
         std::unique_ptr<vellumcrest_user> user;
         const bool answered = e.get_current_user(user);
         // A null user gives an empty name instead of being dereferenced, so a refusal reads
         // "false:".
         return Flag(answered) + ":" + (user ? user->get_username() : std::string());
     },
     "false:", "true:alice"},
    {"documents",
     [](EnginePort& e) {
         // Starts with one element so that the size tells what happened to the list: a refusal
         // leaves it alone (1), while an answer replaces it with the empty list (0) instead of
         // adding to it.
         std::vector<std::int64_t> ids{-1};
         const bool answered = e.get_object_ids(1, ids);
         return Flag(answered) + ":" + std::to_string(ids.size());
     },
     "false:1", "true:0"},
    {"last known timestamps",
     [](EnginePort& e) {
         std::uint64_t objects = 1, notes = 1;
         return Flag(e.get_last_known_timestamps(objects, notes));
     },
     "false", "true"},
    {"options and policy",
     [](EnginePort& e) {
         std::unique_ptr<vellumcrest_serialized_object> options, policy;
         std::int32_t level = 0;
         vellumcrest_digital_signature signature;
         return Flag(e.get_current_user_private_data(options)) +
                Flag(e.get_local_office_data(level, policy, signature));
     },
     "falsefalse", "truetrue"},
    {"server info",
     [](EnginePort& e) {
         std::int32_t protocol = 0, minimum = 0, latest = 0;
         std::string comment, link, text;
         return Flag(e.get_server_info(protocol, minimum, latest, comment, link, text));
     },
     "true", "true"},
    {"random bytes",
     [](EnginePort& e) {
         std::uint8_t bytes[16] = {};
         return Flag(e.generate_random(sizeof bytes, true, bytes));
     },
     "false", "true"},
    {"null and recovered key",
     [](EnginePort& e) {
         // Both start as true, so the "falsefalse" expected offline proves that the engine wrote
         // them. They are left out of the reply when the first question is refused.
         bool null_key = true, recovered = true;
         const bool first = e.user_has_null_key(null_key);
         const bool second = e.user_has_recovered_key(recovered);
         return Flag(first) + Flag(second) + ":" + (first ? Flag(null_key) + Flag(recovered) : std::string());
     },
     "falsefalse:", "truetrue:falsefalse"},
    {"permission on an unknown object",
     [](EnginePort& e) {
         // Starts as true and is expected to stay so: a refused question must not touch the
         // output.
         bool allowed = true;
         return Flag(e.can_lock_object(kUnknownObject, allowed)) + Flag(allowed);
     },
     "falsetrue", "falsetrue"},
    {"requests are refused offline, the id untouched",
     [](EnginePort& e) {
         // Both requests share the id, so 55 at the end shows that neither refusal wrote to it.
         std::int32_t id = 55;
         const bool status = e.request_change_user_status("Busy", id);
         const bool lock = e.request_lock_objects({kUnknownObject}, id);
         return Flag(status) + Flag(lock) + ":" + std::to_string(id);
     },
     "falsefalse:55", "falsefalse:55"},
};

void AskAll(EnginePort& engine, bool offline, const char* which)
{
    for (const Question& question : kQuestions)
        EXPECT_EQ(question.ask(engine), offline ? question.offline : question.before_session)
            << which << ": " << question.name << (offline ? " (offline)" : " (before a session)");
}

TEST(EngineQuestions, FakeEngineAnswersTheTable)
{
    FakeEngine engine;
    // Scripted to match the people the office of the end-to-end tests knows, since both engines
    // are held to the same "alice,bob,carol" row.
    engine.script.usernames = {"carol", "alice", "bob"};
    engine.script.current_user = std::make_unique<vellumcrest_user>();
    engine.script.current_user->set_username("alice");
    AskAll(engine, false, "fake");
    // Opening and starting are asserted, as a failure here would otherwise show up as a mismatch
    // in nearly every offline row.
    ASSERT_TRUE(engine.open(0, "", 0, "", "", "", 0, 30, "/nowhere/", false, "alice", "office",
                            ObfuscatedString("alice pass phrase")));
    ASSERT_TRUE(engine.start_offline());
    AskAll(engine, true, "fake");
    engine.stop_offline();
    AskAll(engine, false, "fake");
}

// GoogleTest wants one fixture class per suite name, and EngineQuestions is already used with
// plain TEST, so the tests that need the office get a suite of their own.
class EngineQuestionsOverOffice : public EndToEnd
{
};

TEST_F(EngineQuestionsOverOffice, ClientEngineAnswersTheTable)
{
    Engine& alice = engine();
    // One online session leaves alice's local database behind.
    ASSERT_TRUE(alice.login(port(), "alice"));
    alice.end();

    vc::shell::ClientEngine client(alice.client);
    AskAll(client, false, "client");
    // Opens the same folder the login above used, because the offline start depends on the
    // database that session left there.
    ASSERT_TRUE(client.open(0, "", 0, "", "", "127.0.0.1", port(), 30, alice.folder.path().string(), false,
                            "alice", "office", ObfuscatedString(passphrase_of("alice").c_str())));
    ASSERT_TRUE(client.start_offline());
    AskAll(client, true, "client");
    client.stop_offline();
    AskAll(client, false, "client");
}

// Request ids start afresh in every online session, on both engines (the
// real engine's own login requests take the first ones).
std::int32_t FirstRequestId(EnginePort& engine)
{
    // An id the engine accepted but never set would come back as -5, while a refused request comes
    // back as -1, so the two failures can be told apart.
    std::int32_t id = -5;
    return engine.request_change_user_status("Busy", id) ? id : -1;
}

TEST(EngineQuestions, FakeEngineNumbersRequestsFromOne)
{
    FakeEngine engine;
    // Two rounds on one engine: a counter carried over from the first session would give 2 in the
    // second.
    for (int session = 0; session < 2; ++session) {
        ASSERT_TRUE(engine.open(0, "", 0, "", "", "", 0, 30, "/nowhere/", false, "alice", "office",
                                ObfuscatedString("alice pass phrase")));
        ASSERT_TRUE(engine.start_online());
        EXPECT_EQ(FirstRequestId(engine), 1);
        engine.EndOnlineSession(false, false);
    }
}

TEST_F(EngineQuestionsOverOffice, ClientEngineNumbersRequestsFromOne)
{
    Engine& alice = engine();
    vc::shell::ClientEngine client(alice.client);
    std::vector<std::int32_t> first_ids;
    for (int session = 0; session < 2; ++session) {
        // Drops what was recorded in the previous round, so that the waits below are not met by
        // its leftovers.
        alice.target.clear();
        ASSERT_TRUE(client.open(0, "", 0, "", "", "127.0.0.1", port(), 30, alice.folder.path().string(),
                                false, "alice", "office", ObfuscatedString(passphrase_of("alice").c_str())));
        ASSERT_TRUE(client.start_online());
        ASSERT_TRUE(alice.target.wait_for(0x0f));
        client.unblock_notifications();
        first_ids.push_back(FirstRequestId(client));
        EXPECT_TRUE(alice.target.wait_for(0x11));
        alice.end();
    }
    ASSERT_EQ(first_ids.size(), 2u);
    // Rules out -1 from both sessions, which would pass the equality below. The exact number is
    // left open because the login takes a share of the ids first.
    EXPECT_GT(first_ids[0], 0);
    EXPECT_EQ(first_ids[1], first_ids[0]);
}

} // namespace
} // namespace vc::test
