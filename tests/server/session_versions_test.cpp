// The bytes of versions over socket-free sessions: chunks uploaded by the
// lock holder build the version that the readers then download, with every
// check a chunk or a download must pass and what the members are told; an
// empty chunk cuts an open version back, and a switch loses a chunk's answer.
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/protocol/messages/vellumcrest_messages_versions.h"
#include "object_requests_fixture.h"
#include "server/store/office_version_chunks.h"

#include <cstring>
#include <functional>
#include <string>

namespace session_versions_test {

namespace {

using vc::test::alice_manages_with;
using vc::test::IsOk;
using vc::test::kAlicePassphrase;
using vc::test::kBobPassphrase;
using vc::test::kDavePassphrase;
namespace permission = vc::share_permission;
using Self = vc::test::ObjectRequestsTest;
using bytes = std::vector<std::uint8_t>;

// The refusal texts the cases look for spell these sizes out in digits, 4194304 for 4 MiB and
// 3145728 for 3 MiB, so the limits here and those texts must change together.
constexpr std::uint32_t kMiB = 1024 * 1024;

// Test bytes that give away their position: byte i is seed + 7i + i/256, cut to eight bits.
// Without the i >> 8 term the sequence would repeat every 256 bytes, and a piece read 256 bytes
// too far would still compare equal. With it and seed 1, byte 0 is 1 but byte 256 is 2.
bytes pattern(std::size_t size, std::uint8_t seed = 1)
{
    bytes out(size);
    for (std::size_t i = 0; i < size; ++i)
        out[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 8));
    return out;
}

// The half-open range [from, to), so slice(content, 10, 30) is 20 bytes. The bounds are not
// checked: from <= to <= all.size() must hold.
bytes slice(const bytes& all, std::size_t from, std::size_t to)
{
    return bytes(all.begin() + static_cast<std::ptrdiff_t>(from),
                 all.begin() + static_cast<std::ptrdiff_t>(to));
}

// The lock and the new version go into one change, the lock first, because creating a version
// belongs to the lock holder. The 0, where open_delta_version passes 1, stands for no parent,
// which makes this a full version. The id given out is dropped; the tests count on it being 1.
void lock_and_open_version(Self& t, vellumcrest_object& o, vellumcrest_user& u)
{
    o.action_lock(t.keys_.crypto, u);
    vc::test::front::VersionMetadata metadata("draft");
    std::uint32_t version_id = 0;
    EXPECT_TRUE(IsOk(o.action_create_version(t.keys_.crypto, u, 1, 0, &metadata, version_id)));
}

// Takes no lock itself, so the member must still hold it from an earlier change. The callers first
// complete version 1 without an unlock; the new version then has the id 2 and version 1 as its
// parent.
void open_delta_version(Self& t, vellumcrest_object& o, vellumcrest_user& u)
{
    vc::test::front::VersionMetadata metadata("next draft");
    std::uint32_t version_id = 0;
    EXPECT_TRUE(IsOk(o.action_create_version(t.keys_.crypto, u, 1, 1, &metadata, version_id)));
}

// Used both as an action of its own and as the tail of chunk(). A token the copy already carries
// is kept; only a zero one is filled in before the unlock.
void give_lock_back(Self& t, vellumcrest_object& o, vellumcrest_user& u)
{
    if (o.get_lock_token() == 0)
        o.set_lock_token(1); // as the client that took the lock holds it
    o.action_unlock(t.keys_.crypto, u, false);
}

// One chunk of `size` bytes as the uploader's client records it; the last
// one carries the metadata and HMAC; with unlock the lock goes back after it.
Self::action chunk(std::uint32_t version_id, std::uint32_t size, bool last, bool unlock = false)
{
    // Captures by value, since the action runs later, when change_by applies it, and may sit in a
    // table of cases until then.
    return [=](Self& t, vellumcrest_object& o, vellumcrest_user& u) {
        const ClearBuffer metadata = last ? ClearBuffer("metadata block") : ClearBuffer();
        const ClearBuffer hmac = last ? ClearBuffer("hmac of the bytes") : ClearBuffer();
        // The size is only what the change claims. The bytes themselves are handed to upload()
        // separately, so a case can claim 20 bytes and send 10.
        o.action_upload_version_chunk(t.keys_.crypto, u, version_id, metadata, hmac,
                                      static_cast<std::int32_t>(size), last, 46000.5);
        // The unlock joins the same change, behind the upload, so that both reach the server in
        // one request. It is accepted only together with the last chunk.
        if (unlock)
            give_lock_back(t, o, u);
    };
}

// The open version cut back to `kept` bytes, as an uploader does whose
// answer was lost and who no longer has what it sent.
Self::action cut_back(std::uint32_t version_id, std::int64_t kept)
{
    // `kept` is the size that remains, not the number of bytes dropped: cut_back(1, 12) on 30
    // stored bytes leaves 12. The request that carries it must have empty content.
    return [=](Self& t, vellumcrest_object& o, vellumcrest_user& u) {
        EXPECT_TRUE(IsOk(o.action_cut_back_version_upload(t.keys_.crypto, u, version_id, kept)));
    };
}

// The action, then a change to the version the client should not make.
Self::action then(Self::action first, std::function<void(vellumcrest_object_version&)> spoil)
{
    // The spoiling comes after the action has recorded its work, so the server receives a regular
    // change in which just one field disagrees with the rest. It touches the newest version, so
    // the object must have at least one.
    return [=](Self& t, vellumcrest_object& o, vellumcrest_user& u) {
        first(t, o, u);
        spoil(*o.versions().back());
    };
}

// One range to download. The offset counts from the version's own first byte, also for a delta:
// version 2 below starts at 8 in the whole document, yet its first byte is asked for as offset 0.
struct piece
{
    std::uint32_t version_id;
    std::uint64_t offset;
    std::uint32_t length;
};

// Three members with a session each on one shared store. What one of them changes queues notices
// for the others, so a test drains these after its setup and before the step whose notices it
// checks. The sessions are member initializers, which works because the base fixture is fully
// constructed before them.
class OfficeVersions : public vc::test::ObjectRequestsTest
{
protected:
    connection alice = joined("alice", kAlicePassphrase);
    connection bob = joined("bob", kBobPassphrase);
    connection dave = joined("dave", kDavePassphrase);

