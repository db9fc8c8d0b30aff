// The seeds of the client-messages fuzz target (fuzz/corpus/client_messages):
// sequences of server messages from the greeting on (a whole login chain up
// to the server's proof, versions, refusals) and from a ready session (the
// synchronisation in one round and in several, out of step, no progress),
// plus hostile ones. Every seed splits into whole messages.
//
// With VC_WRITE_OBJECT_SEEDS=1 the seeds are made again (the recorded ones,
// recorded_*, come from the end-to-end tests).
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "engine/protocol/messages/vellumcrest_messages_chat.h"
#include "engine/protocol/messages/vellumcrest_messages_login.h"
#include "engine/protocol/messages/vellumcrest_messages_objects.h"
#include "engine/protocol/messages/vellumcrest_messages_office.h"
#include "engine/protocol/messages/vellumcrest_messages_users.h"
#include "engine/protocol/messages/vellumcrest_messages_versions.h"
#include "support/key_session.h"
#include "support/office_objects.h"
#include "support/office_versions.h"
#include "support/scripted_office.h"
#include "support/test_front_end.h"
#include "support/test_paths.h"
#include "support/test_user_source.h"
#include "support/test_users.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vc::test;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Points into the source tree, so seeds that are made again replace the ones the fuzz target
// reads.
std::filesystem::path corpus_dir()
{
    return source_dir() / "fuzz/corpus/client_messages";
}

// Just the exact value 1 turns writing on; unset, "0" or "true" leaves the corpus as it is. The
// null test has to come first, because a std::string must not be built from a null pointer.
bool writing_seeds()
{
    const char* value = std::getenv("VC_WRITE_OBJECT_SEEDS");
    return value != nullptr && std::string(value) == "1";
}

// One seed: the start byte, then each message with its 2-byte length.
class Seed
{
public:
    // The braces matter: they make a vector holding one byte with this value. Parentheses would
    // make a vector of that length instead, which is empty when ready is false.
    explicit Seed(bool ready) : bytes_{static_cast<std::uint8_t>(ready ? 1 : 0)} {}
    // A ready session in which the user interface makes a request of the
    // kind (1 to 11, see the fuzz target) once synchronised.
    Seed(bool ready, int request_kind)
        : bytes_{static_cast<std::uint8_t>((ready ? 1 : 0) | request_kind << 1)}
    {}
    // The user interface also downloads object 1 once it is stored.
    Seed& with_download()
    {
        // Sets its bit without touching the others, so it can be combined with the ready bit, a
        // request kind and with_upload() in any order.
        bytes_[0] |= 0x80;
        return *this;
    }
    // Writes the id into the caller's message before encoding it. Responses take the id of the
    // request they answer; notifications take -1, since they answer none. The message is encoded
    // at once, so later changes to it do not reach the seed.
    Seed& add(msg& message, std::int32_t request_id)
    {
        message.request_id = request_id;
        return add_bytes(encode_message(message));
    }
    Seed& add_bytes(const Bytes& message)
    {
        // The length goes low byte first: 300 bytes are written as 0x2C, 0x01. Two bytes hold at
        // most 65535, so a message has to stay within that. The test at the end reads the length
        // back the same way.
        bytes_.push_back(static_cast<std::uint8_t>(message.size()));
        bytes_.push_back(static_cast<std::uint8_t>(message.size() >> 8));
        bytes_.insert(bytes_.end(), message.begin(), message.end());
        return *this;
    }
    // The user interface also uploads object 1's newest version (bit 5).
    Seed& with_upload()
    {
        bytes_[0] |= 0x40;
        return *this;
    }
    const Bytes& bytes() const { return bytes_; }

private:
    // Holds the start byte from construction on, which the with_ methods rely on when they write
    // to index 0. In that byte bit 0 means ready, the request kind starts at bit 1, 0x40 asks for
    // the upload and 0x80 for the download. A kind must stay below 32, as 32 << 1 is already 0x40.
    Bytes bytes_;
};

// The people and keys that the messages are built from. One Office serves all seeds of a run, so
// the makers send clones of its users and leave the originals as they are.
struct Office
{
    // Has to be declared before the users: members are initialised in this order, and both users
    // are made with keys.crypto.
    KeySession keys;
    std::unique_ptr<vellumcrest_user> alice = make_user_with_keys(keys.crypto, "alice", kSeedPassphrase);
    std::unique_ptr<vellumcrest_user> bob = make_user_with_keys(keys.crypto, "bob", kSeedPassphrase);
    TestUserSource users;
    Office()
    {
        // Throws because a constructor has no result to return and the ASSERT macros cannot be
        // used in one. The exception then fails the test that is running.
        if (!alice->change_passphrase(keys.crypto, -1, 0, ObfuscatedString(kSeedPassphrase)))
            throw std::runtime_error("pass phrase not set");
        alice->set_timestamp(kOfficeKeysStamped);
        // One later than alice, so the two users have different timestamps.
        bob->set_timestamp(kOfficeKeysStamped + 1);
        users.add(*alice);
        users.add(*bob);
    }
};

