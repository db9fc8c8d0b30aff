// Requests on objects between engines and the stand-in office: objects
// created with a share list reach their members at the next
// synchronisation and nobody else, locks are held against other users and
// broken only with the override permission, of two users racing for one
// lock exactly one wins, and a reader's unshare takes only the reader off.
#include "end_to_end_support.h"

#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/protocol/client/vellumcrest_client_records.h"
#include "engine/protocol/messages/vellumcrest_messages_objects.h"
#include "support/document_unique_ids.h"
#include "support/office_test_client.h"
#include "support/share_list_samples.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace vc::test {
namespace {

// Fixture for requests that travel from an engine to the office and come back as events. A request
// method fills in an id, answer_to waits for the event whose a is that id, and the event's b is
// the key under which pop_request_data hands out the details. The helpers wrap this round trip so
// that the tests compare plain vectors of ids, codes and lists.
class ObjectRequestsEndToEnd : public EndToEnd
{
protected:
    void SetUp() override
    {
        // dave is in no share list that a test creates, so he serves as the outsider here and as
        // the member a forged list tries to add.
        EndToEnd::SetUp();
        add_user("dave");
    }

    // count messages made by the engine's user with the share list; their ids.
    // The parameters of count objects of the kind (documents named
    // "document i"), kept alive with what they point to.
    struct creations
    {
        // The parameters hold raw pointers into headers, metadata and, where a test sets them,
        // notes. The vectors must not grow once those pointers are taken, and the struct must
        // outlive the request that uses them.
        std::vector<front::Header> headers;
        front::Metadata metadata{"metadata"};
        // One note is made for each object but not attached: private_data stays unset until a test
        // points it at an element of this vector.
        std::vector<front::PrivateData> notes;
        vellumcrest_client::create_parameters parameters;
    };
    // Returned through a unique_ptr so that the struct keeps its address: the parameters point at
    // its metadata member, and moving the struct itself would leave those pointers behind.
    static std::unique_ptr<creations> creations_of(const share_entries& members, int count,
                                                   std::uint32_t kind = kMessage)
    {
        auto made = std::make_unique<creations>();
        // All headers and notes are added before the second loop takes any address, because a
        // growing vector may move its elements and leave earlier pointers dangling.
        for (int i = 0; i < count; ++i) {
            made->headers.emplace_back((kind == kDocument ? "document " : "message ") + std::to_string(i));
            made->notes.emplace_back("note " + std::to_string(i));
        }
        made->parameters.resize(static_cast<std::size_t>(count));
        for (std::size_t i = 0; i < made->parameters.size(); ++i) {
            auto& p = made->parameters[i];
            p.user_directory_timestamp = kOfficeKeyTimestamp;
            p.object_kind = kind;
            p.header = &made->headers[i];
            p.metadata = &made->metadata;
            // A document's unique id is derived from its header text, so two documents of the same
            // name collide; messages carry no unique id and cannot.
            if (kind == kDocument)
                p.unique_id = document_id(made->headers[i].text);
            else
                p.unique_id.reset();
            // Each object gets a share list of its own, built anew from the same members.
            p.share_list = make_share_list(members);
            p.first_version_value = kind;
        }
        return made;
    }

    std::vector<std::int64_t> create(Engine& creator, const share_entries& members, int count,
                                     std::uint32_t kind = kMessage)
    {
        // The temporary from creations_of lives until the end of this full expression, so what the
        // parameters point to is still there while the nested call waits for its answer.
        return create(creator, creations_of(members, count, kind)->parameters);
    }
    // Sends the request, waits for its answer and returns the new ids. On any failure it records
    // the failure and returns an empty vector, so callers must assert the size before they index
    // the result.
    std::vector<std::int64_t> create(Engine& creator, const vellumcrest_client::create_parameters& parameters)
    {
        std::int32_t id = -1;
        // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE(creator.client.enqueue_create_objects(parameters, id));
        const front::Event answer = answer_to(creator, id);
        EXPECT_EQ(answer.code, 0x11);
        std::unique_ptr<vellumcrest_client_request_data> data;
        // The code is tested first, so the data is popped only for an accepted request, 0x11.
        if (answer.code != 0x11 || !creator.client.pop_request_data(answer.b, data))
            return {};
        return data->object_ids;
    }

