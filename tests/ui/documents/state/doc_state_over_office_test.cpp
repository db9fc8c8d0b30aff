// The document state through the real engine offline: stored as local
// persistent state kind 1, the session closed and opened again, and read
// back by the central interface's RetrieveState through the program's own
// object builder.
#include "../../shell/central/central_fixture.h"
#include "doc_state_fixture.h"
#include "end_to_end/end_to_end_support.h"
#include "engine/protocol/client/vellumcrest_engine_notification.h"
#include "ui/shell/central/engine_callbacks.h"
#include "ui/shell/engine/client_engine.h"

#include <gtest/gtest.h>

namespace vc::test::doc_state_over_office_test {
namespace {

using doc_state_fixture::ExpectEqualStates;
using doc_state_fixture::FakeDocStateFolders;
using doc_state_fixture::FakeWorkFileChecker;
using doc_state_fixture::FillEveryKind;

// Fills a CDocState with records, flushes it into the local store of an offline client, starts the
// client a second time and compares what comes back with the state still in memory. An online
// login has to come first because it creates the local database, and FlushStore has to run before
// the offline session is stopped. Both states use the same fake folders, so their tokenised paths
// mean the same places.
class DocStateOverOffice : public EndToEnd
{
};

TEST_F(DocStateOverOffice, AStoredStateIsRetrievedEqualAfterTheSessionIsOpenedAgain)
{
    Engine& alice = engine();
    // One online session leaves alice's local database behind.
    ASSERT_TRUE(alice.login(port(), "alice"));
    alice.end();

    ShellHarness harness;
    vc::shell::ClientEngine client(alice.client);
    // The callbacks hold the harness window's target. The harness is declared before the client
    // and so is destroyed after it.
    client.set_callbacks(
        vc::shell::MakeEngineCallbacks(engine_notification_user_data(harness.window.target())));
    // Both offline sessions open the same folder with the same arguments, so the second one finds
    // what the first one stored.
    const auto start_offline = [&] {
        return client.open(0, "", 0, "", "", "127.0.0.1", port(), 30, alice.folder.path().string(), false,
                           "alice", "office", ObfuscatedString(passphrase_of("alice").c_str())) &&
               client.start_offline();
    };
    ASSERT_TRUE(start_offline());

    FakeDocStateFolders folders;
    FakeWorkFileChecker checker;
    CDocState stored;
    stored.SetSessionInfo({client, folders, checker, harness.prompter});
    FillEveryKind(stored, folders);
    stored.FlushStore();
    EXPECT_FALSE(stored.IsWritePending());
    // FillEveryKind makes many changes, yet one write covers them.
    EXPECT_EQ(stored.GetWriteCount(), 1u);
    client.stop_offline();

    ASSERT_TRUE(start_offline());
    FakeAreaViews views;
    FakeDocumentSteps steps;
    vc::shell::CentralInterface central({client,
                                         harness.frame,
                                         harness.panes,
                                         views,
                                         harness.folders,
                                         harness.documents,
                                         harness.messages,
                                         harness.backup,
                                         harness.users,
                                         harness.chat,
                                         steps,
                                         harness.prompter,
                                         harness.waits,
                                         harness.secure_deleter,
                                         harness.mail,
                                         harness.window.target(),
                                         QString(),
                                         QString(),
                                         {},
                                         {},
                                         {}});
    std::unique_ptr<vellumcrest_serialized_object> retrieved = central.RetrieveState(CDocState::kStateKind);
    // The cast gives null both for a missing state and for an object of another class, so the
    // assertion below covers both.
    auto* read = dynamic_cast<CDocState*>(retrieved.get());
    ASSERT_NE(read, nullptr);
    // A state built from stored bytes has no folders of its own yet, so it gets those of the
    // stored one before the comparison.
    read->SetSessionInfo({client, folders, checker, harness.prompter});
    ExpectEqualStates(stored, *read);
    // FillEveryKind set the flag, but it does not survive storing.
    EXPECT_FALSE(read->IsCacheValid());
    client.stop_offline();
}

} // namespace
} // namespace vc::test::doc_state_over_office_test