// The default minimum lies one below the latest version set here. The seed older_minimum_version
// passes a value one lower still, 0x0300013D, and sends nothing after the greeting.
std::unique_ptr<msg_sn_init> greeting(Office& office, std::uint32_t minimum = 0x0300013E)
{
    auto init = std::make_unique<msg_sn_init>();
    init->protocol_version = 15;
    init->minimum_client_version = minimum;
    init->latest_client_version = 0x0300013F;
    init->keep_alive_interval = 30;
    init->transport_security_level = 0;
    // Only the key's data goes into the greeting; the key itself is dropped on return. That is
    // enough, since a seed holds just the server's side and has nothing of the client's to
    // decrypt.
    vellumcrest_crypto_manager::reference<vellumcrest_crypto_manager::asymmetric_key_data> key;
    office.keys.crypto.make_transport_key(0, init->server_key_data, key);
    return init;
}

// For the responses that have both a success and a complete member. With complete false, the
// client has to ask again or fetch what was announced, so the maker must supply the answer to that
// next request too.
template <class Response> std::unique_ptr<Response> answer(bool complete = true)
{
    auto response = std::make_unique<Response>();
    response->success = true;
    response->complete = complete;
    return response;
}

std::unique_ptr<msg_sr_sync_users> users_of(Office& office, bool complete, bool with_bob)
{
    auto response = answer<msg_sr_sync_users>(complete);
    // Alice is the user whose session this is and gets her whole record, while of bob just the
    // public part is sent. Both are clones, as the response takes ownership.
    response->users.push_back(office.alice->clone());
    if (with_bob)
        response->users.push_back(office.bob->clone_public());
    return response;
}

using SeedMaker = std::function<Seed(Office&)>;

// The synchronisation of a ready session that brings bob's objects 1 and 2,
// both shared with alice (requests 4 to 7).
Seed synchronised_with_objects(Office& office, int kind)
{
    Seed seed(true, kind);
    // The ids begin at 4 because the login before it used 1 to 3, as the seed login_chain shows.
    // From here on they go up by one for each request the client makes, so a message left out
    // would shift every later id.
    seed.add(*users_of(office, true, true), 4);
    auto changed = ::answer<msg_sr_sync_objects>(false);
    // Announces the objects by id only. The client then asks for them with request 5 + 1, which
    // the batch below answers.
    changed->changed_object_ids = {1, 2};
    seed.add(*changed, 5);
    auto batch = ::answer<msg_sr_get_changed_objects>();
    // The objects are stamped 3001 and 3002, and the batch's last known timestamp below equals the
    // newer one.
    for (std::uint64_t id : {1u, 2u})
        batch->objects.push_back(make_office_object(office.keys.crypto, *office.bob, office.users, {"alice"},
                                                    id, 3000 + id, "object " + std::to_string(id)));
    batch->last_known_object_timestamp = 3002;
    seed.add(*batch, 6);
    // add() returns a reference to the local seed, and returning that as it is would copy the
    // bytes. The move hands them over instead.
    return std::move(seed.add(*::answer<msg_sr_sync_object_private_data>(), 7));
}

// Then the answer to the user interface's request (request 8).
Seed answered_after_objects(Office& office, int kind, msg_response& answer)
{
    Seed seed = synchronised_with_objects(office, kind);
    // Success follows from the text: a filler refuses a request just by setting error_text, and
    // with no text the answer counts as accepted.
    answer.success = answer.error_text.empty();
    return std::move(seed.add(answer, 8));
}

// Makes a maker and not a seed, because the Office does not exist yet when the table is built. For
// the same reason fill is captured by value: the lambda is stored and runs long after this call
// has returned.
template <class Response> SeedMaker on_objects(int kind, std::function<void(Response&)> fill = {})
{
    return [kind, fill](Office& office) {
        Response response;
        // The filler is optional, and calling an empty std::function throws.
        if (fill)
            fill(response);
        return answered_after_objects(office, kind, response);
    };
}

// The synchronisation of a ready session (requests 4 to 6) and then the
// answer to the user interface's request (request 7).
Seed answered_request(Office& office, int kind, msg_response& answer)
{
    Seed seed(true, kind);
    seed.add(*users_of(office, true, true), 4);
    // The parameter named answer hides the function template of that name, so the leading :: is
    // needed to reach it.
    seed.add(*::answer<msg_sr_sync_objects>(), 5);
    seed.add(*::answer<msg_sr_sync_object_private_data>(), 6);
    answer.success = answer.error_text.empty();
    // Request 7 and not 8: no objects were announced, so the request that fetches them is missing
    // from the count.
    return std::move(seed.add(answer, 7));
}