    // The ids the engine itself holds, not the office's. Tests compare them as whole vectors, so
    // their order counts as well as their content.
    static std::vector<std::int64_t> stored_messages(Engine& engine, std::uint32_t kind = kMessage)
    {
        std::vector<std::int64_t> ids;
        EXPECT_TRUE(engine.client.get_object_ids(kind, ids));
        return ids;
    }
    // Collects the a value of each 0x30 event in the order the target recorded them; the events
    // stay in place, so a second call sees them again.
    static std::vector<std::int32_t> progress(Engine& engine)
    {
        std::vector<std::int32_t> out;
        for (const front::Event& e : engine.target.events())
            if (e.code == 0x30)
                out.push_back(e.a);
        return out;
    }
    // Takes the details that belong to an answer. The result may be null when the pop fails, so
    // callers assert on it before they read a field.
    static std::unique_ptr<vellumcrest_client_request_data> data_of(Engine& engine, const front::Event& event)
    {
        std::unique_ptr<vellumcrest_client_request_data> data;
        EXPECT_TRUE(engine.client.pop_request_data(event.b, data));
        return data;
    }

    // The user's lock state of the object as its engine now holds it: logs
    // in again so the synchronisation brings other users' changes.
    Engine& synchronised_again(Engine& engine, const std::string& name)
    {
        // The old session ends before the same user logs in again. Callers go on with the returned
        // engine, not with the one they passed in.
        engine.end();
        return logged_in_naming_documents(name);
    }
};

TEST_F(ObjectRequestsEndToEnd, ACreatedObjectReachesItsMembersAtTheNextSynchronisationAndNobodyElse)
{
    Engine& alice = logged_in_naming_documents("alice");
    // One member for each of the three permission levels, so that reaching the object is shown to
    // depend on membership and not on rights.
    const std::vector<std::int64_t> created = create(alice,
                                                     {{"alice", share_permission::kManager},
                                                      {"bob", share_permission::kAuthor},
                                                      {"carol", share_permission::kReader}},
                                                     1);
    ASSERT_EQ(created.size(), 1u);
    // The creator holds the object as soon as the answer has arrived, without logging in again.
    EXPECT_EQ(stored_messages(alice), created);
    for (const char* member : {"bob", "carol"}) {
        SCOPED_TRACE(member);
        Engine& engine = logged_in_naming_documents(member);
        EXPECT_EQ(stored_messages(engine), created);
    }
    Engine& dave = logged_in_naming_documents("dave");
    EXPECT_TRUE(stored_messages(dave).empty());
}

TEST_F(ObjectRequestsEndToEnd, ALockedObjectStopsALockOfThreeAndOnlyTheOverridePermissionBreaksIt)
{
    Engine& alice_first = logged_in_naming_documents("alice");
    const std::vector<std::int64_t> ids = create(alice_first,
                                                 {{"alice", share_permission::kManager},
                                                  {"bob", share_permission::kAuthor},
                                                  {"carol", share_permission::kAuthor}},
                                                 3);
    ASSERT_EQ(ids.size(), 3u);

    Engine& bob = logged_in_naming_documents("bob");
    std::int32_t id = -1;
    // Only the middle object is locked, so the later request for all three mixes two free objects
    // with one held by bob.
    ASSERT_TRUE(bob.client.request_lock_objects({ids[1]}, id));
    ASSERT_EQ(answer_to(bob, id).code, 0x11);

    // alice learns of bob's lock at her next synchronisation; her lock of
    // all three is not built, sends nothing and consumes its id.
    Engine& alice = synchronised_again(alice_first, "alice");
    std::int32_t refused = -1;
    // One held object is enough to stop the whole request; the two free ones are not locked on
    // their own.
    EXPECT_FALSE(alice.client.request_lock_objects(ids, refused));
    EXPECT_GT(refused, 0);
    // Starts as true so that the false expected below can only have been written by the call.
    bool allowed = true;

    // carol may lock but not override: the office refuses her unlock.
    Engine& carol = logged_in_naming_documents("carol");
    ASSERT_TRUE(carol.client.can_override_object_lock(ids[1], allowed));
    EXPECT_FALSE(allowed);
    ASSERT_TRUE(carol.client.request_unlock_objects({ids[1]}, id));
    // The whole event is compared: refused, for this request id, and with -1 in b, which means
    // that there is no data to pop.
    EXPECT_EQ(answer_to(carol, id), (front::Event{0x12, id, -1}));

    // alice manages the object: her override is accepted.
    std::int32_t override_id = -1;
    ASSERT_TRUE(alice.client.request_unlock_objects({ids[1]}, override_id));
    // Shows that the request that was not sent still used up a number: had it been given 5, the
    // override must now be given 6.
    EXPECT_EQ(override_id, refused + 1);
    const front::Event overridden = answer_to(alice, override_id);
    EXPECT_EQ(overridden.code, 0x11);
    // Unlocked now: alice's lock of all three goes through.
    ASSERT_TRUE(alice.client.request_lock_objects(ids, id));
    EXPECT_EQ(answer_to(alice, id).code, 0x11);
}

// bob, a reader, sends unshares forged on a scripted connection: the office
// refuses each with its reason, and every member keeps its copy and rights.
// bob's own engine then leaves: only his entry changes, for everyone.
TEST_F(ObjectRequestsEndToEnd, AReadersForgedUnshareChangesNothingAndTheHonestOneTakesOnlyTheReaderOff)
{
    Engine& alice = logged_in_naming_documents("alice");
    const std::vector<std::int64_t> ids = create(alice,
                                                 {{"alice", share_permission::kManager},
                                                  {"bob", share_permission::kReader},
                                                  {"carol", share_permission::kAuthor}},
                                                 1);
    ASSERT_EQ(ids.size(), 1u);
    const std::int64_t id = ids[0];
    // alice and carol both stay logged in from here to the end, so a change that reached members
    // live would show in their copies and in their recorded events.
    Engine& carol = logged_in_naming_documents("carol");
    std::unique_ptr<vellumcrest_object> stored;
    ASSERT_TRUE(IsOk(server_->store().find_object(static_cast<std::uint64_t>(id), stored)));
    ASSERT_NE(stored, nullptr);
    // A copy, because stored is filled again by a later find_object, and the comparison needs the
    // list as it was before the first forgery.
    const auto original = stored->share_list().clone();
    // Reads the list from an engine's own copy of the object. It returns a clone because info,
    // which owns the list, is gone when the lambda returns.
    const auto list_of = [&](Engine& engine) {
        vellumcrest_object_info info;
        EXPECT_TRUE(engine.client.get_object_info(id, vellumcrest_object_info::kShareList, info));
        return info.get_share_list().clone();
    };

    const struct
    {
        const char* label;
        std::function<void(vellumcrest_object_share_list&)> forge;
        const char* refusal;
    } forgeries[] = {
        {"alice's rights taken", [](vellumcrest_object_share_list& l) { l.set_share("alice", 0); },
         "an unshare changes the entry of \"alice\", who did not leave"},
        {"dave added as a manager",
         [](vellumcrest_object_share_list& l) { l.set_share("dave", share_permission::kManager); },
         "an unshare adds \"dave\" to the share list"},
        {"bob's own rights raised",
         [](vellumcrest_object_share_list& l) {
             // The removed flag stays set beside the manager rights, so this case is about the
             // raised rights and not about a missing departure.
             l.set_share("bob", share_permission::kManager | share_permission::kRemoved);
         },
         "an unshare changes the rights of \"bob\""},
    };
    {
        // The enclosing block ends the forger's life before bob's own engine logs in under the
        // same name. All three forgeries go over this one connection, so a refusal must leave it
        // usable for the next.
        office_test_client forger(port());
        ASSERT_TRUE(forger.handshake_and_login("office", "bob", passphrase_of("bob").c_str()));
        for (const auto& f : forgeries) {
            SCOPED_TRACE(f.label);
            // A fresh clone for each forgery keeps one case's changes out of the next.
            auto copy = stored->clone();
            copy->set_object_id(static_cast<std::uint64_t>(id));
            copy->set_timestamp(stored->get_timestamp());
            // Must be read before action_unshare: the change sent is the one counted from this
            // number, so the base has to be the last audit from before bob left.
            const std::uint32_t base = copy->audits().back()->get_sequence_number();
            // The unshare itself is genuine and made with bob's own record; only the share list of
            // the finished change is tampered with afterwards, so the office has to compare the
            // list with what the unshare allows.
            copy->action_unshare(keys_.crypto, *records_.at("bob"));
            msg_cr_modify_objects request;
            request.request_id = forger.next_request_id();
            request.objects.push_back(copy->get_change(base));
            f.forge(request.objects[0]->share_list());
            // This list and private_data each hold one entry for the one object in the request.
            request.skip_unique_id_check = {false};
            request.private_data.resize(1);
            ASSERT_TRUE(forger.send(request));
            // Other messages may arrive before the answer and are skipped. A null message ends the
            // loop too, so a lost connection fails the assertion below instead of looping for
            // ever.
            std::unique_ptr<msg> answer;
            do
                answer = forger.receive();
            while (answer != nullptr && answer->get_class_tag() != msg_sr_modify_objects::kClassTag);
            ASSERT_NE(answer, nullptr);
            // The cast is valid because the loop stops on a non-null message only when its tag is
            // that of this class.
            const auto& refused = static_cast<const msg_sr_modify_objects&>(*answer);
            EXPECT_FALSE(refused.success);
            // Looks for the reason within the text, so the office may put other words around it.
            EXPECT_NE(refused.error_text.find(f.refusal), std::string::npos) << refused.error_text;
        }
    }
    // Read again from the office's store, since the object fetched earlier would not show a change
    // made since. The engines' own copies are then compared with the same original.
    ASSERT_TRUE(IsOk(server_->store().find_object(static_cast<std::uint64_t>(id), stored)));
    EXPECT_TRUE(stored->share_list().is_equal(*original));
    EXPECT_TRUE(list_of(alice)->is_equal(*original));
    EXPECT_TRUE(list_of(carol)->is_equal(*original));
    Engine& bob = logged_in_naming_documents("bob");
    EXPECT_EQ(stored_messages(bob), ids);
    EXPECT_TRUE(list_of(bob)->is_equal(*original));

    std::int32_t request_id = -1;
    ASSERT_TRUE(bob.client.request_unshare_objects({id}, request_id));
    EXPECT_EQ(answer_to(bob, request_id).code, 0x11);
    // bob's engine drops the object on the answer to his own request, without another login.
    EXPECT_TRUE(stored_messages(bob).empty());
    const auto expected = original->clone();
    // The expected list comes from the same unshare operation on a clone, so it differs from the
    // original in bob's entry alone.
    expected->unshare("bob");
    for (Engine* member : {&alice, &carol}) {
        // alice and carol do not log in again: the changed list must reach them as a live notice,
        // and their copies are read only after it has come.
        ASSERT_TRUE(member->target.wait_for(0x29));
        const std::vector<std::int32_t> codes = member->codes();
        // The count covers the events recorded so far, so a notice sent out for one of the refused
        // forgeries would show up here as a second one.
        EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x29), 1);
        EXPECT_TRUE(list_of(*member)->is_equal(*expected));
    }
}

