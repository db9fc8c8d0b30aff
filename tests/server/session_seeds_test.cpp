// The seeds of the office-session fuzz target (fuzz/corpus/office_session;
// the format is in support/office_session_fuzz_input.h): recorded logins and
// synchronisations, in one round and in several, failed and unknown logins,
// requests out of order and of later issues, and raw packet bytes. The stored
// seeds must stay what this test makes.
//
// The seeds of the requests on users, office data and share groups carry
// records with pass-phrase data and keys, made anew (random salts) at every
// writing: those are checked by the requests they hold, not byte for byte.
//
// With VC_WRITE_OFFICE_SESSION_SEEDS=1 the test writes the seeds again.
#include "engine/foundation/utilities/vellumcrest_little_endian.h"
#include "engine/objects/audits/vellumcrest_object_audit.h"
#include "engine/objects/audits/vellumcrest_object_unique_id.h"
#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/stored/vellumcrest_object_private_data.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "engine/objects/users/vellumcrest_user_source.h"
#include "engine/protocol/messages/vellumcrest_messages_login.h"
#include "engine/protocol/messages/vellumcrest_messages_objects.h"
#include "engine/protocol/messages/vellumcrest_messages_office.h"
#include "engine/protocol/messages/vellumcrest_messages_users.h"
#include "engine/protocol/messages/vellumcrest_messages_versions.h"
#include "server/store/office_store.h"
#include "support/key_session.h"
#include "support/office_session_fuzz_input.h"
#include "support/share_list_samples.h"
#include "support/test_front_end.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <string>

namespace {

namespace input = vc::test::office_session_fuzz;
using bytes = std::vector<std::uint8_t>;

// Only the exact value "1" turns writing on; "true" or "yes" leave the stored seeds alone. The
// null test must come first, since getenv returns null for an unset variable and a std::string
// can't be built from null.
bool writing_seeds()
{
    const char* value = std::getenv("VC_WRITE_OFFICE_SESSION_SEEDS");
    return value != nullptr && std::string(value) == "1";
}

// An empty name gives the corpus directory with a trailing separator, so its parent_path() is the
// directory itself. StoredSeedsMatchTheFormat relies on this to create it.
std::filesystem::path seed_path(const std::string& name)
{
    return vc::test::source_dir() / "fuzz" / "corpus" / "office_session" / name;
}

// A file that can't be opened reads as an empty vector, so a missing seed shows up as a failed
// comparison under its name and not as an exception. Binary mode and the stream buffer iterators
// keep each byte, white space included.
bytes read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Builds one fuzz input by acting as the sink that messages are sent into. The calls return the
// recorder itself, so a session reads as a chain in the order its requests arrive. Nothing answers
// here: values that a real client would take from a reply, such as the number of listed objects,
// must be given by the caller.
class recorder final : public msg_sink
{
public:
    explicit recorder(std::size_t limit_index)
    {
        // The first byte is the flags, put in before any message. tags_of starts at offset 1
        // because of it.
        input.push_back(input::flags_for_record_limit(limit_index));
    }
    void send_message(const std::uint8_t* data, std::uint32_t length) override
    {
        // Called back from msg::send with the finished message. append_message puts the framing
        // around it, which tags_of reads back as a little-endian 32-bit length followed by that
        // many bytes.
        input::append_message(input, bytes(data, data + length));
    }
    // Takes the message by value under its own type, so temporaries and moved messages both work
    // and the derived part isn't sliced off. Inside, it is a named object and can go to
    // add_in_place by reference.
    template <class Message> recorder& add(Message message) { return add_in_place(message); }
    // For messages that hold records which do not move.
    recorder& add_in_place(msg& message)
    {
        // Ids start at 1 and run on through the whole input, also over a second login. A login
        // takes two of them, so a request after the first login has id 3.
        message.request_id = ++request_id;
        msg::send(message, *this);
        return *this;
    }
    // Records both steps of a login, the name and then the answer to the challenge, without
    // waiting for the challenge. The default proof is the marker of the input format; pass some
    // other text, such as "wrong", for a login that is meant to fail.
    recorder& login(const char* user, const char* proof = input::kProofMarker)
    {
        msg_cr_login login;
        login.office_name = input::kOffice;
        login.user_name = user;
        add(std::move(login));
        msg_cr_authenticate authenticate;
        authenticate.challenge_response = ClearBuffer(proof);
        authenticate.client_challenge.SetSize(32);
        // A fixed pattern, 0xA0 up to 0xBF for the 32 bytes. Random bytes here would make each
        // run's seeds differ and break the byte-for-byte comparison with the stored ones.
        for (std::uint32_t i = 0; i < 32; ++i)
            authenticate.client_challenge[i] = static_cast<std::uint8_t>(0xA0 + i);
        authenticate.status_text = "Logging In";
        return add(std::move(authenticate));
    }
    recorder& sync_users(std::uint64_t after)
    {
        msg_cr_sync_users request;
        request.last_known_user_timestamp = after;
        return add(std::move(request));
    }
    // Records a listing and the fetch that answers it. The fetch carries one timestamp per listed
    // object, so `listed` must be the number the office will list, or the fetch becomes a count
    // mismatch.
    recorder& sync_objects(std::uint64_t after, std::size_t listed)
    {
        msg_cr_sync_objects list;
        list.last_known_timestamp = after;
        add(std::move(list));
        msg_cr_get_changed_objects get;
        get.audit_timestamps.assign(listed, 0);
        return add(std::move(get));
    }
    recorder& sync_private_data(std::uint64_t after)
    {
        msg_cr_sync_object_private_data request;
        request.last_known_timestamp = after;
        return add(std::move(request));
    }