// Like on_objects, but without stored objects and with the Office given to the filler, which some
// answers need in order to carry a user.
template <class Response> SeedMaker answered(int kind, std::function<void(Response&, Office&)> fill = {})
{
    return [kind, fill](Office& office) {
        Response response;
        if (fill)
            fill(response, office);
        return answered_request(office, kind, response);
    };
}

template <class Response> SeedMaker refused(int kind, std::function<void(Response&)> fill = {})
{
    return answered<Response>(kind, [fill](Response& response, Office&) {
        // Set before the filler runs, so a filler can add to the refusal or replace the text.
        // answered_request() then turns the text into success = false.
        response.error_text = "refused by the office";
        if (fill)
            fill(response);
    });
}

// A ready session whose synchronisation brings bob's object 1 with two
// versions of 100 and 60 bytes (requests 4 to 7); the user interface queues
// its download (8) as soon as the object is stored, whose first request (9)
// the answer given meets.
SeedMaker downloaded(std::function<void(msg_sr_download_object_version_chunks&)> fill,
                     std::int32_t answer_id = 9)
{
    return [fill, answer_id](Office& office) {
        Seed seed(true);
        // Sets the bit of the start byte that makes the user interface ask for the download;
        // without it no request would be there for the last answer to meet.
        seed.with_download();
        seed.add(*users_of(office, true, true), 4);
        auto changed = ::answer<msg_sr_sync_objects>(false);
        changed->changed_object_ids = {1};
        seed.add(*changed, 5);
        auto batch = ::answer<msg_sr_get_changed_objects>();
        auto object =
            make_office_object(office.keys.crypto, *office.bob, office.users, {"alice"}, 1, 3001, "document");
        batch->objects.push_back(
            with_sized_office_versions(office.keys.crypto, *office.bob, office.users, *object, {100, 60}));
        batch->last_known_object_timestamp = 3001;
        seed.add(*batch, 6);
        seed.add(*::answer<msg_sr_sync_object_private_data>(), 7);
        msg_sr_download_object_version_chunks pieces;
        pieces.success = true;
        // 160 bytes are the 100 and 60 of the two versions together, so the answer has the right
        // length unless the filler changes it.
        const Bytes bytes(160, 0x42);
        pieces.pieces = ClearBuffer(static_cast<std::uint32_t>(bytes.size()), bytes.data());
        // Called without a test for empty, so a caller with nothing to change passes a lambda that
        // does nothing. It runs last and can therefore undo any of the defaults above.
        fill(pieces);
        return std::move(seed.add(pieces, answer_id));
    };
}

// The synchronisation brings alice's object 1, locked by her client, with a
// version to upload (requests 4 to 7); the upload takes request id 8 and its
// one chunk 9.
Seed synchronised_with_upload(Office& office)
{
    Seed seed(true);
    // The counterpart of with_download(): the object alone would not make the client send a chunk.
    seed.with_upload();
    seed.add(*users_of(office, true, true), 4);
    auto changed = ::answer<msg_sr_sync_objects>(false);
    changed->changed_object_ids = {1};
    seed.add(*changed, 5);
    auto batch = ::answer<msg_sr_get_changed_objects>();
    // Here alice is the author and bob the one it is shared with, the reverse of the other makers,
    // since the client can upload only what its own user has locked.
    batch->objects.push_back(make_locked_office_object_with_version(office.keys.crypto, *office.alice,
                                                                    office.users, {"bob"}, 1, 3001, "draft"));
    batch->last_known_object_timestamp = 3001;
    seed.add(*batch, 6);
    return std::move(seed.add(*::answer<msg_sr_sync_object_private_data>(), 7));
}

// Answers to an upload's chunk, and to chunks no upload sent, which end the
// session.
void add_upload_chunk_seeds(std::vector<std::pair<std::string, SeedMaker>>& makers)
{
    makers.emplace_back("upload_chunk_accepted", [](Office& office) {
        Seed seed = synchronised_with_upload(office);
        msg_sr_upload_object_version_chunk accepted;
        accepted.success = true;
        // Later than the 3001 under which the object was stored.
        accepted.object_timestamp = 3400;
        accepted.audit_time.value = 3400;
        return std::move(seed.add(accepted, 9));
    });
    makers.emplace_back("upload_chunk_refused", [](Office& office) {
        Seed seed = synchronised_with_upload(office);
        msg_sr_upload_object_version_chunk refused;
        refused.error_text = "the version is not the newest";
        return std::move(seed.add(refused, 9));
    });
    makers.emplace_back("upload_chunk_other_id", [](Office& office) {
        Seed seed = synchronised_with_upload(office);
        msg_sr_upload_object_version_chunk accepted;
        accepted.success = true;
        // One above the chunk's id 9, so the answer is well formed but meets no request.
        return std::move(seed.add(accepted, 10));
    });
    makers.emplace_back("upload_chunk_unasked", [](Office& office) {
        // Kind 0 and no upload bit: the user interface asks for nothing after the synchronisation.
        // Id 8 is simply the next one that would have been used.
        Seed seed = synchronised_with_objects(office, 0);
        msg_sr_upload_object_version_chunk accepted;
        accepted.success = true;
        accepted.object_timestamp = 3300;
        accepted.audit_time.value = 3300;
        return std::move(seed.add(accepted, 8));
    });
    makers.emplace_back("upload_chunk_refused_during_sync", [](Office& office) {
        Seed seed(true);
        seed.add(*users_of(office, true, true), 4);
        msg_sr_upload_object_version_chunk refused;
        refused.error_text = "not the lock holder";
        // After the users' answer the client waits on request 5 for its objects. The id therefore
        // matches a pending request, while the type of the answer belongs to another.
        return std::move(seed.add(refused, 5));
    });
}