    // Any name other than alice and bob means dave.
    connection& of(const std::string& who) { return who == "alice" ? alice : who == "bob" ? bob : dave; }

    // A document of alice's on which bob holds the lock and an empty first
    // version.
    std::uint64_t open_document(std::int32_t bob_bits = permission::kAuthor, std::int32_t dave_bits = -1)
    {
        // Bob's change does not give the lock back, so he can upload chunks to version 1 right
        // away. With the default dave_bits, dave is refused when he tries to download.
        const std::uint64_t id = stored_document(alice, alice_manages_with(bob_bits, dave_bits));
        auto response = modify_one(bob, change_by("bob", id, lock_and_open_version));
        EXPECT_TRUE(response && response->success) << (response ? response->error_text : "");
        // The notices of the setup would otherwise be taken for those of the step under test.
        drain();
        return id;
    }

    // The empty body relies on has_notice taking the notice it finds off the queue. The loop ends
    // after a round in which all three members had none.
    void drain()
    {
        while (has_notice(alice) || has_notice(bob) || has_notice(dave)) {
        }
    }

    // Takes the change over, so a test that wants to send it twice must clone it first. The
    // content's size is not compared with the size in the change here; finding a mismatch is left
    // to the server.
    std::unique_ptr<msg_sr_upload_object_version_chunk>
    upload(connection& c, std::unique_ptr<vellumcrest_object> change, const bytes& content)
    {
        msg_cr_upload_object_version_chunk request;
        request.change = std::move(change);
        request.chunk.Set(static_cast<std::uint32_t>(content.size()), content.data());
        return ask_fresh<msg_sr_upload_object_version_chunk>(c, request);
    }
    // The member's chunk, built on their copy of the stored object.
    std::unique_ptr<msg_sr_upload_object_version_chunk>
    upload_as(const std::string& who, std::uint64_t id, const Self::action& act, const bytes& content)
    {
        // The change is built anew for each call, on the object as stored at that moment. One
        // built before another change was stored is refused as "object changed meanwhile".
        return upload(of(who), change_by(who, id, act), content);
    }

    // The bytes come back in the order of the pieces, not of the versions or offsets, so the
    // expected bytes must be put together in that same order.
    std::unique_ptr<msg_sr_download_object_version_chunks> download(connection& c, std::uint64_t id,
                                                                    const std::vector<piece>& pieces)
    {
        msg_cr_download_object_version_chunks request;
        request.object_id = id;
        for (const piece& p : pieces)
            request.add_piece(p.version_id, p.offset, p.length);
        return ask_fresh<msg_sr_download_object_version_chunks>(c, request);
    }

