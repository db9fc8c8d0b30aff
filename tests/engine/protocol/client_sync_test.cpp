// The synchronisation after login against a scripted office: rounds of
// users, changed objects and private data, the summary, and what ends it
// early (refusals, a database out of step, no progress, a missing own
// record); badly signed office data does not stop it.
#include "client_login_support.h"

#include "engine/objects/keys/vellumcrest_office_data.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "support/office_objects.h"
#include "support/test_user_source.h"

#include <algorithm>
#include <filesystem>

namespace {

using namespace vc::test;
using Codes = std::vector<std::int32_t>;

// Each test starts with alice, who signs in, and bob, who creates the objects. bob's key stamp is
// one later than alice's, so a round holding alice alone leaves a newer user to ask for.
class ClientSync : public ClientOnScriptedOffice
{
protected:
    void SetUp() override
    {
        ClientOnScriptedOffice::SetUp();
        alice_ = office_user(keys_.crypto, "alice", kOfficeKeysStamped);
        bob_ = office_user(keys_.crypto, "bob", kOfficeKeysStamped + 1);
        users_.add(*alice_);
        users_.add(*bob_);
    }

    // Created by bob and shared with alice, so that her client can read it and the database takes
    // it.
    std::unique_ptr<vellumcrest_object> object(std::uint64_t id, std::uint64_t timestamp)
    {
        return make_office_object(keys_.crypto, *bob_, users_, {"alice"}, id, timestamp,
                                  "object " + std::to_string(id));
    }

    std::unique_ptr<msg_sr_sync_users> users_round(bool complete, std::vector<const vellumcrest_user*> users)
    {
        auto response = std::make_unique<msg_sr_sync_users>();
        response->success = true;
        response->complete = complete;
        // Users go out in the order given. alice's record is a full clone and the others are
        // public, and the client ends the session if her own record is missing.
        for (const vellumcrest_user* user : users)
            response->users.push_back(user == alice_.get() ? user->clone() : user->clone_public());
        return response;
    }

    // Login and the users step with alice and bob in one round.
    bool login_with_users(std::uint64_t magic = 77)
    {
        auto users = users_round(true, {alice_.get(), bob_.get()});
        // The && chain keeps the order start, login, users; a step that fails stops the rest and
        // gives false.
        return start() && office_->login(magic) && office_->answer<msg_cr_sync_users>(*users) != nullptr;
    }

    std::vector<std::int64_t> summary_ids(front::Event* done = nullptr)
    {
        front::Event event;
        EXPECT_TRUE(target_.wait_for(0x0f, &event));
        if (done)
            *done = event;
        std::unique_ptr<vellumcrest_client_notification_data> summary;
        // The second value of the event is the id of the parked summary, and popping it removes
        // it, so one 0x0f gives one summary. If the pop fails, the result is empty and summary_
        // keeps what it held before.
        if (!client_.pop_notification_data(event.b, summary))
            return {};
        summary_ = std::move(summary);
        std::vector<std::int64_t> ids = summary_->object_ids;
        // Sorted, so that the tests do not depend on the order in which the client collected the
        // ids.
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    TestUserSource users_;
    std::unique_ptr<vellumcrest_user> alice_;
    std::unique_ptr<vellumcrest_user> bob_;
    // Filled by summary_ids() and null until then, so that has to be called before the timestamps
    // are read.
    std::unique_ptr<vellumcrest_client_notification_data> summary_;
};

TEST_F(ClientSync, AFirstSynchronisationInRoundsListsEveryObjectAndASecondFindsNothingNew)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(office_->login(77));
    // Users in two rounds; the second asks from the first's newest user.
    auto first = users_round(false, {alice_.get()});
    auto activity = std::make_unique<vellumcrest_user_activity>();
    activity->username = "alice";
    activity->online = true;
    // alice's activity comes in this round and bob's in the next. Both must be in the online list
    // at the end, so the client has to gather them over the rounds.
    first->user_activities.push_back(activity->clone());
    ASSERT_NE(office_->answer<msg_cr_sync_users>(*first), nullptr);
    auto second = users_round(true, {bob_.get()});
    auto bob_online = activity->clone();
    bob_online->username = "bob";
    second->user_activities.push_back(std::move(bob_online));
    auto second_request = office_->answer<msg_cr_sync_users>(*second);
    ASSERT_NE(second_request, nullptr);
    // This is alice's stamp, the newest user of the first round. Had the client asked from the
    // start again, the value would be lower.
    EXPECT_EQ(second_request->last_known_user_timestamp, static_cast<std::uint64_t>(kOfficeKeysStamped));