// Each name is also the file name of its seed, so the names must differ. Two makers with one name
// would write the same file, and the count at the end of the test would come out one short.
const std::vector<std::pair<std::string, SeedMaker>>& seed_makers()
{
    // Built on the first call and kept for the rest of the run, so the reference returned stays
    // valid.
    static const std::vector<std::pair<std::string, SeedMaker>> makers = [] {
        std::vector<std::pair<std::string, SeedMaker>> makers = {
        {"login_chain",
         [](Office& office) {
             // Start byte 0, so the session begins at the greeting and the ids at 1.
             Seed seed(false);
             seed.add(*greeting(office), -1);
             msg_sr_init init;
             init.success = true;
             seed.add(init, 1);
             msg_sr_login login;
             login.success = true;
             office.keys.crypto.make_challenge(login.passphrase_salt);
             // The smallest count the client accepts; one less ends the login with invalid
             // parameters.
             login.passphrase_round_count = vellumcrest_crypto_manager::kPassphraseMinimumRounds;
             office.keys.crypto.make_challenge(login.server_challenge);
             seed.add(login, 2);
             msg_sr_authenticate proof;
             proof.success = true;
             // The proof is 32 fixed bytes and is not computed from the challenge sent above.
             proof.server_response = ClearBuffer(32, Bytes(32, 7).data());
             seed.add(proof, 3);
             return seed;
         }},
        {"older_minimum_version",
         [](Office& office) { return std::move(Seed(false).add(*greeting(office, 0x0300013D), -1)); }},
        {"init_refused",
         [](Office& office) {
             Seed seed(false);
             seed.add(*greeting(office), -1);
             msg_sr_init init;
             init.error_text = "busy";
             return std::move(seed.add(init, 1));
         }},
        {"sync_one_round",
         [](Office& office) {
             Seed seed(true);
             seed.add(*users_of(office, true, true), 4);
             seed.add(*answer<msg_sr_sync_objects>(), 5);
             seed.add(*answer<msg_sr_sync_object_private_data>(), 6);
             return seed;
         }},
        {"sync_rounds",
         [](Office& office) {
             Seed seed(true);
             // Alice alone, marked as incomplete. The client asks again with request 5, and the
             // second answer brings bob and completes the users.
             seed.add(*users_of(office, false, false), 4);
             auto second = answer<msg_sr_sync_users>();
             second->users.push_back(office.bob->clone_public());
             seed.add(*second, 5);
             auto changed = answer<msg_sr_sync_objects>(false);
             changed->changed_object_ids = {1, 2};
             seed.add(*changed, 6);
             auto batch = answer<msg_sr_get_changed_objects>();
             batch->objects.push_back(make_office_object(office.keys.crypto, *office.bob, office.users,
                                                         {"alice"}, 1, 3001, "first"));
             // This object is stamped 9999, far above the 3002 that the batch gives as its last
             // known timestamp, while the first object lies below it with 3001.
             batch->objects.push_back(make_office_object(office.keys.crypto, *office.bob, office.users,
                                                         {"alice"}, 2, 9999, "second"));
             // Object 3 was neither announced nor sent, so this deletes an object the client does
             // not hold.
             batch->deleted_object_ids = {3};
             batch->last_known_object_timestamp = 3002;
             seed.add(*batch, 7);
             // The private data also takes two rounds: the note for object 1 is marked incomplete,
             // and request 9 gets an empty answer that completes it.
             auto notes = answer<msg_sr_sync_object_private_data>(false);
             notes->private_data.push_back(
                 make_office_private_data(office.keys.crypto, *office.alice, 1, 4000, "n"));
             seed.add(*notes, 8);
             seed.add(*answer<msg_sr_sync_object_private_data>(), 9);
             return seed;
         }},
        {"out_of_step",
         [](Office& office) {
             auto users = users_of(office, true, false);
             // The rest of the answer is an ordinary success, so the flag alone changes what the
             // client does.
             users->database_out_of_step = true;
             return std::move(Seed(true).add(*users, 4));
         }},
        {"no_progress",
         [](Office&) {
             Seed seed(true);
             // Incomplete, yet without a single user. Asking again would start from the same
             // point, so the client must notice this instead of going round for ever.
             return std::move(seed.add(*answer<msg_sr_sync_users>(false), 4));
         }},
        {"unhandled_notification_then_remote_disconnect",
         [](Office&) {
             // Neither message answers request 4, so both reach the client while its
             // synchronisation is still waiting.
             Seed seed(true);
             msg_sn_user_activity activity;
             activity.activity = std::make_unique<vellumcrest_user_activity>();
             activity.activity->username = "bob";
             seed.add(activity, -1);
             msg_sn_remote_disconnect bye;
             return std::move(seed.add(bye, -1));
         }},
        {"user_change_status", answered<msg_sr_change_user_status>(1)},
        {"user_change_status_refused", refused<msg_sr_change_user_status>(1)},
        {"user_modify", answered<msg_sr_modify_user>(2, [](auto& r, Office&) { r.user_timestamp = 2000; })},
        {"user_modify_with_office_data",
         answered<msg_sr_modify_user>(3, [](auto& r, Office&) { r.user_timestamp = 2001; })},
        {"user_modify_refused", refused<msg_sr_modify_user>(3)},
        {"user_private_data",
         answered<msg_sr_modify_user_private_data>(4, [](auto& r, Office&) { r.user_sync_counter = 3; })},
        {"user_key_signatures",
         answered<msg_sr_set_user_key_signatures>(5, [](auto& r, Office&) { r.signature_timestamps = {2002}; })},
        {"user_key_signatures_whole_user",
         answered<msg_sr_set_user_key_signatures>(5,
                                                  [](auto& r, Office& office) {
                                                      // A timestamp of 0 comes together with bob's whole
                                                      // public record, in contrast to the seed before,
                                                      // which gives just a timestamp.
                                                      r.signature_timestamps = {0};
                                                      r.users.push_back(office.bob->clone_public());
                                                  })},
        {"user_key_signatures_count_mismatch",
         answered<msg_sr_set_user_key_signatures>(5, [](auto& r, Office&) { r.signature_timestamps = {1, 2}; })},
        {"user_recovery_material",
         answered<msg_sr_get_user_key_recovery_material>(
             6, [](auto& r, Office& office) { r.user = office.bob->clone_public(); })},
        {"user_recovery_material_refused", refused<msg_sr_get_user_key_recovery_material>(6)},
        {"user_disclose_recovery_material",
         answered<msg_sr_disclose_user_key_recovery_material>(7, [](auto& r, Office&) { r.user_timestamp = 2003; })},
        {"user_recover_key", answered<msg_sr_recover_user_key>(8, [](auto& r, Office&) { r.user_timestamp = 2004; })},
        {"office_data_set", answered<msg_sr_set_office_data>(9)},
        {"share_groups_set", answered<msg_sr_set_share_groups>(10)},
        {"share_groups_refused", refused<msg_sr_set_share_groups>(10)},
        {"manage_users",
         answered<msg_sr_manage_users>(11,
                                       [](auto& r, Office&) {
                                           r.user_timestamps = {2005};
                                           r.log_object_id = 50;
                                           r.log_object_timestamp = 2006;
                                           r.audit_time.value = 2006;
                                       })},
        {"manage_users_timestamp_count",
         answered<msg_sr_manage_users>(11, [](auto& r, Office&) { r.user_timestamps = {1, 2, 3}; })},
        {"manage_users_details", refused<msg_sr_manage_users>(11, [](auto& r) { r.details = true; })},
        {"objects_create",
         answered<msg_sr_create_objects>(12,
                                         [](auto& r, Office&) {
                                             // The three lists run side by side, with one entry
                                             // for each object created. The next seed breaks this
                                             // with two ids against one timestamp.
                                             r.object_ids = {60};
                                             r.object_timestamps = {2010};
                                             r.private_data_timestamps = {2011};
                                             r.last_known_object_timestamp = 2010;
                                             r.audit_time.value = 2010;
                                         })},
        {"objects_create_id_count",
         answered<msg_sr_create_objects>(12,
                                         [](auto& r, Office&) {
                                             r.object_ids = {60, 61};
                                             r.object_timestamps = {2010};
                                             r.private_data_timestamps = {0};
                                         })},
        {"objects_create_refused", refused<msg_sr_create_objects>(12)},
        {"objects_lock",
         on_objects<msg_sr_modify_objects>(13,
                                           [](auto& r) {
                                               // 3010 is newer than the 3001 and 3002 of the stored
                                               // objects. The same answer also deletes object 2, so
                                               // one response changes one object and removes
                                               // another.
                                               r.object_timestamps = {3010};
                                               r.private_data_timestamps = {0};
                                               r.deleted_object_ids = {2};
                                               r.last_known_object_timestamp = 3010;
                                               r.audit_time.value = 3010;
                                           })},
        {"objects_lock_stale",
         on_objects<msg_sr_modify_objects>(13,
                                           [](auto& r) {
                                               // Older than the 3001 the client already holds,
                                               // while the number of entries is right.
                                               r.object_timestamps = {5};
                                               r.private_data_timestamps = {0};
                                               r.last_known_object_timestamp = 5;
                                           })},
        {"objects_lock_timestamp_count",
         on_objects<msg_sr_modify_objects>(13, [](auto& r) { r.object_timestamps = {1, 2}; })},
        {"objects_delete", on_objects<msg_sr_delete_objects>(14, [](auto& r) { r.deletion_timestamp = 3020; })},
        {"objects_delete_refused",
         on_objects<msg_sr_delete_objects>(14, [](auto& r) { r.error_text = "refused by the office"; })},
        {"objects_private_data",
         on_objects<msg_sr_set_object_private_data>(15, [](auto& r) { r.private_data_timestamps = {3030}; })},
        {"objects_private_data_timestamp_count",
         on_objects<msg_sr_set_object_private_data>(15, [](auto& r) { r.private_data_timestamps = {}; })},
        {"objects_notices",
         [](Office& office) {
             // The user interface makes no request here, so the notices are all that follows the
             // synchronisation. They come in rising time: object 9 is new with 3100, and object 1,
             // which the client has stored, is deleted at 3200. The change between them names a
             // user but holds no objects.
             Seed seed = synchronised_with_objects(office, 0);
             msg_sn_create_objects created;
             created.user_name = "bob";
             created.objects.push_back(
                 make_office_object(office.keys.crypto, *office.bob, office.users, {"alice"}, 9, 3100, "new"));
             seed.add(created, -1);
             msg_sn_modify_objects modified;
             modified.user_name = "bob";
             seed.add(modified, -1);
             msg_sn_delete_objects deleted;
             deleted.user_name = "bob";
             deleted.object_ids = {1};
             deleted.deletion_timestamp = 3200;
             return std::move(seed.add(deleted, -1));
         }},
        {"download_pieces", downloaded([](auto&) {})},
        {"download_refused",
         downloaded([](auto& r) {
             // Set by hand, since downloaded() does not derive success from the text as the
             // request makers do. The default bytes are emptied as well, so the refusal carries no
             // data.
             r.success = false;
             r.error_text = "no such version";
             r.pieces.Empty();
         })},
        {"download_bytes_short",
         downloaded([](auto& r) {
             // One byte less than the 160 the two versions need, with success still set.
             const Bytes bytes(159, 0x42);
             r.pieces = ClearBuffer(static_cast<std::uint32_t>(bytes.size()), bytes.data());
         })},
        {"download_unmatched_id", downloaded([](auto&) {}, 8)},
        {"client_tag_and_garbage",
         [](Office&) {
             Seed seed(false);
             msg_cr_login login;
             seed.add(login, 1);
             // add_bytes() puts the right length in front, so the seed still splits into whole
             // messages and just the content of this one is arbitrary.
             return std::move(seed.add_bytes({1, 0, 0, 0, 0, 27}));
         }},
    };
        // Adds to the inner list, which hides the static one of the same name until the lambda
        // returns.
        add_upload_chunk_seeds(makers);
        return makers;
    }();
    return makers;
}