    // Reads the store directly, past the sessions and their permission checks. A failed lookup is
    // noted but does not stop the test, and the callers dereference the result at once, so the id
    // must be that of a stored object.
    std::unique_ptr<vellumcrest_object> stored_object(std::uint64_t id)
    {
        std::unique_ptr<vellumcrest_object> object;
        EXPECT_TRUE(IsOk(store_->find_object(id, object)));
        return object;
    }
    // The size of the bytes kept for a version, which is separate from the size its record gives
    // in get_datastream_size(). The tests compare both, since a chunk must move them together. A
    // version whose bytes were removed counts as 0.
    std::uint64_t held(std::uint64_t id, std::uint32_t version_id)
    {
        std::uint64_t size = 0;
        EXPECT_TRUE(IsOk(store_->version_chunks().held_size(id, version_id, size)));
        return size;
    }
};

// The pieces lie in one buffer without separators; only the requested lengths tell where one ends.
bytes received(const msg_sr_download_object_version_chunks& answer)
{
    return bytes(answer.pieces.GetData(), answer.pieces.GetData() + answer.pieces.GetSize());
}

TEST_F(OfficeVersions, ChunksBuildTheVersionTheReadersHearOfAndDownload)
{
    const std::uint64_t id = open_document(permission::kAuthor, permission::kReader);
    const bytes content = pattern(35);
    struct step
    {
        std::uint32_t from, to;
        bool last;
    };
    // Chunks of 10, 20 and 5 bytes, each starting where the one before ended. The last completes
    // the version.
    const step steps[] = {{0, 10, false}, {10, 30, false}, {30, 35, true}};
    std::unique_ptr<vellumcrest_object> daves_copy;
    for (const step& s : steps) {
        SCOPED_TRACE(s.to);
        // Taken before the upload, so that the notice has to bring this copy from the old state to
        // the new one. The copy of the last round outlives the loop for the signature check.
        daves_copy = client_copy("dave", id);
        // The last flag is passed twice: the chunk that completes the version also gives the lock
        // back.
        auto response =
            upload_as("bob", id, chunk(1, s.to - s.from, s.last, s.last), slice(content, s.from, s.to));
        ASSERT_TRUE(response && response->success) << (response ? response->error_text : "");
        EXPECT_EQ(response->object_timestamp, store_->newest_timestamp());
        EXPECT_NE(response->audit_time.value, 0);

        const auto stored = stored_object(id);
        const vellumcrest_object_version& version = *stored->versions().back();
        EXPECT_EQ(version.get_datastream_size(), s.to);
        EXPECT_EQ(version.is_complete(), s.last);
        EXPECT_EQ(held(id, 1), s.to);
        EXPECT_EQ(stored->audits().back()->get_time(), response->audit_time.value);

        for (connection* member : {&alice, &dave}) {
            auto heard = notice_as<msg_sn_modify_objects>(*member);
            ASSERT_NE(heard, nullptr);
            EXPECT_EQ(heard->user_name, "bob");
            ASSERT_EQ(heard->objects.size(), 1u);
            EXPECT_EQ(heard->objects[0]->get_timestamp(), response->object_timestamp);
            EXPECT_EQ(heard->objects[0]->versions().back()->get_datastream_size(), s.to);
            if (member == &dave) {
                // A reader's client merges the change as any other.
                bool removed = false;
                const vc::office::store_user_source users(*store_);
                EXPECT_TRUE(IsOk(daves_copy->merge_change(keys_.crypto, users, dave_.get(),
                                                          *heard->objects[0], false, removed)));
            }
        }
        // The uploader learns the outcome from the answer alone and gets no notice of their own
        // change.
        EXPECT_FALSE(has_notice(bob));

        // Two adjoining pieces must join without a gap or an overlap: 4 + 6 bytes in the first
        // round, 4 + 31 in the last. In the first two rounds the version is still open, so a
        // reader can fetch bytes before it is complete.
        auto answer = download(dave, id, {{1, 0, 4}, {1, 4, s.to - 4}});
        ASSERT_TRUE(answer && answer->success) << (answer ? answer->error_text : "");
        EXPECT_EQ(received(*answer), slice(content, 0, s.to));
    }
    std::string holder;
    std::int64_t time = 0;
    std::uint64_t token = 0;
    EXPECT_FALSE(stored_object(id)->get_lock_state(holder, time, token))
        << "the last chunk gave the lock back";
    // Dave's copy got the last chunk's data only through the notice, so this shows that the
    // signature survives both the notice and the merge.
    std::int32_t key_index = 0;
    EXPECT_TRUE(IsOk(
        daves_copy->versions().back()->verify_datastream_signature(keys_.crypto, *bob_, nullptr, key_index)));
}

TEST_F(OfficeVersions, ADeltaVersionCompletesOverItsParent)
{
    const std::uint64_t id = open_document();
    // Completes version 1 but keeps the lock, which bob needs to open the delta.
    ASSERT_TRUE(upload_as("bob", id, chunk(1, 8, true), pattern(8))->success);
    ASSERT_TRUE(modify_one(bob, change_by("bob", id, open_delta_version))->success);
    auto response = upload_as("bob", id, chunk(2, 6, true, true), pattern(6, 9));
    ASSERT_TRUE(response && response->success) << (response ? response->error_text : "");
    const auto stored = stored_object(id);
    ASSERT_EQ(stored->versions().size(), 2u);
    EXPECT_TRUE(stored->versions().back()->is_complete());
    // The delta starts where its parent's 8 bytes end.
    EXPECT_EQ(stored->versions().back()->get_datastream_offset(), 8);
    // Asks for the newer version first, so the answer must be its 6 bytes followed by the parent's
    // 8, 14 in all.
    auto answer = download(alice, id, {{2, 0, 6}, {1, 0, 8}});
    ASSERT_TRUE(answer && answer->success) << answer->error_text;
    bytes expected = pattern(6, 9);
    const bytes first = pattern(8);
    expected.insert(expected.end(), first.begin(), first.end());
    EXPECT_EQ(received(*answer), expected);
}

TEST_F(OfficeVersions, RolledBackAndDeletedVersionsLeaveNoBytesBehind)
{
    const std::uint64_t id = open_document(permission::kManager);
    ASSERT_TRUE(upload_as("bob", id, chunk(1, 8, true), pattern(8))->success);
    ASSERT_TRUE(modify_one(bob, change_by("bob", id, open_delta_version))->success);
    // Left open on purpose: the rollback has to remove the bytes of an unfinished version too.
    ASSERT_TRUE(upload_as("bob", id, chunk(2, 6, false), pattern(6))->success);
    ASSERT_EQ(held(id, 2), 6u);

    auto rolled_back =
        modify_one(bob, change_by("bob", id, [](Self& t, vellumcrest_object& o, vellumcrest_user& u) {
                       o.action_rollback_version(t.keys_.crypto, u, 2);
                   }));
    ASSERT_TRUE(rolled_back && rolled_back->success) << rolled_back->error_text;
    EXPECT_EQ(held(id, 2), 0u);
    // The rollback takes only the bytes of the version it removes; the parent's must stay.
    EXPECT_EQ(held(id, 1), 8u);

    msg_cr_delete_objects remove;
    remove.object_ids = {id};
    auto removed = ask_fresh<msg_sr_delete_objects>(alice, remove);
    ASSERT_TRUE(removed && removed->success) << removed->error_text;
    EXPECT_EQ(held(id, 1), 0u);
}

// One row of the refusal table: who sends which change with how many bytes, and a part of the
// error text that the server must answer with.
struct UploadRefusal
{
    const char* label;
    std::int32_t bob_bits;
    // Steps after the document (alice's, bob and dave as members by the
    // bits) is stored; null: bob locks it and opens version 1.
    std::function<void(OfficeVersions&, std::uint64_t)> setup;
    const char* who;
    Self::action act;
    // Independent of the size the action records, so that the two can disagree.
    std::size_t size; // bytes sent
    const char* refusal;
};

// Runs a refusal row and offers the helpers for its setup. They are public because the setups are
// lambdas outside this class, which get an OfficeVersions& and cast it down to reach them.
class OfficeVersionRefusals : public OfficeVersions
{
public:
    void run(const UploadRefusal& c)
    {
        SCOPED_TRACE(c.label);
        std::uint64_t id = 0;
        if (c.setup) {
            id = stored_document(alice, alice_manages_with(c.bob_bits));
            c.setup(*this, id);
        } else {
            id = open_document(c.bob_bits);
        }
        drain();
        // The state to compare with after the refusal. It is that of the newest version, which
        // need not be the one the chunk names: in the row about an older version the chunk is for
        // version 1 while version 2 is watched.
        const auto before = stored_object(id);
        const std::uint64_t newest = store_->newest_timestamp();
        const std::uint32_t version_id = before->versions().back()->get_version_id();
        const std::uint64_t held_before = held(id, version_id);

        auto response = upload_as(c.who, id, c.act, pattern(c.size));
        ASSERT_NE(response, nullptr);
        EXPECT_FALSE(response->success);
        EXPECT_NE(response->error_text.find(c.refusal), std::string::npos) << response->error_text;
        // A refused chunk must leave no trace: no new timestamp, no more bytes held, the same
        // recorded size and no notice to anyone.
        EXPECT_EQ(store_->newest_timestamp(), newest);
        EXPECT_EQ(held(id, version_id), held_before);
        EXPECT_EQ(stored_object(id)->versions().back()->get_datastream_size(),
                  before->versions().back()->get_datastream_size());
        EXPECT_FALSE(has_notice(alice) || has_notice(bob) || has_notice(dave));
    }

