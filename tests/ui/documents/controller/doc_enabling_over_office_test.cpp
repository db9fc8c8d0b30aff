// The enable words of documents another user shares, over the real engine
// and the stand-in office: the share's rights, the other user's lock and
// the offline session decide what alice may do.
#include "doc_interface_fixture.h"
#include "end_to_end/end_to_end_support.h"
#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/protocol/client/vellumcrest_client_records.h"
#include "support/share_list_samples.h"
#include "ui/documents/controller/doc_command.h"
#include "ui/shell/engine/client_engine.h"

#include <gtest/gtest.h>

#include <thread>

namespace vc::test::doc_enabling_over_office_test {
namespace {

constexpr std::uint32_t kDocumentKind = 1;
// The parts FetchObjectInfo is asked for before a word is computed. The header is not among them,
// so the checks below work without the document's name.
constexpr std::uint32_t kWordMask = vellumcrest_object_info::kLock |
                                    vellumcrest_object_info::kVersionSummary |
                                    vellumcrest_object_info::kPrivateData;

class DocEnablingOverOffice : public EndToEnd
{
protected:
    // The answer code (0x11 success) to the request.
    static std::int32_t AnswerTo(Engine& engine, std::int32_t request_id)
    {
        // 1200 rounds of 25 ms give the office about 30 seconds. Running out of them returns 0,
        // which is none of the three answer codes, so both callers take it as a failure.
        for (int i = 0; i < 1200; ++i) {
            // Each round goes through the events again from the first, so an answer that came
            // before this call is found too. The request id in e.a keeps answers to other requests
            // out.
            for (const front::Event& e : engine.target.events())
                if ((e.code == 0x11 || e.code == 0x12 || e.code == 0x13) && e.a == request_id)
                    return e.code;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return 0;
    }

    // Documents by bob, each shared with alice with the rights given.
    std::vector<std::int64_t> CreateDocuments(Engine& bob, const std::vector<std::int32_t>& alice_rights)
    {
        // All headers are made before the address of one is taken. A header added later could move
        // the vector's storage and leave the p.header pointers dangling.
        std::vector<front::Header> headers;
        for (std::size_t i = 0; i < alice_rights.size(); ++i)
            headers.emplace_back("document " + std::to_string(i));
        // One metadata object serves every document. Like the headers it is passed by pointer, so
        // it has to outlive the enqueue call below.
        front::Metadata metadata{"metadata"};
        vellumcrest_client::create_parameters parameters(alice_rights.size());
        for (std::size_t i = 0; i < parameters.size(); ++i) {
            auto& p = parameters[i];
            p.user_directory_timestamp = kOfficeKeyTimestamp;
            p.object_kind = kDocumentKind;
            p.header = &headers[i];
            p.metadata = &metadata;
            // The id is derived from the kind and the header, so the header must be complete here.
            // The number in its text ("document 0", "document 1") makes each header different.
            unique_id_of_header(kDocumentKind, headers[i], p.unique_id);
            // bob is manager of each document, and alice gets the right at the same index. The
            // caller relies on that order when it picks ids by position.
            p.share_list = make_share_list({{"bob", share_permission::kManager}, {"alice", alice_rights[i]}});
            p.first_version_value = kDocumentKind;
        }
        std::int32_t id = -1;
        // EXPECT is used because ASSERT cannot return from a function with a result. After a
        // failure the function goes on and ends with an empty vector, which the caller's size
        // check stops at.
        EXPECT_TRUE(bob.client.enqueue_create_objects(parameters, id));
        const std::int32_t code = AnswerTo(bob, id);
        EXPECT_EQ(code, 0x11);
        // The ids are not in the event itself: e.b is the handle with which pop_request_data hands
        // over the result. Without a success event the pointer stays null and no ids are returned.
        std::unique_ptr<vellumcrest_client_request_data> data;
        for (const front::Event& e : bob.target.events())
            if (e.code == 0x11 && e.a == id)
                bob.client.pop_request_data(e.b, data);
        return data ? data->object_ids : std::vector<std::int64_t>{};
    }

    static bool Lock(Engine& engine, std::int64_t object_id)
    {
        std::int32_t id = -1;
        // The wait is skipped when the request was not accepted, since no answer could then be
        // matched to the id.
        return engine.client.request_lock_objects({object_id}, id) && AnswerTo(engine, id) == 0x11;
    }

    // The word of the document as the list would compute it.
    static std::uint64_t WordOf(CDocInterface& doc, std::int64_t id)
    {
        vellumcrest_object_info info;
        // A failed fetch answers with all bits set, so that an EXPECT_FALSE on the word fails. A
        // word of zero would let it pass unnoticed.
        if (!doc.FetchObjectInfo(info, true, id, kWordMask))
            return ~std::uint64_t{0};
        doc.ComputeCommandEnableWord(info);
        std::uint64_t word = 0;
        // The word is put together again from the controller's answers, one bit for each enabled
        // command: a command at bit 5 adds 32. Codes without a bit are skipped, as a shift by a
        // negative count is undefined.
        for (int code = kFirstDocCommand; code <= kLastDocCommand; ++code)
            if (CommandBitOrNone(code) >= 0 && doc.IsCommandEnabledForDocument(id, code))
                word |= std::uint64_t{1} << CommandBitOrNone(code);
        return word;
    }
    static bool Has(std::uint64_t word, DocCommand code) { return (word & CommandBit(code)) != 0; }
};

TEST_F(DocEnablingOverOffice, RightsLocksAndTheOfflineSessionDecideAlicesCommands)
{
    Engine& bob = logged_in_naming_documents("bob");
    // The second and fourth document carry the same rights on purpose. Later bob locks the second
    // and alice the fourth, so only the holder of the lock tells them apart.
    const std::vector<std::int64_t> ids = CreateDocuments(
        bob, {share_permission::kReader, share_permission::kAuthor,
              share_permission::kAuthor | share_permission::kOverrideLock, share_permission::kAuthor});
    ASSERT_EQ(ids.size(), 4u);
    const std::int64_t as_reader = ids[0];
    const std::int64_t as_author = ids[1];
    const std::int64_t with_override = ids[2];
    const std::int64_t alices = ids[3];

    Engine& alice = logged_in_naming_documents("alice");
    DocInterfaceFixture f;
    vc::shell::ClientEngine client(alice.client);
    // The three empty functions stand where the enabling fixture passes the folder tree, the list
    // and the filter tree. That is enough here, because only words of single documents are asked
    // for and never the selection's.
    CDocInterface doc{{client,
                       *f.central,
                       f.harness.frame,
                       f.folders,
                       f.harness.prompter,
                       f.harness.waits,
                       f.harness.clock,
                       f.harness.launcher,
                       f.dialogs,
                       f.checker,
                       {},
                       {},
                       {},
                       nullptr,
                       {}}};
    CDocState state;
    doc.SetDocState(&state);
    f.harness.frame.SetOnline();

    {
        // Neither document is locked yet, so the right alone makes the difference: a reader may
        // look at the properties but neither edit nor check out.
        const std::uint64_t reader = WordOf(doc, as_reader);
        const std::uint64_t author = WordOf(doc, as_author);
        EXPECT_FALSE(Has(reader, DocCommand::Edit));
        EXPECT_FALSE(Has(reader, DocCommand::CheckOut));
        EXPECT_TRUE(Has(reader, DocCommand::Properties));
        EXPECT_TRUE(Has(author, DocCommand::Edit));
        EXPECT_TRUE(Has(author, DocCommand::CheckOut));
    }

    // bob holds the locks; alice sees them after her next synchronisation,
    // and checks out a document herself.
    ASSERT_TRUE(Lock(bob, as_author));
    ASSERT_TRUE(Lock(bob, with_override));
    // The first session has to end before alice logs in again. The engine adapter and the
    // controller are then built anew over the client of the second logon.
    alice.end();
    Engine& alice_again = logged_in_naming_documents("alice");
    vc::shell::ClientEngine client_again(alice_again.client);
    CDocInterface doc_again{{client_again,
                             *f.central,
                             f.harness.frame,
                             f.folders,
                             f.harness.prompter,
                             f.harness.waits,
                             f.harness.clock,
                             f.harness.launcher,
                             f.dialogs,
                             f.checker,
                             {},
                             {},
                             {},
                             nullptr,
                             {}}};
    doc_again.SetDocState(&state);
    f.harness.frame.SetOnline();
    ASSERT_TRUE(Lock(alice_again, alices));
    {
        // bob's lock takes Check Out away from both documents and offers the lock information
        // instead. Only the added override right turns on OverrideCheckOut.
        const std::uint64_t author = WordOf(doc_again, as_author);
        const std::uint64_t overriding = WordOf(doc_again, with_override);
        EXPECT_TRUE(Has(author, DocCommand::LockInformation));
        EXPECT_FALSE(Has(author, DocCommand::OverrideCheckOut));
        EXPECT_FALSE(Has(author, DocCommand::CheckOut));
        EXPECT_TRUE(Has(overriding, DocCommand::LockInformation));
        EXPECT_TRUE(Has(overriding, DocCommand::OverrideCheckOut));
        EXPECT_TRUE(Has(WordOf(doc_again, alices), DocCommand::CheckIn));
    }

    // Offline: nothing to check out, Edit only on what alice checked out.
    alice_again.end();
    // The same Engine object is opened again, this time without a logon, so client_again and
    // doc_again stay usable over it.
    ASSERT_TRUE(alice_again.open(port(), "alice"));
    ASSERT_TRUE(alice_again.client.start_offline());
    // The frame keeps its own online state apart from the engine's, so both have to be switched.
    f.harness.frame.SetOffline();
    {
        // The words are computed anew after the switch; those from the online session would still
        // allow Check In.
        const std::uint64_t checked_out = WordOf(doc_again, alices);
        const std::uint64_t author = WordOf(doc_again, as_author);
        const std::uint64_t overriding = WordOf(doc_again, with_override);
        EXPECT_TRUE(Has(checked_out, DocCommand::Edit));
        EXPECT_FALSE(Has(checked_out, DocCommand::CheckIn));
        EXPECT_FALSE(Has(author, DocCommand::Edit));
        EXPECT_FALSE(Has(author, DocCommand::CheckOut));
        EXPECT_FALSE(Has(overriding, DocCommand::OverrideCheckOut));
        EXPECT_TRUE(Has(overriding, DocCommand::LockInformation));
    }
    alice_again.client.stop_offline();
    // The state is declared after doc and is therefore destroyed before it. Both controllers let
    // go of it first, so neither is left with a dangling pointer.
    doc.SetDocState(nullptr);
    doc_again.SetDocState(nullptr);
}

} // namespace
} // namespace vc::test::doc_enabling_over_office_test