// --- server notifications and chats ---
// A chat bob opens with alice as the office relays it (chat id 7); bob's
// copy keeps the chat key for his lines.
std::unique_ptr<vellumcrest_chat_session> chat_of_bob(Office& office, std::uint64_t chat_id)
{
    auto session = std::make_unique<vellumcrest_chat_session>();
    // Bob makes the key for both of them, which lets the client open the session as alice. The
    // function throws on failure, since a chat without a key would give seeds that test something
    // else.
    if (!session->set_shared_key(office.keys.crypto, *office.bob, {"alice", "bob"}, kOfficeKeyTimestamp,
                                 office.users))
        throw std::runtime_error("chat not opened");
    // The chat's id is kept as the session value, and line_of() reads it back from there.
    session->set_session_value(chat_id);
    return session;
}

std::unique_ptr<msg_sn_chat_message> line_of(Office& office, vellumcrest_chat_session& chat,
                                             const std::string& sender, const std::string& text)
{
    auto line = std::make_unique<msg_sn_chat_message>();
    line->sender = sender;
    line->chat_id = chat.get_session_value();
    front::ChatLine object(text);
    // Seals the text with the chat's key straight into the message. The chat id stands outside the
    // sealed part, which is why a caller can change it afterwards.
    if (!chat.set_object_with_key(office.keys.crypto, &object, line->message))
        throw std::runtime_error("line not sealed");
    return line;
}