    // An ASSERT here leaves only this helper, so after a failed step the setup and the case still
    // go on.
    void modify_as(const std::string& who, std::uint64_t id, const Self::action& act)
    {
        auto response = modify_one(of(who), change_by(who, id, act));
        ASSERT_TRUE(response && response->success) << (response ? response->error_text : "");
    }
    void upload_ok(const std::string& who, std::uint64_t id, const Self::action& act, std::size_t size)
    {
        auto response = upload_as(who, id, act, pattern(size));
        ASSERT_TRUE(response && response->success) << (response ? response->error_text : "");
    }
};

TEST_F(OfficeVersionRefusals, AChunkPassesEveryCheckOrChangesNothing)
{
    const Self::action rename_it = [](Self& t, vellumcrest_object& o, vellumcrest_user& u) {
        vc::test::front::Header header("header");
        vc::test::front::Metadata metadata("metadata");
        EXPECT_TRUE(IsOk(o.action_modify_metadata(t.keys_.crypto, u, &header, &metadata,
                                                  Self::unique_id(t.keys_.crypto, ""))));
    };
    // The chunk has to come first. With the rename in front, the change would be refused for not
    // starting with its Upload Version, and the check for a second action would not be reached.
    const Self::action chunk_then_rename = [=](Self& t, vellumcrest_object& o, vellumcrest_user& u) {
        chunk(1, 10, false)(t, o, u);
        rename_it(t, o, u);
    };
    // Bob's bits in this row let him lock but not create a version, so alice has to open it. He
    // then takes the lock himself, so that the refusal is about his missing bits and not about the
    // lock.
    const auto opened_by_alice = [](OfficeVersions& t, std::uint64_t id) {
        auto& self = static_cast<OfficeVersionRefusals&>(t);
        // The first version stays open when its creator gives the lock back.
        self.modify_as("alice", id, lock_and_open_version);
        self.modify_as("alice", id, give_lock_back);
        self.modify_as("bob", id, [](Self& s, vellumcrest_object& o, vellumcrest_user& u) {
            o.action_lock(s.keys_.crypto, u);
        });
    };
    // Bob keeps the lock after the last chunk, so the next one is refused because the version is
    // complete and not for want of the lock.
    const auto completed = [](OfficeVersions& t, std::uint64_t id) {
        auto& self = static_cast<OfficeVersionRefusals&>(t);
        self.modify_as("bob", id, lock_and_open_version);
        self.upload_ok("bob", id, chunk(1, 10, true), 10);
    };
    const auto completed_and_next_open = [=](OfficeVersions& t, std::uint64_t id) {
        completed(t, id);
        static_cast<OfficeVersionRefusals&>(t).modify_as("bob", id, open_delta_version);
    };
    // Each row is meant to fail at one check and pass those before it. The oversized chunk, for
    // example, both claims and sends 4194305 bytes, so it is refused for its size and not for a
    // wrong count.
    const UploadRefusal cases[] = {
        {"a chunk by a member without the lock", permission::kAuthor, nullptr, "alice", chunk(1, 10, false),
         10, "needs the lock of alice"},
        {"a chunk without the create-version bits", permission::kReader | permission::kLock, opened_by_alice,
         "bob", chunk(1, 10, false), 10, "not permitted to bob"},
        {"a chunk of a complete version", permission::kAuthor, completed, "bob", chunk(1, 10, false), 10,
         "is complete"},
        {"a chunk of an older version", permission::kAuthor, completed_and_next_open, "bob",
         chunk(1, 10, false), 10, "is not the newest version"},
        {"a change counting more bytes than sent", permission::kAuthor, nullptr, "bob", chunk(1, 20, false),
         10, "the change counts 20 bytes"},
        {"a change counting fewer bytes than sent", permission::kAuthor, nullptr, "bob", chunk(1, 5, false),
         10, "the change counts 5 bytes"},
        {"an empty chunk that does not complete", permission::kAuthor, nullptr, "bob", chunk(1, 0, false), 0,
         "an empty chunk"},
        {"a chunk over 4 MiB", permission::kAuthor, nullptr, "bob", chunk(1, 4 * kMiB + 1, false),
         4 * kMiB + 1, "over the 4194304 allowed"},
        {"an unlock before the last chunk", permission::kAuthor, nullptr, "bob", chunk(1, 10, false, true),
         10, "an Unlock before the version's last chunk"},
        {"another change riding on a chunk", permission::kManager, nullptr, "bob", chunk_then_rename, 10,
         "a chunk's change with a"},
        {"a change that uploads nothing", permission::kManager, nullptr, "bob", rename_it, 10,
         "does not start with its Upload Version"},
        {"a last chunk without its HMAC", permission::kAuthor, nullptr, "bob",
         then(chunk(1, 10, true),
              [](vellumcrest_object_version& v) { v.set_datastream_check_b(ClearBuffer()); }),
         10, "lacks the metadata or the HMAC"},
        {"a last chunk whose HMAC is not the signed one", permission::kAuthor, nullptr, "bob",
         then(chunk(1, 10, true),
              [](vellumcrest_object_version& v) { v.set_datastream_check_b(ClearBuffer("another hmac")); }),
         10, "datastream signature"},
        {"a chunk that moves the version", permission::kAuthor, nullptr, "bob",
         then(chunk(1, 10, false), [](vellumcrest_object_version& v) { v.set_datastream_offset(100); }), 10,
         "moves the version"},
        {"a chunk that makes a delta a full version", permission::kAuthor, completed_and_next_open, "bob",
         then(chunk(2, 10, false), [](vellumcrest_object_version& v) { v.set_parent_version_id(0); }), 10,
         "changes its parent"},
    };
    for (const UploadRefusal& c : cases)
        run(c);
}

TEST_F(OfficeVersions, AChunkContinuesTheStoredBytesExactlyOnce)
{
    const std::uint64_t id = open_document();
    const bytes content = pattern(30);
    auto first = change_by("bob", id, chunk(1, 10, false));
    // Cloned before the first upload, which takes the original away. The replay therefore still
    // describes the object as it was before the chunk was stored.
    auto replay = first->clone();
    replay->set_object_id(first->get_object_id());
    ASSERT_TRUE(upload(bob, std::move(first), slice(content, 0, 10))->success);

    auto again = upload(bob, std::move(replay), slice(content, 0, 10));
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->success);
    EXPECT_NE(again->error_text.find("object changed meanwhile"), std::string::npos) << again->error_text;