    bytes input;
    // The id given to the last message; zero means that none was recorded yet.
    std::int32_t request_id = 0;
};

// These seeds hold no random data, so each call gives the same bytes and the stored files can be
// compared exactly. The chains end in `.input`, which is copied into the map before the temporary
// recorder goes away at the end of the statement.
std::map<std::string, bytes> make_seeds()
{
    std::map<std::string, bytes> seeds;
    // The fuzz office: alice reads objects 1, 2 and had 3 taken away and 5
    // deleted (timestamps 4 to 11 follow the three users).
    seeds["login_and_sync"] = recorder(0)
                                  .login("alice")
                                  .sync_users(0)
                                  .sync_objects(0, 4)
                                  .sync_objects(11, 0)
                                  .sync_private_data(0)
                                  .input;
    // Another record limit than in the seed before, so the same data is asked for in steps: each
    // later call starts from a higher timestamp, as a client does after a cut batch, and each
    // fetch answers for one object. The login name also differs from "alice" in its capital
    // letter.
    seeds["sync_in_rounds"] = recorder(1)
                                  .login("Alice")
                                  .sync_users(0)
                                  .sync_users(1)
                                  .sync_users(2)
                                  .sync_objects(0, 1)
                                  .sync_objects(4, 1)
                                  .sync_objects(5, 1)
                                  .sync_private_data(0)
                                  .sync_private_data(9)
                                  .input;
    // The fuzz office's timestamps end at 11, so 1000 lies ahead of it for all three kinds of
    // synchronisation. The object fetch carries an empty list to go with that.
    seeds["out_of_step"] =
        recorder(0).login("bob").sync_users(1000).sync_objects(1000, 0).sync_private_data(1000).input;
    // Seven timestamps, where the full synchronisation above asks for four: the fetch doesn't fit
    // the listing before it.
    seeds["count_mismatch"] = recorder(2).login("alice").sync_objects(0, 7).input;
    // Three wrong proofs and then the marker, all in one input, so the last login meets whatever
    // state the failures left in the session.
    seeds["failed_proofs"] =
        recorder(0).login("bob", "wrong").login("bob", "wrong").login("bob", "wrong").login("bob").input;
    seeds["unknown_and_disabled"] =
        recorder(0).login("mallory").login("carol").login("alice").sync_users(0).input;
    {
        // Written out step by step because the recorder has no helpers for these two requests. The
        // delete request names no objects, and the second login comes from another user while
        // alice's session is in use.
        recorder later(0);
        later.login("alice");
        msg_cr_change_user_status status;
        status.status_text = "away";
        later.add(std::move(status));
        msg_cr_delete_objects remove;
        later.add(std::move(remove));
        later.login("bob");
        seeds["later_requests_and_second_login"] = later.input;
    }
    // The synchronisation comes before the login, so it reaches a session that has no user yet.
    seeds["requests_out_of_order"] = recorder(0).sync_users(0).login("alice").input;
    {
        // Raw seeds don't go through the recorder: they begin with the raw marker where the others
        // have their record-limit flags, and what follows has no request ids. tags_of is not meant
        // for them.
        bytes raw = {input::kRaw, 0x01, 0x20, 0, 0};
        seeds["raw_oversized_packet"] = raw;
        seeds["raw_keep_alive_then_short"] = {input::kRaw, 0, 0, 0, 0, 2, 0, 0, 0};
    }
    return seeds;
}

// A user of the fuzz office as its own client or the user manager holds it:
// the fuzz pass phrase (alice an office officer, as in the fuzz office), and
// with `keys` security level 0 and a key set.
std::unique_ptr<vellumcrest_user> fuzz_user(vellumcrest_crypto_manager& crypto, const char* name, bool keys)
{
    // Built from nothing at each call, so two calls for the same name give different pass-phrase
    // data. Code that needs one consistent user must keep the result and clone it, as
    // make_request_seeds does.
    auto user = std::make_unique<vellumcrest_user>();
    user->set_username(name);
    user->set_officename(input::kOffice);
    user->set_enabled(true);
    user->set_security_officer(std::string(name) == "alice");
    // EXPECT and not ASSERT, here and in the other helpers that return a value: a fatal assertion
    // returns without a value and compiles only in void functions.
    EXPECT_TRUE(user->change_passphrase(crypto, -1, 0, ObfuscatedString(input::kPassphrase)));
    if (keys) {
        user->set_security_level(0);
        user->make_key_set(crypto, -1);
    }
    return user;
}

// The hashes of an office that holds no office data and no share groups yet.
ClearBuffer default_office_data_hash(vellumcrest_crypto_manager& crypto)
{
    ClearBuffer hash;
    vellumcrest_office_data().calculate_hash(crypto, hash);
    return hash;
}
ClearBuffer default_share_groups_hash(vellumcrest_crypto_manager& crypto)
{
    ClearBuffer hash;
    vellumcrest_share_groups().calculate_digest(crypto, hash);
    return hash;
}

// The policy is set before signing, because the signature has to be made over the finished
// content. A change to the data after this call would need a new signature.
vellumcrest_office_data signed_policy(vellumcrest_crypto_manager& crypto, vellumcrest_user& signer)
{
    vellumcrest_office_data data;
    data.set_policy(0, ClearBuffer("fuzz policy"));
    data.sign(crypto, signer);
    return data;
}

// A new object made by the author, alone on its share list, with a unique id
// made from `name` (none when empty), as a create request carries it.
std::unique_ptr<vellumcrest_object> new_fuzz_object(vellumcrest_crypto_manager& crypto,
                                                    vellumcrest_user& author, const std::string& name,
                                                    bool lock)
{
    // The user source that action_create looks names up in. It knows just the author, which is
    // enough because the share list names nobody else; any other name gets null. It keeps a
    // reference, so it must not outlive the author.
    struct author_only final : vellumcrest_user_source
    {
        explicit author_only(const vellumcrest_user& user) : user(user) {}
        std::unique_ptr<vellumcrest_user> fetch_user(const std::string& wanted) const override
        {
            if (wanted != user.get_username())
                return nullptr;
            // The timestamp goes on a public copy, so the author's own record stays as the caller
            // made it and can be used for further objects.
            std::unique_ptr<vellumcrest_user> stamped = user.clone_public();
            stamped->set_timestamp(1); // as the office stores it
            return stamped;
        }
        const vellumcrest_user& user;
    } users(author);
    vellumcrest_object_unique_id unique_id;
    // An empty name leaves the unique id unset. The create request in make_request_seeds pairs
    // such an object with a skip entry of true, and the named one with false.
    if (name.empty())
        unique_id.reset();
    else
        unique_id.calculate(0, crypto, {name});
    vc::test::front::Header header("fuzz header");
    vc::test::front::Metadata metadata("fuzz metadata");
    vellumcrest_object made;
    // The time is taken from the clock at each call, so a time written into the record differs
    // from one writing to the next. The author is the one entry on the share list, as manager.
    const vc::Status made_status = (made.action_create(
        crypto, author, vc::office::audit_time_now() + 60, users,
        vc::test::make_share_list({{author.get_username(), vc::share_permission::kManager}}), 7, &header,
        &metadata, unique_id, 7, nullptr, lock));
    EXPECT_TRUE(made_status) << made_status.reason();
    // `made` ends with this function. The caller gets a separate object that it owns and can move
    // into a request.
    return made.get_change(0);
}

// A change of a fuzz-office object by alice: one unsigned audit of the action.
std::unique_ptr<vellumcrest_object> fuzz_change(std::uint64_t object_id, vellumcrest_audit_action action,
                                                std::uint32_t sequence)
{
    auto change = std::make_unique<vellumcrest_object>();
    change->set_object_id(object_id);
    auto audit = std::make_unique<vellumcrest_object_audit>();
    // The sequence is the place in the object's audit trail, and the next sequence is kept one
    // above it. A lock with sequence 2 leaves 3 as the next, which is the number the following
    // unlock uses.
    audit->set(action, "alice", 0, sequence);
    change->audits().push_back(std::move(audit));
    change->set_next_audit_sequence(sequence + 1);
    return change;
}

// Seeds of the requests 36 to 95, each with the tags it must hold.
struct request_seed
{
    bytes input;
    std::vector<std::uint32_t> tags;
};

// A chunk of version 1 of the fuzz office's open document as bob's client
// records it: the Upload Version numbered `sequence` (the stored trail ends at
// 3), the version counting `size` bytes; the last one with its metadata and
// HMAC (unsigned: the office refuses it at the signature).
std::unique_ptr<vellumcrest_object> fuzz_chunk_change(std::uint32_t sequence, std::int64_t size, bool last)
{
    auto change = std::make_unique<vellumcrest_object>();
    change->set_object_id(input::kOpenVersionObject);
    auto audit = std::make_unique<vellumcrest_object_audit>();
    audit->set(vellumcrest_audit_action::upload_version, "bob", 1, sequence);
    change->audits().push_back(std::move(audit));
    change->set_next_audit_sequence(sequence + 1);
    change->set_next_version_id(2);
    auto version = std::make_unique<vellumcrest_object_version>();
    version->set_version_id(1);
    version->set_datastream_offset(0);
    // `size` is the version's total after this chunk, not the length of the chunk. With chunks of
    // 10, 15 and 5 bytes the calls pass 10, 25 and 30.
    version->set_datastream_size(size);
    version->set_synchronized_datastream_size(size);
    version->set_complete(last);
    // The check blocks go in only with the chunk that completes the version; the earlier ones
    // leave them empty. The texts are placeholders and not computed from the chunk data.
    if (last) {
        version->set_datastream_check_a(ClearBuffer("fuzz metadata block"));
        version->set_datastream_check_b(ClearBuffer("fuzz hmac"));
    }
    change->versions().push_back(std::move(version));
    return change;
}

// Takes two lengths: `size` is the running total recorded in the change, `sent` the bytes carried
// by this message. The caller keeps them in step, as in (5, 25, 15) after a first chunk of 10.
msg_cr_upload_object_version_chunk fuzz_chunk(std::uint32_t sequence, std::int64_t size, std::uint32_t sent,
                                              bool last)
{
    msg_cr_upload_object_version_chunk chunk;
    chunk.change = fuzz_chunk_change(sequence, size, last);
    chunk.chunk.SetSize(sent);
    // The pattern starts again at 0x30 in each chunk, so 10 bytes run from 0x30 to 0x39. It is the
    // same in each run.
    for (std::uint32_t i = 0; i < sent; ++i)
        chunk.chunk[i] = static_cast<std::uint8_t>(0x30 + i);
    return chunk;
}

// Each piece is a version id, an offset and a length, in that order. Pieces are added as given,
// with no check against what is stored, so that a seed can ask for bytes that don't exist.
msg_cr_download_object_version_chunks
fuzz_download(std::uint64_t object_id, std::initializer_list<std::array<std::uint32_t, 3>> pieces)
{
    msg_cr_download_object_version_chunks download;
    download.object_id = object_id;
    for (const auto& [version_id, offset, length] : pieces)
        download.add_piece(version_id, offset, length);
    return download;
}

// Bob uploads two chunks of the open version and downloads them, asks beyond
// the stored bytes and for a version object 2 lacks, and sends an unsigned
// last chunk; alice, without the lock, sends a chunk.
void add_version_request_seeds(std::map<std::string, request_seed>& seeds)
{
    // The sequences 4, 5 and 6 carry on from the stored trail. The two chunks make 25 bytes, which
    // the first download asks for exactly, as 10 from 0 and 15 from 10; the second wants 100 bytes
    // from 20 and so runs past the end.
    recorder upload(0);
    upload.login("bob");
    upload.add(fuzz_chunk(4, 10, 10, false));
    upload.add(fuzz_chunk(5, 25, 15, false));
    upload.add(fuzz_download(input::kOpenVersionObject, {{1, 0, 10}, {1, 10, 15}}));
    upload.add(fuzz_download(input::kOpenVersionObject, {{1, 20, 100}}));
    upload.add(fuzz_chunk(6, 30, 5, true));
    upload.add(fuzz_download(2, {{1, 0, 1}}));
    seeds["version_requests"] = {upload.input, {28, 30, 66, 66, 68, 68, 66, 68}};

    // Starts at sequence 4 again: the chunk is the same as bob's first one, so the user who sends
    // it is what differs.
    recorder unlocked(0);
    unlocked.login("alice");
    unlocked.add(fuzz_chunk(4, 10, 10, false));
    seeds["version_chunk_without_the_lock"] = {unlocked.input, {28, 30, 66}};
}

// One block per seed, all sharing one alice and one bob. Requests get clones of them, because each
// message owns its user while the originals are still needed for signing and for later blocks.
std::map<std::string, request_seed> make_request_seeds()
{
    // `crypto` is a reference into this session, so the session has to stay alive until the last
    // seed is made.
    vc::test::KeySession keys;
    vellumcrest_crypto_manager& crypto = keys.crypto;
    auto alice = fuzz_user(crypto, "alice", true);
    auto bob = fuzz_user(crypto, "bob", true);
    std::map<std::string, request_seed> seeds;
    {
        recorder own(0);
        own.login("alice");
        msg_cr_modify_user modify;
        modify.user = alice->clone();
        modify.user->set_full_name("Alice Fuzz");
        own.add(std::move(modify));
        msg_cr_modify_user with_policy;
        with_policy.user = alice->clone();
        // The flag, the signed record and the hash belong together. The hash is that of default
        // office data, as the office holds none before this request.
        with_policy.office_data_included = true;
        with_policy.office_data = signed_policy(crypto, *alice);
        with_policy.office_data_hash = default_office_data_hash(crypto);
        own.add(std::move(with_policy));
        msg_cr_change_user_status status;
        status.status_text = "fuzzing";
        own.add(std::move(status));
        msg_cr_modify_user_private_data private_data;
        // A bare record with just the user and office names, unlike the full clones in the two
        // requests before it.
        private_data.user = std::make_unique<vellumcrest_user>();
        private_data.user->set_username("alice");
        private_data.user->set_officename(input::kOffice);
        own.add(std::move(private_data));
        seeds["own_record_requests"] = {own.input, {28, 30, 36, 36, 81, 39}};
    }
    {
        recorder key(0);
        key.login("alice");
        msg_cr_set_user_key_signatures signatures;
        // The three users have the timestamps before 4, so 3 is the newest user change.
        signatures.last_known_user_timestamp = 3;
        auto signature = std::make_unique<vellumcrest_user_key_signature>();
        signature->username = "bob";
        signature->key_index = 0;
        // Alice signs bob's key set, so both users have to be made with keys. The key index of 0
        // and the name say which key set the signature is for.
        signature->signature = *alice->sign_user_key_set(*bob, crypto, true);
        signatures.signatures.push_back(std::move(signature));
        key.add(std::move(signatures));
        msg_cr_get_user_key_recovery_material material;
        material.user_name = "bob";
        material.user_timestamp = 2;
        key.add(std::move(material));
        msg_cr_disclose_user_key_recovery_material disclose;
        disclose.user = bob->clone();
        key.add(std::move(disclose));
        msg_cr_recover_user_key recover;
        recover.user = bob->clone();
        key.add(std::move(recover));
        seeds["key_requests"] = {key.input, {28, 30, 41, 91, 93, 95}};
    }
    {
        recorder officer(0);
        officer.login("alice");
        msg_cr_manage_users manage;
        // A user the office doesn't have, and one it has with a new full name. Dave is made
        // without a key set; bob goes as a public copy, and the name is changed on that copy
        // alone.
        manage.users.push_back(fuzz_user(crypto, "dave", false));
        manage.users.push_back(bob->clone_public());
        manage.users.back()->set_full_name("Bob Fuzz");
        manage.log_object = std::make_unique<vellumcrest_object>();
        vc::test::make_share_list(
            1, {{"alice", vc::share_permission::kManager}, {"bob", vc::share_permission::kReader}})
            .copy(manage.log_object->share_list());
        officer.add(std::move(manage));
        msg_cr_set_office_data office;
        office.office_data = signed_policy(crypto, *alice);
        office.office_data_hash = default_office_data_hash(crypto);
        officer.add(std::move(office));
        msg_cr_set_share_groups groups;
        groups.share_groups.set_valid(true);
        groups.share_groups.sign(crypto, *alice);
        groups.share_groups_hash = default_share_groups_hash(crypto);
        // Share groups are among the records that do not move, so this message can't go through
        // add, which takes its argument by value.
        officer.add_in_place(groups);
        seeds["officer_requests"] = {officer.input, {28, 30, 43, 84, 46}};
    }
    {
        // Alice manages object 2 of the fuzz office and reads object 1.
        recorder objects(0);
        objects.login("alice");
        msg_cr_set_object_private_data private_data;
        for (std::uint64_t id : {1, 2}) {
            // Just the object id is set in each record; no user name goes with it.
            private_data.private_data.push_back(std::make_unique<vellumcrest_object_private_data>());
            private_data.private_data.back()->set_object_id(id);
        }
        objects.add(std::move(private_data));
        msg_cr_create_objects create;
        create.objects.push_back(new_fuzz_object(crypto, *alice, "fuzz document", true));
        create.objects.push_back(new_fuzz_object(crypto, *alice, "", false));
        // The lists run parallel to `objects`: entry i belongs to object i, and their lengths must
        // agree. The resize leaves null entries, so here the first object has no private data and
        // the second has a record.
        create.skip_unique_id_check = {false, true};
        create.private_data.resize(2);
        create.private_data[1] = std::make_unique<vellumcrest_object_private_data>();
        objects.add(std::move(create));
        msg_cr_modify_objects lock;
        // The lock takes sequence 2 of object 2 and the unlock in the next request sequence 3.
        // Swapping the two requests would put the trail out of order.
        lock.objects.push_back(fuzz_change(2, vellumcrest_audit_action::lock, 2));
        lock.skip_unique_id_check = {false};
        lock.private_data.resize(1);
        objects.add(std::move(lock));
        msg_cr_modify_objects unlock;
        unlock.objects.push_back(fuzz_change(2, vellumcrest_audit_action::unlock, 3));
        unlock.objects.push_back(fuzz_change(1, vellumcrest_audit_action::modify_unshare_list, 2));
        // Alice's entry keeps its reader bit and gains the removed bit; she isn't dropped from the
        // list. Bob becomes manager in the same change.
        vc::test::make_share_list(1,
                                  {{"alice", vc::share_permission::kReader | vc::share_permission::kRemoved},
                                   {"bob", vc::share_permission::kManager}})
            .copy(unlock.objects.back()->share_list());
        unlock.skip_unique_id_check = {false, false};
        unlock.private_data.resize(2);
        objects.add(std::move(unlock));
        msg_cr_delete_objects remove;
        // Object 2 exists, while 5 is already deleted in the fuzz office, so one request holds
        // both cases.
        remove.object_ids = {2, 5};
        objects.add(std::move(remove));
        seeds["object_requests"] = {objects.input, {28, 30, 55, 57, 60, 60, 63}};
    }
    add_version_request_seeds(seeds);
    return seeds;
}

// The class tags of the messages a seed holds, in order.
std::vector<std::uint32_t> tags_of(const bytes& seed)
{
    std::vector<std::uint32_t> tags;
    std::size_t at = 1;
    while (at + 4 <= seed.size()) {
        const std::uint32_t length = vc::load_le32(seed.data() + at);
        at += 4;
        // The loop condition guarantees that `at` is within the seed after the length is read, so
        // the subtraction can't wrap; adding `length` to `at` could. In a seed of 25 bytes with
        // one message of 20, `at` is 5, 20 bytes are left, and the message fits exactly.
        if (length == 0 || length > seed.size() - at)
            break;
        std::unique_ptr<vellumcrest_serialized_object> object;
        if (!msg::recv(length, seed.data() + at, object))
            break;
        tags.push_back(object->get_class_tag());
        at += length;
    }
    return tags;
}

TEST(OfficeSessionSeeds, StoredRequestSeedsHoldTheirRequests)
{
    const std::map<std::string, request_seed> seeds = make_request_seeds();
    for (const auto& [name, seed] : seeds) {
        if (writing_seeds()) {
            // The stream closes at the end of this block, so the data is in the file before
            // read_file opens it below.
            std::ofstream out(seed_path(name), std::ios::binary);
            out.write(reinterpret_cast<const char*>(seed.input.data()),
                      static_cast<std::streamsize>(seed.input.size()));
        }
        // Checks the newly made input first and the stored file second. If both fail, the
        // hand-written tag list or the message format has changed; if just the second does, the
        // stored seed is out of date.
        EXPECT_EQ(tags_of(seed.input), seed.tags) << name;
        EXPECT_EQ(tags_of(read_file(seed_path(name))), seed.tags) << name;
    }
}

TEST(OfficeSessionSeeds, StoredSeedsMatchTheFormat)
{
    const std::map<std::string, bytes> seeds = make_seeds();
    if (writing_seeds()) {
        // The directory has to exist before the streams open, since an ofstream creates files but
        // not directories.
        std::filesystem::create_directories(seed_path("").parent_path());
        for (const auto& [name, seed] : seeds) {
            std::ofstream out(seed_path(name), std::ios::binary);
            out.write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
        }
    }
    // Runs after writing too, and so confirms what was just written. It goes by the names made
    // here: a stored file that no seed names is not looked at.
    for (const auto& [name, seed] : seeds)
        EXPECT_EQ(read_file(seed_path(name)), seed) << name;
}

} // namespace