// A ready session with nothing but the synchronisation (requests 4 to 6).
Seed synchronised(Office& office, int kind)
{
    // The next free id is 7, which the answers to a chat request use.
    Seed seed(true, kind);
    seed.add(*users_of(office, true, true), 4);
    seed.add(*answer<msg_sr_sync_objects>(), 5);
    return std::move(seed.add(*answer<msg_sr_sync_object_private_data>(), 6));
}

// Seed of the chat notice: bob opens chat 7 (the session bent when asked).
Seed with_chat_notice(Office& office, int kind, std::unique_ptr<vellumcrest_chat_session>& bobs,
                      const std::function<void(vellumcrest_chat_session&)>& bend = {})
{
    Seed seed = synchronised(office, kind);
    bobs = chat_of_bob(office, 7);
    msg_sn_open_chat notice;
    // The notice owns its session, so bob's is lent to it for the encoding and taken back below.
    // add() has written the bytes by then, and the caller can go on sealing lines with the same
    // session.
    notice.session = std::move(bobs);
    if (bend)
        bend(*notice.session);
    seed.add(notice, -1);
    bobs = std::move(notice.session);
    return seed;
}

std::vector<std::pair<std::string, SeedMaker>> notification_and_chat_seed_makers()
{
    // These kinds go through the same shift as the others: 28 with the ready bit gives the start
    // byte 1 | 56 = 57. The highest, 30, gives 61 and stays clear of 0x40 and 0x80.
    constexpr int kOpenChat = 28;
    constexpr int kChatLine = 29;
    constexpr int kLeaveChat = 30;
    return {
        {"notices_users_and_office",
         [](Office& office) {
             Seed seed = synchronised(office, 0);
             msg_sn_user_activity activity;
             activity.activity = std::make_unique<vellumcrest_user_activity>();
             activity.activity->username = "bob";
             activity.activity->online = true;
             activity.activity->last_login = 100;
             activity.activity->last_activity = 160;
             activity.activity->status_text = "busy";
             seed.add(activity, -1);
             msg_sn_modify_user modified;
             modified.user = office.bob->clone_public();
             // Newer than the stamp the synchronisation brought, which was kOfficeKeysStamped + 1.
             // The clone is stamped and not office.bob, so the other seeds still get the old
             // value.
             modified.user->set_timestamp(kOfficeKeysStamped + 10);
             seed.add(modified, -1);
             msg_sn_manage_users managed;
             managed.users.push_back(office.bob->clone_public());
             seed.add(managed, -1);
             msg_sn_set_office_data office_data;
             const std::uint8_t policy[] = {1, 2, 3};
             office_data.record.set_policy(1, ClearBuffer(sizeof policy, policy));
             seed.add(office_data, -1);
             msg_sn_set_share_groups groups;
             groups.record.set_valid(true);
             return std::move(seed.add(groups, -1));
         }},
        {"notices_objects_changed",
         [](Office& office) {
             Seed seed = synchronised_with_objects(office, 0);
             auto full = make_office_object(office.keys.crypto, *office.bob, office.users, {"alice"}, 1, 3001,
                                            "object 1");
             // The highest sequence number before bob acts. It has to be taken first:
             // get_change(base) below is then asked for what the lock and its override added after
             // it.
             std::uint32_t base = 0;
             for (const auto& audit : full->audits())
                 base = std::max(base, audit->get_sequence_number());
             // The actions go to a copy, because the untouched object is sent as well, as the
             // second entry of the same message.
             auto copy = full->clone();
             copy->action_lock(office.keys.crypto, *office.bob);
             copy->action_override_lock(office.keys.crypto, *office.bob);
             copy->set_timestamp(3300);
             auto change = copy->get_change(base);
             change->set_lock_token(0);
             msg_sn_modify_objects modified;
             modified.user_name = "bob";
             modified.objects.push_back(std::move(change));
             modified.objects.push_back(std::move(full)); // a Create in a change: refused alone
             return std::move(seed.add(modified, -1));
         }},
        {"chat_notice_lines_and_leave",
         [](Office& office) {
             std::unique_ptr<vellumcrest_chat_session> bobs;
             Seed seed = with_chat_notice(office, 0, bobs);
             seed.add(*line_of(office, *bobs, "bob", "hello"), -1);
             msg_sn_leave_chat left;
             left.user_name = "bob";
             left.chat_id = 7;
             seed.add(left, -1);
             // Sealed with the key of chat 7 and only then moved to the id 8, for which the client
             // has had no notice.
             auto stray = line_of(office, *bobs, "bob", "for another chat");
             stray->chat_id = 8;
             return std::move(seed.add(*stray, -1));
         }},
        {"chat_notice_forged",
         [](Office& office) {
             std::unique_ptr<vellumcrest_chat_session> bobs;
             // The keys are taken out before the encoding, so alice's client gets a notice without
             // one and then a line for that chat.
             Seed seed =
                 with_chat_notice(office, 0, bobs, [](vellumcrest_chat_session& s) { s.remove_all_keys(); });
             return std::move(seed.add(*line_of(office, *bobs, "bob", "unread"), -1));
         }},
        {"chat_open_answer",
         [](Office& office) {
             msg_sr_open_chat opened;
             opened.chat_id = 7;
             // Nothing of bob's is needed here: the chat is the one the client opens itself, and
             // answered_request() sets the success.
             return answered_request(office, kOpenChat, opened);
         }},
        {"chat_open_answer_id_zero",
         [](Office& office) {
             msg_sr_open_chat opened;
             return answered_request(office, kOpenChat, opened);
         }},
        {"chat_line_answer",
         [](Office& office) {
             std::unique_ptr<vellumcrest_chat_session> bobs;
             // A line can be sent only in a chat that is open, so bob's notice has to come before
             // the answer.
             Seed seed = with_chat_notice(office, kChatLine, bobs);
             msg_sr_chat_message accepted;
             // Set by hand, since this answer does not pass through answered_request().
             accepted.success = true;
             return std::move(seed.add(accepted, 7));
         }},
        {"chat_leave_answer_then_line",
         [](Office& office) {
             std::unique_ptr<vellumcrest_chat_session> bobs;
             Seed seed = with_chat_notice(office, kLeaveChat, bobs);
             msg_sr_leave_chat accepted;
             accepted.success = true;
             seed.add(accepted, 7);
             // Comes after the answer that ended the client's part in chat 7, so the line names a
             // chat it has just left.
             return std::move(seed.add(*line_of(office, *bobs, "bob", "after leaving"), -1));
         }},
    };
}