    // Bytes a crash left beyond the recorded size are replaced by the next chunk.
    const bytes junk = pattern(7, 99);
    // The version now holds 17 bytes while its record says 10. The next chunk continues at 10, so
    // its 20 bytes must end at 30; appended behind the junk they would end at 37.
    ASSERT_TRUE(IsOk(store_->version_chunks().append(id, 1, 10, junk.data(), junk.size())));
    ASSERT_TRUE(upload_as("bob", id, chunk(1, 20, true, true), slice(content, 10, 30))->success);
    EXPECT_EQ(held(id, 1), 30u);
    auto answer = download(alice, id, {{1, 0, 30}});
    ASSERT_TRUE(answer && answer->success);
    EXPECT_EQ(received(*answer), content);
}

TEST_F(OfficeVersions, AnEmptyChunkCutsAnOpenVersionBackAndTheReadersDropWhatLayBeyond)
{
    const std::uint64_t id = open_document(permission::kAuthor, permission::kReader);
    const bytes lost = pattern(30);
    ASSERT_TRUE(upload_as("bob", id, chunk(1, 30, false), lost)->success);
    drain();
    // Dave fetched all 30 bytes.
    auto daves_copy = client_copy("dave", id);
    // The merge has to lower this mark to 12. If it stayed at 30, dave's client would count bytes
    // 12 to 30 as fetched and keep the lost ones in place of those uploaded next.
    daves_copy->versions().back()->set_synchronized_datastream_size(30);

    auto response = upload_as("bob", id, cut_back(1, 12), {});
    ASSERT_TRUE(response && response->success) << (response ? response->error_text : "");
    EXPECT_EQ(stored_object(id)->versions().back()->get_datastream_size(), 12);
    EXPECT_EQ(held(id, 1), 12u);
    auto heard = notice_as<msg_sn_modify_objects>(dave);
    ASSERT_TRUE(heard && heard->objects.size() == 1);
    bool removed = false;
    const vc::office::store_user_source users(*store_);
    ASSERT_TRUE(
        IsOk(daves_copy->merge_change(keys_.crypto, users, dave_.get(), *heard->objects[0], false, removed)));
    EXPECT_EQ(daves_copy->versions().back()->get_synchronized_datastream_size(), 12);
    drain();

    // The upload goes on from the cut, with other bytes than the lost ones.
    const bytes rest = pattern(20, 9);
    ASSERT_TRUE(upload_as("bob", id, chunk(1, 20, true, true), rest)->success);
    // The 12 bytes kept and the 20 new ones.
    auto answer = download(alice, id, {{1, 0, 32}});
    ASSERT_TRUE(answer && answer->success);
    bytes expected = slice(lost, 0, 12);
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(received(*answer), expected);
}