    // Objects: two rounds of changed ids; the second batch has an object
    // stamped after the batch's server time, and a deletion.
    msg_sr_sync_objects changed;
    changed.success = true;
    changed.changed_object_ids = {1, 2};
    auto ask = office_->answer<msg_cr_sync_objects>(changed);
    ASSERT_NE(ask, nullptr);
    // Nothing is stored yet, so the first question starts at 0.
    EXPECT_EQ(ask->last_known_timestamp, 0u);
    msg_sr_get_changed_objects batch;
    batch.success = true;
    batch.objects.push_back(object(1, 3001));
    batch.objects.push_back(object(2, 3002));
    batch.last_known_object_timestamp = 3002;
    auto fetch = office_->answer<msg_cr_get_changed_objects>(batch);
    ASSERT_NE(fetch, nullptr);
    // One timestamp for each id asked for, in this case 1 and 2; both are 0 because the client
    // holds neither object.
    EXPECT_EQ(fetch->audit_timestamps, (std::vector<std::uint32_t>{0, 0}));

    changed.changed_object_ids = {3};
    ask = office_->answer<msg_cr_sync_objects>(changed);
    ASSERT_NE(ask, nullptr);
    // The next round starts from the time the batch gave, 3002, and not from 0.
    EXPECT_EQ(ask->last_known_timestamp, 3002u);
    msg_sr_get_changed_objects last;
    last.success = true;
    last.complete = true;
    // The object's stamp of 99999 lies far beyond the batch's 3003. Taken as it is, it would push
    // the next question past everything stamped in between.
    last.objects.push_back(object(3, 99999));
    // 40 is not stored at the client, yet it has to appear in the summary as a change.
    last.deleted_object_ids = {40};
    last.last_known_object_timestamp = 3003;
    ASSERT_NE(office_->answer<msg_cr_get_changed_objects>(last), nullptr);

    // Private data in two rounds.
    msg_sr_sync_object_private_data notes;
    notes.success = true;
    // The note belongs to object 1, which the object rounds have already stored. A note for an
    // unknown object would not be taken and the round would count as no progress.
    notes.private_data.push_back(make_office_private_data(keys_.crypto, *alice_, 1, 4000, "note"));
    auto notes_request = office_->answer<msg_cr_sync_object_private_data>(notes);
    ASSERT_NE(notes_request, nullptr);
    EXPECT_EQ(notes_request->last_known_timestamp, 0u);
    msg_sr_sync_object_private_data done;
    done.success = true;
    done.complete = true;
    notes_request = office_->answer<msg_cr_sync_object_private_data>(done);
    ASSERT_NE(notes_request, nullptr);
    EXPECT_EQ(notes_request->last_known_timestamp, 4000u);

    EXPECT_EQ(summary_ids(), (std::vector<std::int64_t>{1, 2, 3, 40}));
    // Users, objects and private data each took two rounds, but no code appears twice: the codes
    // mark steps and not rounds.
    EXPECT_EQ(codes(), (Codes{0x00, 0x04, 0x06, 0x08, 0x0a, 0x0c, 0x0d, 0x0e, 0x0f}));
    // The time before this synchronisation, 0 for an empty database. With the last-known time it
    // tells the reader of the summary which span was covered.
    EXPECT_EQ(summary_->previous_object_timestamp, 0);
    // The future stamp was lowered to the batch's time.
    EXPECT_EQ(summary_->last_known_object_timestamp, 3003);
    EXPECT_EQ(summary_->last_known_private_data_timestamp, 4000);
    std::vector<std::int64_t> messages;
    ASSERT_TRUE(client_.get_object_ids(2, messages));
    EXPECT_EQ(messages, (std::vector<std::int64_t>{1, 2, 3}));
    std::vector<std::string> online;
    ASSERT_TRUE(client_.get_online_usernames(online));
    EXPECT_EQ(online, (std::vector<std::string>{"alice", "bob"}));
    // The session has to end before the same client can log in again; what it stored stays for the
    // second synchronisation.
    end();

    // Nothing new: one round of each step, timestamps where they were.
    target_.clear();
    ASSERT_TRUE(login_with_users());
    auto objects = std::make_unique<msg_sr_sync_objects>();
    objects->success = true;
    objects->complete = true;
    // Complete and without ids, so the client goes on to the private data without asking for any
    // changed objects.
    ask = office_->answer<msg_cr_sync_objects>(*objects);
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->last_known_timestamp, 3003u);
    notes_request = office_->answer<msg_cr_sync_object_private_data>(done);
    ASSERT_NE(notes_request, nullptr);
    EXPECT_EQ(notes_request->last_known_timestamp, 4000u);
    EXPECT_TRUE(summary_ids().empty());
    // Equal times and an empty id list are how a summary says that nothing was new.
    EXPECT_EQ(summary_->previous_object_timestamp, summary_->last_known_object_timestamp);
    EXPECT_EQ(summary_->previous_private_data_timestamp, summary_->last_known_private_data_timestamp);
    EXPECT_EQ(codes(), (Codes{0x00, 0x04, 0x06, 0x08, 0x0a, 0x0c, 0x0d, 0x0e, 0x0f}));
}

