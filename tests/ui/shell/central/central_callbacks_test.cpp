// The engine's callbacks: class tags and default objects by kind, the
// key-expiry period, unique ids, the notification sink and the session end
// (also from the engine's transport thread).
#include "central_fixture.h"
#include "engine/objects/audits/vellumcrest_object_unique_id.h"
#include "engine/protocol/client/vellumcrest_engine_notification.h"
#include "support/log_capture.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/security/office_options.h"
#include "ui/shell/central/engine_callbacks.h"
#include "ui/shell/options/user_options.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vc::test {
namespace {

using namespace vc::shell;

// The callbacks are plain functions from a kind to a class tag, so this test needs neither a
// session nor a fixture. A kind that is not served has to give kNoClassTag rather than a
// neighbour's tag.
TEST(CentralCallbacks, ClassTagsByKindAndNoneForKindsNotServed)
{
    struct Case
    {
        const char* callback;
        // Fits the callbacks that take the kind alone; the version metadata callback has a second
        // argument and is checked after the loop.
        std::uint32_t (*tag)(std::uint32_t);
        std::uint32_t kind;
        std::uint32_t expected;
    };
    // Which kinds are served differs by callback, so one shared range check would not do. Kind 3
    // has a header, metadata and state but no private data, and state skips kind 4 yet serves kind
    // 5.
    const Case cases[] = {
        {"header", &GetHeaderObjectClassCallback, 1, 0x10000},
        {"header", &GetHeaderObjectClassCallback, 2, 0x10007},
        {"header", &GetHeaderObjectClassCallback, 3, 0x1000C},
        {"header", &GetHeaderObjectClassCallback, 0, kNoClassTag},
        {"header", &GetHeaderObjectClassCallback, 4, kNoClassTag},
        {"metadata", &GetMetadataObjectClassCallback, 1, 0x10001},
        {"metadata", &GetMetadataObjectClassCallback, 2, 0x10008},
        {"metadata", &GetMetadataObjectClassCallback, 3, 0x1000D},
        {"metadata", &GetMetadataObjectClassCallback, 0xFFFFFFFF, kNoClassTag},
        {"private data", &GetPrivateDataObjectClassCallback, 1, 0x10005},
        {"private data", &GetPrivateDataObjectClassCallback, 2, 0x1000A},
        {"private data", &GetPrivateDataObjectClassCallback, 3, kNoClassTag}, // backup jobs have none
        {"state", &GetPersistentStateObjectClassCallback, 1, 0x10006},
        {"state", &GetPersistentStateObjectClassCallback, 2, 0x1000B},
        {"state", &GetPersistentStateObjectClassCallback, 3, 0x10010},
        {"state", &GetPersistentStateObjectClassCallback, 4, kNoClassTag},
        {"state", &GetPersistentStateObjectClassCallback, 5, 0x10013},
        {"state", &GetPersistentStateObjectClassCallback, 6, kNoClassTag},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.tag(c.kind), c.expected) << c.callback << " kind " << c.kind;

    // Both arguments count: kind 1 has a tag with a second argument of 1, but none with 2.
    EXPECT_EQ(GetVersionMetadataObjectClassCallback(1, 1), 0x10004u);
    EXPECT_EQ(GetVersionMetadataObjectClassCallback(2, 1), 0x10009u);
    EXPECT_EQ(GetVersionMetadataObjectClassCallback(3, 1), kNoClassTag);
    EXPECT_EQ(GetVersionMetadataObjectClassCallback(1, 2), kNoClassTag);
    EXPECT_EQ(GetChatClassTag(), 0x10012u);

    // A default object has to carry the tag that the class callback gives for the same kind, such
    // as 0x10005 for the private data of kind 1. Kinds without a tag give a null pointer, so each
    // object is asserted before it is used.
    const auto documents = GetPrivateDataDefaultObjectCallback(1);
    ASSERT_NE(documents, nullptr);
    EXPECT_EQ(documents->get_class_tag(), 0x10005u);
    EXPECT_EQ(GetPrivateDataDefaultObjectCallback(3), nullptr);
    const auto backup_state = GetPersistentStateDefaultObjectCallback(3);
    ASSERT_NE(backup_state, nullptr);
    EXPECT_EQ(backup_state->get_class_tag(), 0x10010u);
    const auto document_state = GetPersistentStateDefaultObjectCallback(1);
    ASSERT_NE(document_state, nullptr);
    EXPECT_EQ(document_state->get_class_tag(), 0x10006u);
    const auto chat_state = GetPersistentStateDefaultObjectCallback(5);
    ASSERT_NE(chat_state, nullptr);
    EXPECT_EQ(chat_state->get_class_tag(), 0x10013u);
    EXPECT_EQ(GetPersistentStateDefaultObjectCallback(4), nullptr);
    EXPECT_EQ(GetPersistentStateDefaultObjectCallback(0), nullptr);
}

TEST(CentralCallbacks, EveryRequiredCallbackIsSet)
{
    // The 7 is an arbitrary value that has to come back unchanged as user_data, which the
    // notification callback later receives to find its target.
    const vellumcrest_client_callbacks callbacks = MakeEngineCallbacks(7);
    // Zero means that no required callback is missing.
    EXPECT_EQ(callbacks.first_missing_required(), 0);
    EXPECT_NE(callbacks.key_expiry_months, nullptr);
    EXPECT_EQ(callbacks.user_data, 7u);
    EXPECT_EQ(callbacks.user_options_class(), 0xFFFFu);
    EXPECT_EQ(callbacks.office_options_class(), 0x10014u);
}

TEST(CentralCallbacks, KeyExpiryOfThePolicyOrTheDefaultForAnotherClass)
{
    COfficeOptions policy;
    policy.SetKeyExpiryMonths(12);
    EXPECT_EQ(GetKeyExpiryMonthsCallback(policy), 12);
    // The callback receives an object whose class it has to check for itself. One that is not an
    // office policy yields the default period instead of being read as a policy.
    const COptions not_a_policy;
    EXPECT_EQ(GetKeyExpiryMonthsCallback(not_a_policy), kDefaultKeyExpiryMonths);
}

TEST(CentralCallbacks, MessagesAndBackupJobsHaveNoUniqueID)
{
    const COptions header;
    // Kinds 2 and 3 are served elsewhere but have no unique id, and 9 is no served kind at all.
    // The header passed is not a document's either, and the id still comes back null.
    for (std::uint32_t kind : {2u, 3u, 9u}) {
        vellumcrest_object_unique_id unique_id;
        GetUniqueIDCallback(kind, header, unique_id);
        EXPECT_TRUE(unique_id.is_null()) << kind;
    }
}

TEST(CentralCallbacks, ADocumentsUniqueIDIsTheEnginesOverItsKey)
{
    CentralFixture f;
    // The id is computed by the engine, so a session has to be running before the callback is
    // used.
    ASSERT_TRUE(f.StartSession());
    VellumcrestDocument header;
    header.SetDocumentName("Plan.DOC");
    header.SetPathFolders({"Projects", "2006"});
    vellumcrest_object_unique_id unique_id;
    unique_id.reset();
    GetUniqueIDCallback(1, header, unique_id);
    EXPECT_FALSE(unique_id.is_null());
    // The key is the name followed by the folders, all in lower case: "Plan.DOC" in Projects/2006
    // gives plan.doc, projects, 2006. Spellings that differ only in case therefore hand the engine
    // the same parts.
    EXPECT_EQ(f.harness.engine.unique_id_parts(), (std::vector<std::string>{"plan.doc", "projects", "2006"}));
}

// Each way of getting no id must leave it null and log its own reason. The fixture runs without a
// session only in the row where the missing engine is the cause, so the other two rows fail on the
// header alone.
TEST(CentralCallbacks, ADocumentWithoutAKeyOrAnEngineToHashItGetsNoUniqueID)
{
    const std::string kUniqueID = "CCentralInterface::GetUniqueIDCallback: ";
    VellumcrestDocument named;
    named.SetDocumentName("Plan.doc");
    named.SetPathFolders({"Projects"});
    const VellumcrestDocument nameless; // a peer's header without name or folders
    const COptions not_a_header;
    struct Case
    {
        const char* what;
        // A reference, so the header objects have to be declared before the table and outlive it.
        const vellumcrest_serialized_object& header;
        bool session;
        std::string logged;
    };
    const Case cases[] = {
        {"no name and no folders", nameless, true,
         kUniqueID + "a document header without folders and name; no unique id"},
        {"a header of another class", not_a_header, true,
         kUniqueID + "a document header of class 0xFFFF; no unique id"},
        {"no session to hash with", named, false, kUniqueID + "the engine made no unique id for a document"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CentralFixture f;
        if (c.session) {
            ASSERT_TRUE(f.StartSession());
        }
        // Starts capturing after the session is up, so the log covers the callback and not the
        // start.
        LogCapture log;
        vellumcrest_object_unique_id unique_id;
        GetUniqueIDCallback(1, c.header, unique_id);
        EXPECT_TRUE(unique_id.is_null());
        EXPECT_TRUE(log.contains(c.logged));
    }
    // Without a central interface there is no engine either.
    LogCapture log;
    // The fixtures ended with their loop iterations, so no central interface exists now. The
    // result has to match that of an interface without a session, down to the logged text.
    vellumcrest_object_unique_id unique_id;
    GetUniqueIDCallback(1, named, unique_id);
    EXPECT_TRUE(unique_id.is_null());
    EXPECT_TRUE(log.contains(kUniqueID + "the engine made no unique id for a document"));
}

TEST(CentralCallbacks, NotificationsReachTheWindowAndANullTargetDropsThem)
{
    ShellHarness harness;
    const vellumcrest_client_callbacks callbacks =
        MakeEngineCallbacks(engine_notification_user_data(harness.window.target()));
    // Sent first on purpose: were it not dropped, it would be recorded as well and the count below
    // would be 2 instead of 1.
    callbacks.notification(0, 0, 1, 2); // no window: dropped
    callbacks.notification(17, callbacks.user_data, 4, 5);
    // Delivery may come after the callback returns, so the test waits for one code. The extra
    // round of events then gives a wrongly kept second one the chance to show up before the count.
    ASSERT_TRUE(harness.WaitForEngineCodes(1));
    QCoreApplication::processEvents();
    const std::vector<EngineCode> codes = harness.EngineCodes();
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(codes[0].code, 17);
    EXPECT_EQ(codes[0].a, 4);
    EXPECT_EQ(codes[0].b, 5);
}

// Makes a type 1 record that the tests below enqueue but do not pump, so that it is still waiting
// when the session ends.
std::unique_ptr<Action> QueuedStatusRecord(std::uint32_t owner)
{
    auto action = std::make_unique<Action>();
    action->type = 1;
    action->owner_id = owner;
    action->status_text = QStringLiteral("Away");
    return action;
}

// The order is part of the contract, and both session end tests compare against it, whichever
// thread the end comes from.
const std::vector<std::string> kStoredInOrder = {"chat.StoreState", "messages.StoreState",
                                                 "backup.StoreState", "documents.SessionStateInit"};

TEST(CentralCallbacks, SessionEndOnTheUserInterfaceThreadStoresTheStatesInOrder)
{
    CentralFixture f;
    ASSERT_TRUE(f.StartSession());
    ASSERT_TRUE(f.central->Pump().EnqueueAction(QueuedStatusRecord(1), true));
    // Starting the session may already have recorded calls. Remembering the count lets the
    // comparison look only at what the session's end added.
    const std::size_t started = f.order.calls().size();

    StoreStateCallback(false);
    const std::vector<std::string> calls = f.order.calls();
    EXPECT_EQ(std::vector<std::string>(calls.begin() + static_cast<std::ptrdiff_t>(started), calls.end()),
              kStoredInOrder);
    EXPECT_FALSE(f.documents.last_connection_lost);
    EXPECT_TRUE(f.central->Pump().Queue().IsEmpty());
    // The end has to leave both the central interface and its pump marked as shutting down, as
    // each is asked separately.
    EXPECT_TRUE(f.central->IsShuttingDown());
    EXPECT_FALSE(f.central->IsOnline(false));
    // Requests are refused until the next start.
    EXPECT_TRUE(f.central->Pump().IsShuttingDown());
}

// The engine ends a session on its transport thread while the user
// interface pumps its events; the work is handed to the user-interface
// thread, so nothing touches the queue or the areas from two threads. (Run
// under AddressSanitizer in CI; no ThreadSanitizer build exists.)
TEST(CentralCallbacks, SessionEndFromTheTransportThreadRunsOnTheUserInterfaceThread)
{
    CentralFixture f;
    ASSERT_TRUE(f.StartSession());
    for (std::uint32_t owner = 1; owner <= 3; ++owner)
        ASSERT_TRUE(f.central->Pump().EnqueueAction(QueuedStatusRecord(owner), true));
    const std::size_t started = f.order.calls().size();

    // Written by the transport thread and read by this one, so it has to be atomic; a plain bool
    // would be a data race.
    std::atomic<bool> returned{false};
    std::thread transport([&] {
        StoreStateCallback(true);
        returned = true;
    });
    // This loop must keep processing events, because the work handed over by the transport thread
    // can only run from here. The queue count may be read at any moment: it is at most the three
    // records enqueued, and lower once the end has emptied the queue. The check is non-fatal,
    // since returning early would destroy a joinable thread and terminate the program.
    while (!returned) {
        // The user-interface thread keeps using the queue between events.
        EXPECT_LE(f.central->Pump().Queue().Count(), 3u);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    transport.join();

    // Read after the join, with no further events processed, so the states have to be stored by
    // the time the callback has returned and the loop has ended.
    const std::vector<std::string> calls = f.order.calls();
    EXPECT_EQ(std::vector<std::string>(calls.begin() + static_cast<std::ptrdiff_t>(started), calls.end()),
              kStoredInOrder);
    EXPECT_TRUE(f.documents.last_connection_lost)
        << "the engine's remote-disconnect flag reaches the documents";
    EXPECT_TRUE(f.central->Pump().Queue().IsEmpty());
    EXPECT_TRUE(f.central->IsShuttingDown());
}

TEST(CentralCallbacks, SessionEndWithoutACentralInterfaceDoesNothing)
{
    // A precondition: an interface left over from another test would make the call below do real
    // work. Beyond that, the test only requires the call to return normally.
    ASSERT_EQ(CentralInterface::Instance(), nullptr);
    StoreStateCallback(true);
}

} // namespace
} // namespace vc::test