TEST_F(OfficeVersions, AChunkWhoseAnswerIsLostIsStoredAndTheOthersHearOfIt)
{
    const std::uint64_t id = open_document();
    settings_.fault = vc::office::office_fault::lost_upload_answer;
    // A second session of bob's, joined once the fault is set. The request is sent by hand because
    // ask_fresh is for requests that get an answer.
    connection faulty = joined("bob", kBobPassphrase);
    drain();
    msg_cr_upload_object_version_chunk request;
    request.change = change_by("bob", id, chunk(1, 10, false));
    const bytes content = pattern(10);
    request.chunk.Set(10, content.data());
    request.request_id = faulty.client->next_request_id();
    ASSERT_TRUE(faulty.client->send(request));
    EXPECT_EQ(faulty.client->receive(), nullptr) << "no answer";
    EXPECT_TRUE(faulty.session->closing());
    // Silence does not mean failure: the bytes and the record have both moved on to 10, and the
    // others are told as usual.
    EXPECT_EQ(held(id, 1), 10u);
    EXPECT_EQ(stored_object(id)->versions().back()->get_datastream_size(), 10);
    auto heard = notice_as<msg_sn_modify_objects>(alice);
    ASSERT_TRUE(heard && heard->objects.size() == 1);
    EXPECT_EQ(heard->objects[0]->versions().back()->get_datastream_size(), 10);
}