TEST_F(ObjectRequestsEndToEnd, OfTwoUsersRacingToLockOneObjectExactlyOneWins)
{
    Engine& alice = logged_in_naming_documents("alice");
    const std::vector<std::int64_t> ids = create(alice,
                                                 {{"alice", share_permission::kManager},
                                                  {"bob", share_permission::kAuthor},
                                                  {"carol", share_permission::kAuthor}},
                                                 1);
    ASSERT_EQ(ids.size(), 1u);
    Engine& bob = logged_in_naming_documents("bob");
    Engine& carol = logged_in_naming_documents("carol");
    std::int32_t bob_id = -1;
    std::int32_t carol_id = -1;
    bool bob_sent = false;
    bool carol_sent = false;
    // bob's request runs on the second thread and carol's on this one. bob_sent and bob_id are
    // written by that thread, so they may be read only after the join.
    std::thread racer([&] { bob_sent = bob.client.request_lock_objects(ids, bob_id); });
    carol_sent = carol.client.request_lock_objects(ids, carol_id);
    racer.join();
    // The loser is refused by the office, or, when the winner's live notice
    // came first, sees the lock itself and sends nothing.
    ASSERT_TRUE(bob_sent || carol_sent);
    std::vector<std::int32_t> codes;
    // A request that was not sent has no answer to wait for, so 0 stands in its place.
    codes.push_back(bob_sent ? answer_to(bob, bob_id).code : 0);
    codes.push_back(carol_sent ? answer_to(carol, carol_id).code : 0);
    // Sorting removes the question of who won: bob refused with 0x12 and carol accepted with 0x11
    // gives the same {0x11, 0x12} as the reverse. The 0 of an unsent request sorts to the front.
    std::sort(codes.begin(), codes.end());
    if (bob_sent && carol_sent)
        EXPECT_EQ(codes, (std::vector<std::int32_t>{0x11, 0x12}));
    else
        EXPECT_EQ(codes, (std::vector<std::int32_t>{0, 0x11}));
}