// One step of the synchronisation as the office answers it.
enum class Step { users, objects, changed_objects, private_data };

// Answers every step before `until` with an empty complete round (the
// objects step with one changed id when the changed objects are wanted)
// and sends `last` for `until`.
template <class Fixture> bool answer_until(Fixture& f, Step until, msg& last)
{
    scripted_office& office = *f.office();
    if (until == Step::users)
        return office.answer<msg_cr_sync_users>(last) != nullptr;
    auto users = f.users_round(true, {f.alice(), f.bob()});
    if (!office.answer<msg_cr_sync_users>(*users))
        return false;
    if (until == Step::objects)
        return office.answer<msg_cr_sync_objects>(last) != nullptr;
    msg_sr_sync_objects objects;
    objects.success = true;
    // This flag steers the client: false makes it ask for the changed objects, true moves it on to
    // the private data although the list still holds id 1.
    objects.complete = until != Step::changed_objects;
    objects.changed_object_ids = {1};
    if (!office.answer<msg_cr_sync_objects>(objects))
        return false;
    if (until == Step::changed_objects)
        return office.answer<msg_cr_get_changed_objects>(last) != nullptr;
    return office.answer<msg_cr_sync_object_private_data>(last) != nullptr;
}

// answer_until is a free template and cannot reach protected members, so the office, the two users
// and users_round are made public here.
class ClientSyncEnds : public ClientSync
{
public:
    scripted_office* office() { return office_.get(); }
    const vellumcrest_user* alice() { return alice_.get(); }
    const vellumcrest_user* bob() { return bob_.get(); }
    using ClientSync::users_round;

protected:
    // Runs a new session up to the given step and waits for its end. A fatal assertion in here
    // returns from run() and not from the test, so the caller's next lines still execute. Between
    // two runs the caller has to call end().
    template <class Response> void run(Step step, Response& last, bool login = true)
    {
        target_.clear();
        ASSERT_TRUE(start());
        ASSERT_TRUE(!login || office_->login(77));
        ASSERT_TRUE(answer_until(*this, step, last));
        ASSERT_TRUE(wait_for_end());
    }
    Codes last_two() const
    {
        const Codes seen = codes();
        // With fewer than two codes the list is returned as it is, since end() - 2 would point
        // before its start.
        return seen.size() < 2 ? seen : Codes(seen.end() - 2, seen.end());
    }
};

template <class Response> std::unique_ptr<Response> refused()
{
    auto response = std::make_unique<Response>();
    response->success = false;
    response->error_text = "no";
    return response;
}

TEST_F(ClientSyncEnds, ARefusalAtAnyStepEndsTheSessionWith0x10)
{
    auto users = refused<msg_sr_sync_users>();
    auto objects = refused<msg_sr_sync_objects>();
    auto changed = refused<msg_sr_get_changed_objects>();
    auto notes = refused<msg_sr_sync_object_private_data>();
    run(Step::users, *users);
    EXPECT_EQ(last_two(), (Codes{0x10, 0x03}));
    end();
    run(Step::objects, *objects);
    EXPECT_EQ(last_two(), (Codes{0x10, 0x03}));
    end();
    run(Step::changed_objects, *changed);
    EXPECT_EQ(last_two(), (Codes{0x10, 0x03}));
    end();
    run(Step::private_data, *notes);
    EXPECT_EQ(last_two(), (Codes{0x10, 0x03}));
    // A refusal is reported by its code alone and leaves the end reason empty, unlike a round
    // without progress, which sets a text.
    EXPECT_EQ(client_.get_session_end_reason(), "");
}

template <class Response> std::unique_ptr<Response> out_of_step()
{
    auto response = std::make_unique<Response>();
    // Success is true on purpose: the mark for a database out of step has to be honoured on an
    // answer that is otherwise accepted.
    response->success = true;
    response->database_out_of_step = true;
    return response;
}

TEST_F(ClientSyncEnds, ADatabaseOutOfStepIsMovedAsideWith0x32)
{
    auto users = out_of_step<msg_sr_sync_users>();
    auto objects = out_of_step<msg_sr_sync_objects>();
    auto notes = out_of_step<msg_sr_sync_object_private_data>();
    const std::filesystem::path folder = std::filesystem::path(base()) / "alice" / "office";
    std::string previous;
    const std::pair<Step, msg*> cases[] = {
        {Step::users, users.get()}, {Step::objects, objects.get()}, {Step::private_data, notes.get()}};
    // Each pass moves the database away, so the next one starts with a new one and can be moved in
    // turn.
    for (const auto& [step, response] : cases) {
        run(step, *response);
        EXPECT_EQ(last_two(), (Codes{0x32, 0x03}));
        const std::string moved = client_.get_moved_database_folder();
        // Each move needs a folder of its own. If a name were used twice, a database set aside
        // earlier could be overwritten.
        EXPECT_NE(moved, previous);
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(moved) / "vellumcrest.dat"));
        // Checked before end(), so the folder must be gone by the time the session is over.
        EXPECT_FALSE(std::filesystem::exists(folder));
        previous = moved;
        end();
    }
}