TEST_F(OfficeVersions, BytesThatCannotBeWrittenAreNeverRecorded)
{
    const std::uint64_t id = open_document();
    ASSERT_TRUE(upload_as("bob", id, chunk(1, 10, false), pattern(10))->success);
    drain();
    // The version's bytes are lost behind the record's back.
    ASSERT_TRUE(IsOk(store_->version_chunks().remove_object(id)));
    const std::uint64_t newest = store_->newest_timestamp();
    auto response = upload_as("bob", id, chunk(1, 5, false), pattern(5));
    ASSERT_NE(response, nullptr);
    EXPECT_FALSE(response->success);
    EXPECT_NE(response->error_text.find("holds 0 bytes, not the 10 the chunk continues"), std::string::npos)
        << response->error_text;
    EXPECT_EQ(store_->newest_timestamp(), newest);
    EXPECT_EQ(stored_object(id)->versions().back()->get_datastream_size(), 10);
    EXPECT_FALSE(has_notice(alice));

    // The range fits the recorded size, so it is not refused as lying beyond the stored bytes; the
    // missing bytes show only when they are read.
    auto answer = download(alice, id, {{1, 0, 10}});
    ASSERT_NE(answer, nullptr);
    EXPECT_FALSE(answer->success);
    EXPECT_NE(answer->error_text.find("does not hold bytes 0 to 10"), std::string::npos)
        << answer->error_text;
}