TEST_F(ObjectRequestsEndToEnd, UniqueIdsOfDocumentsAreKeptByTheirOwnChangesAndRefusedToOthersWithNothingSent)
{
    Engine& alice = logged_in_naming_documents("alice");
    const share_entries members{{"alice", share_permission::kManager}, {"bob", share_permission::kAuthor}};
    auto made = creations_of(members, 2, kDocument);
    // Both documents are locked from their creation, so alice already holds the locks when she
    // changes their metadata below.
    for (auto& p : made->parameters)
        p.lock_after_creation = true;
    const std::vector<std::int64_t> ids = create(alice, made->parameters);
    ASSERT_EQ(ids.size(), 2u);

    // A metadata change that keeps the document's own name is no collision.
    front::Header header("document 0");
    front::Metadata metadata("renamed metadata");
    // The entry keeps pointers to the local header and metadata, which therefore have to outlive
    // the requests made from it and from its copy.
    vellumcrest_client::metadata_parameters keep(1);
    keep[0].object_id = ids[0];
    keep[0].keep_locked = true;
    keep[0].header = &header;
    keep[0].metadata = &metadata;
    keep[0].unique_id = document_id("document 0");
    std::int32_t id = -1;
    ASSERT_TRUE(alice.client.enqueue_modify_object_metadata(keep, id));
    EXPECT_EQ(answer_to(alice, id).code, 0x11);

    // Naming the second document like the first: 0x13 with its position and the stored id.
    vellumcrest_client::metadata_parameters taken = keep;
    // Only the target changes: the request now gives ids[1] the unique id that ids[0] already
    // holds.
    taken[0].object_id = ids[1];
    ASSERT_TRUE(alice.client.enqueue_modify_object_metadata(taken, id));
    const front::Event stored = answer_to(alice, id);
    ASSERT_EQ(stored.code, 0x13);
    auto data = data_of(alice, stored);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text, "duplicate id");
    // The position counts within the request, whose single entry is number 0, while the colliding
    // id names the stored document that holds the unique id.
    EXPECT_EQ(data->colliding_positions, (std::vector<std::int64_t>{0}));
    EXPECT_EQ(data->colliding_ids, (std::vector<std::int64_t>{ids[0]}));

    // Two new documents of one name in one request: 0x13 naming the repeat.
    auto twice = creations_of(members, 2, kDocument);
    // Both entries now carry the name and unique id of "document 0", which is also stored already.
    // The answer below therefore shows that a repeat within the request is reported ahead of a
    // collision with a stored document.
    twice->parameters[1].unique_id = twice->parameters[0].unique_id;
    twice->headers[1].text = twice->headers[0].text;
    ASSERT_TRUE(alice.client.enqueue_create_objects(twice->parameters, id));
    const front::Event repeated = answer_to(alice, id);
    ASSERT_EQ(repeated.code, 0x13);
    data = data_of(alice, repeated);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text, "duplicate ids");
    // Only the later entry, at index 1, is named and not the first use at 0. No stored id is
    // given, since the clash lies within the request.
    EXPECT_EQ(data->colliding_positions, (std::vector<std::int64_t>{1}));
    EXPECT_TRUE(data->colliding_ids.empty());

    // Nothing of the refused requests reached the office: bob sees the two
    // documents, the first with its new metadata.
    Engine& bob = logged_in_naming_documents("bob");
    EXPECT_EQ(stored_messages(bob, kDocument), ids);
}