// Every seed this file makes.
const std::vector<std::pair<std::string, SeedMaker>>& all_seed_makers()
{
    static const std::vector<std::pair<std::string, SeedMaker>> makers = [] {
        // A copy, as the list behind seed_makers() is const and shared. The second list is a
        // temporary of this loop, so its entries can be moved out.
        std::vector<std::pair<std::string, SeedMaker>> all = seed_makers();
        for (auto& maker : notification_and_chat_seed_makers())
            all.push_back(std::move(maker));
        return all;
    }();
    return makers;
}

// Overwrites the files by name but deletes none. A seed whose maker was renamed or removed stays
// in the folder and makes the count in the test fail until it is taken away.
void write_seeds()
{
    std::filesystem::create_directories(corpus_dir());
    Office office;
    for (const auto& [name, make] : all_seed_makers()) {
        // Copied out of the seed, because the seed itself is a temporary that is gone after this
        // statement.
        const Bytes bytes = make(office).bytes();
        std::ofstream out(corpus_dir() / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            throw std::runtime_error("cannot write seed " + name);
    }
}

} // namespace

TEST(ClientMessageSeeds, EverySeedSplitsIntoWholeMessages)
{
    // Comes before the checks, so a run that makes the seeds again also reads them back and tests
    // them.
    if (writing_seeds())
        write_seeds();
    ASSERT_TRUE(std::filesystem::is_directory(corpus_dir()));
    std::size_t seeds = 0;
    for (const auto& file : std::filesystem::directory_iterator(corpus_dir())) {
        // Seeds recorded from the stand-in office have their own test.
        if (file.path().filename().string().rfind("recorded_", 0) == 0)
            continue;
        SCOPED_TRACE(file.path().filename().string());
        std::ifstream in(file.path(), std::ios::binary);
        // The extra parentheses around the first iterator keep the compiler from reading this as
        // the declaration of a function.
        const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty());
        // Skips the start byte, which belongs to no message.
        std::size_t at = 1;
        int messages = 0;
        while (at < bytes.size()) {
            // Both length bytes must be there before they are read. Equality is allowed: it is a
            // message of length 0 at the very end.
            ASSERT_LE(at + 2, bytes.size());
            // The shift binds more tightly than the |, so 0x2C, 0x01 gives 0x2C | 0x100 = 300.
            const std::size_t length = bytes[at] | static_cast<std::size_t>(bytes[at + 1]) << 8;
            at += 2 + length;
            ++messages;
        }
        // A length that is too large takes at past the end and stops the loop. In a file of 10
        // bytes, a first length of 9 leads to 1 + 2 + 9 = 12, and the mismatch is reported here.
        EXPECT_EQ(at, bytes.size());
        EXPECT_GT(messages, 0);
        ++seeds;
    }
    // Catches a maker whose file was not written as well as a file without a maker.
    EXPECT_EQ(seeds, all_seed_makers().size()) << "rerun with VC_WRITE_OBJECT_SEEDS=1";
}