TEST_F(ClientSyncEnds, ARoundWithoutProgressWhileIncompleteEndsTheSession)
{
    // Users: a round that brings nothing newer.
    msg_sr_sync_users users;
    // Success without complete and without users: the client would have to ask the same question
    // again and get the same answer, without end. Ending the session breaks that loop.
    users.success = true;
    run(Step::users, users);
    EXPECT_EQ(client_.get_session_end_reason(), "synchronisation makes no progress");
    end();
    // Changed objects whose batch time stays where it was.
    msg_sr_get_changed_objects changed;
    changed.success = true;
    run(Step::changed_objects, changed);
    EXPECT_EQ(client_.get_session_end_reason(), "synchronisation makes no progress");
    end();
    // Private data with nothing the database could take.
    msg_sr_sync_object_private_data notes;
    notes.success = true;
    // Object 999 is not in the database, so the note cannot be stored and its stamp of 5000 does
    // not count as progress. An answer that is not empty can therefore still end the session.
    notes.private_data.push_back(make_office_private_data(keys_.crypto, *alice_, 999, 5000, "no object"));
    run(Step::private_data, notes);
    EXPECT_EQ(client_.get_session_end_reason(), "synchronisation makes no progress");
}

TEST_F(ClientSyncEnds, UsersWithoutTheSignedInUserEndTheSession)
{
    // The round is complete and bob's record is in order; what ends the session is that alice's is
    // missing.
    auto users = users_round(true, {bob_.get()});
    run(Step::users, *users);
    EXPECT_EQ(client_.get_session_end_reason(), "the server did not send the signed-in user");
}

TEST_F(ClientSync, BadlySignedOfficeDataAndShareGroupsDoNotStopTheSynchronisation)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(office_->login(77));
    auto users = users_round(true, {alice_.get(), bob_.get()});
    // The flags tell the client that the records are there to be checked. Both fail that check,
    // and the steps below must still be asked for.
    users->office_data_included = true;  // never signed
    users->share_groups_included = true; // never signed
    ASSERT_NE(office_->answer<msg_cr_sync_users>(*users), nullptr);
    // The double parentheses keep the macro from splitting its argument at the comma between the
    // template arguments.
    ASSERT_TRUE((answer_complete<msg_cr_sync_objects, msg_sr_sync_objects>()));
    ASSERT_TRUE((answer_complete<msg_cr_sync_object_private_data, msg_sr_sync_object_private_data>()));
    ASSERT_TRUE(target_.wait_for(0x0f));
    // Starts at 0 so that the -1 checked below must have come from the call.
    std::int32_t level = 0;
    std::unique_ptr<vellumcrest_serialized_object> policy;
    vellumcrest_digital_signature signature;
    ASSERT_TRUE(client_.get_local_office_data(level, policy, signature));
    EXPECT_EQ(level, -1); // nothing stored
}

TEST_F(ClientSync, ObjectsTheDatabaseRefusesAreSkippedOneByOne)
{
    ASSERT_TRUE(login_with_users());
    msg_sr_sync_objects changed;
    changed.success = true;
    changed.changed_object_ids = {1, 2};
    ASSERT_NE(office_->answer<msg_cr_sync_objects>(changed), nullptr);
    msg_sr_get_changed_objects batch;
    batch.success = true;
    batch.complete = true;
    batch.objects.push_back(object(1, 3001));
    // Not shared with alice: she cannot read it.
    batch.objects.push_back(make_office_object(keys_.crypto, *bob_, users_, {}, 2, 3002, "private"));
    // The batch's time covers the refused object as well, so skipping object 2 does not hold the
    // synchronisation back.
    batch.last_known_object_timestamp = 3002;
    ASSERT_NE(office_->answer<msg_cr_get_changed_objects>(batch), nullptr);
    ASSERT_TRUE((answer_complete<msg_cr_sync_object_private_data, msg_sr_sync_object_private_data>()));
    // Called for its wait on 0x0f and not for its result: the objects must not be listed before
    // the synchronisation is done.
    summary_ids();
    std::vector<std::int64_t> messages;
    ASSERT_TRUE(client_.get_object_ids(2, messages));
    EXPECT_EQ(messages, (std::vector<std::int64_t>{1}));
}

} // namespace