TEST_F(ObjectRequestsEndToEnd, AUniqueIdHeldByADocumentTheCreatorCannotSeeIsRefusedAsADuplicateAndNothingMore)
{
    Engine& alice = logged_in_naming_documents("alice");
    // alice is the only member, so no other engine receives this document.
    const std::vector<std::int64_t> kept =
        create(alice, {{"alice", share_permission::kManager}}, 1, kDocument);
    ASSERT_EQ(kept.size(), 1u);

    // Bob's engine knows nothing of alice's private document: the office
    // refuses his, and he learns that the id is taken, not whose or where.
    Engine& bob = logged_in_naming_documents("bob");
    // The first document is called "document 0" in each set that creations_of makes, so bob's
    // carries the same unique id as alice's without further setup.
    auto made = creations_of({{"bob", share_permission::kManager}}, 1, kDocument);
    std::int32_t id = -1;
    ASSERT_TRUE(bob.client.enqueue_create_objects(made->parameters, id));
    const front::Event refused = answer_to(bob, id);
    // 0x12 and not 0x13: the engine found no collision among its own objects, so the request went
    // out and the refusal is the office's.
    ASSERT_EQ(refused.code, 0x12);
    ASSERT_NE(refused.b, -1) << "the refusal carries no reason";
    const auto data = data_of(bob, refused);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text, "duplicate id");
    // The text is the one used for a collision the engine finds itself, but the position and id
    // that would tell bob more are left empty.
    EXPECT_TRUE(data->colliding_positions.empty());
    EXPECT_TRUE(data->colliding_ids.empty());
    EXPECT_TRUE(stored_messages(bob, kDocument).empty());
}