TEST_F(OfficeVersions, AChunkForAnUnknownObjectIsRefused)
{
    const std::uint64_t id = open_document();
    auto change = change_by("bob", id, chunk(1, 5, false));
    // The change is built on the real object and then given an id that no object has, as this test
    // stores just one document.
    change->set_object_id(id + 1000);
    auto response = upload(bob, std::move(change), pattern(5));
    ASSERT_NE(response, nullptr);
    EXPECT_FALSE(response->success);
    EXPECT_NE(response->error_text.find("no object"), std::string::npos) << response->error_text;
}

// The three lists are kept apart, not as pieces, so that a row can give them unequal lengths.
struct DownloadCase
{
    const char* label;
    const char* who;
    std::uint64_t object_offset; // added to the document's id
    std::vector<std::uint32_t> version_ids;
    std::vector<std::uint64_t> offsets;
    std::vector<std::uint32_t> lengths;
    const char* refusal; // null: answered
};

TEST_F(OfficeVersions, ADownloadNeedsTheReadBitAndStoredBytesWithinFourMiB)
{
    const std::uint64_t id = open_document();
    const bytes content = pattern(3 * kMiB);
    // 3 MiB fits into one chunk. To reach the 4 MiB limit of a download, the rows ask for the same
    // version twice: 3 MiB + 1 MiB is still answered, one byte more is refused.
    ASSERT_TRUE(upload_as("bob", id, chunk(1, 3 * kMiB, false), content)->success);
    // The wrapping offset is 2^64 - 1: with the length 2 added, a 64-bit sum comes to 1 and would
    // seem to lie within the version. The row just beyond the end asks for 6 bytes where 5 are
    // left.
    const DownloadCase cases[] = {
        {"exactly 4 MiB in all, one version twice", "alice", 0, {1, 1}, {0, 0}, {3 * kMiB, kMiB}, nullptr},
        {"the stored bytes of an open version", "bob", 0, {1}, {3 * kMiB - 5}, {5}, nullptr},
        {"a member without the read bit", "dave", 0, {1}, {0}, {10}, "not readable by dave"},
        {"lists of unequal length", "bob", 0, {1}, {0, 0}, {1}, "1 version ids, 2 offsets and 1 lengths"},
        {"no pieces", "bob", 0, {}, {}, {}, "no pieces"},
        {"an unknown version", "bob", 0, {7}, {0}, {1}, "no such version"},
        {"bytes beyond the stored ones", "bob", 0, {1}, {3 * kMiB - 5}, {6}, "lie beyond the 3145728 stored"},
        {"an offset that wraps", "bob", 0, {1}, {~std::uint64_t{0}}, {2}, "lie beyond"},
        {"more than 4 MiB in all", "bob", 0, {1, 1}, {0, 0}, {3 * kMiB, kMiB + 1}, "more than 4194304 bytes"},
        {"an unknown object", "bob", 1000, {1}, {0}, {1}, "no object"},
    };
    for (const DownloadCase& c : cases) {
        SCOPED_TRACE(c.label);
        msg_cr_download_object_version_chunks request;
        request.object_id = id + c.object_offset;
        request.version_ids = c.version_ids;
        request.offsets = c.offsets;
        request.lengths = c.lengths;
        auto answer = ask_fresh<msg_sr_download_object_version_chunks>(of(c.who), request);
        ASSERT_NE(answer, nullptr);
        if (c.refusal != nullptr) {
            EXPECT_FALSE(answer->success);
            EXPECT_NE(answer->error_text.find(c.refusal), std::string::npos) << answer->error_text;
            // A refusal must carry no bytes at all, not even those of pieces that would have been
            // in order.
            EXPECT_EQ(answer->pieces.GetSize(), 0u);
            continue;
        }
        ASSERT_TRUE(answer->success) << answer->error_text;
        bytes expected;
        for (std::size_t i = 0; i < c.version_ids.size(); ++i) {
            const bytes part = slice(content, c.offsets[i], c.offsets[i] + c.lengths[i]);
            expected.insert(expected.end(), part.begin(), part.end());
        }
        EXPECT_EQ(received(*answer), expected);
    }
}

} // namespace

} // namespace session_versions_test