TEST_F(ObjectRequestsEndToEnd, FourCreationsReportProgressAndNullPrivateDataKeepsTheOthersAtTheirOwnIndex)
{
    Engine& alice = logged_in_naming_documents("alice");
    auto made = creations_of({{"alice", share_permission::kManager}}, 4);
    // Only entries 0 and 2 get a note; 1 and 3 keep no private data. An engine that packed the
    // notes together would put "note 2" at index 1 and fail below.
    made->parameters[0].private_data = &made->notes[0];
    made->parameters[2].private_data = &made->notes[2];
    const std::vector<std::int64_t> ids = create(alice, made->parameters);
    ASSERT_EQ(ids.size(), 4u);
    // The request's own reports come first; the merge of the answer reports after them.
    std::vector<std::int32_t> reports = progress(alice);
    ASSERT_GE(reports.size(), 4u);
    // Cuts off the reports of the merge. The four that remain are in thousandths, made as each
    // object is begun: object i of 4 gives i * 1000 / 4, that is 0, 250, 500 and 750.
    reports.resize(4);
    EXPECT_EQ(reports, (std::vector<std::int32_t>{0, 250, 500, 750}));
    const char* expected[] = {"note 0", "", "note 2", ""};
    for (std::size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(i);
        vellumcrest_object_info info;
        ASSERT_TRUE(alice.client.get_object_info(ids[i], vellumcrest_object_info::kPrivateData, info));
        // The cast gives null when there is no private data, and null is then compared as the
        // empty string that the expected table holds for entries 1 and 3.
        auto* note = dynamic_cast<front::PrivateData*>(info.get_private_data_object());
        EXPECT_EQ(note != nullptr ? note->text : std::string(), expected[i]);
    }
}

TEST_F(ObjectRequestsEndToEnd, DeleteRemovesExactlyTheIdsGivenForEveryMember)
{
    Engine& alice = logged_in_naming_documents("alice");
    const std::vector<std::int64_t> ids =
        create(alice, {{"alice", share_permission::kManager}, {"bob", share_permission::kReader}}, 4);
    ASSERT_EQ(ids.size(), 4u);
    std::int32_t id = -1;
    // The ids are neither adjacent nor in creation order, so a delete that took a range or relied
    // on sorted input would leave the wrong objects behind.
    ASSERT_TRUE(alice.client.request_delete_objects({ids[2], ids[0]}, id));
    EXPECT_EQ(answer_to(alice, id).code, 0x11);
    const std::vector<std::int64_t> kept{ids[1], ids[3]};
    EXPECT_EQ(stored_messages(alice), kept);
    // bob first logs in after the delete, so his list shows what the office still holds for him.
    Engine& bob = logged_in_naming_documents("bob");
    EXPECT_EQ(stored_messages(bob), kept);
}

TEST_F(ObjectRequestsEndToEnd, StoppingTheSessionDuringACreateSendsNothing)
{
    Engine& alice = logged_in_naming_documents("alice");
    auto made = creations_of({{"alice", share_permission::kManager}, {"bob", share_permission::kReader}}, 60);
    // The session stops at the first progress report, within the request.
    std::atomic<bool> stopping{false};
    std::thread stopper;
    // Runs at the moment an event is raised, while the request is still being built. The stop goes
    // to a thread of its own, so the callback returns without waiting for the session to end.
    alice.target.immediate = [&](std::int32_t code, std::int32_t) {
        if (code == 0x30 && !stopping.exchange(true))
            stopper = std::thread([&alice] { alice.client.stop_online(); });
    };
    std::int32_t id = -1;
    ASSERT_TRUE(alice.client.enqueue_create_objects(made->parameters, id));
    const bool ended = alice.wait_for_end();
    // Not joinable if no progress report ever came. The join stands before the assertion below,
    // because leaving the test with a joinable thread would terminate the program.
    if (stopper.joinable())
        stopper.join();
    // The callback refers to locals of this test, so it is removed before the assertion that may
    // return early.
    alice.target.immediate = nullptr;
    ASSERT_TRUE(ended);
    // One report is made for each object begun, so a request built to its end would have 60 of
    // them; fewer shows that the stop cut it short.
    EXPECT_LT(progress(alice).size(), made->parameters.size());
    // The cut request gets no answer at all, neither accepted nor refused.
    for (const front::Event& e : alice.target.events())
        EXPECT_FALSE((e.code == 0x11 || e.code == 0x12) && e.a == id) << e.code;
    // bob is a member of all 60 objects, so a single one that had reached the office would appear
    // in his list.
    Engine& bob = logged_in_naming_documents("bob");
    EXPECT_TRUE(stored_messages(bob).empty());
}

} // namespace
} // namespace vc::test
