// The fuzz seeds of the stored object: one typical object for the
// serialization target (fuzz/corpus/serialization/object) and the objects
// the object target starts from (fuzz/corpus/object), there both as whole
// envelopes and as fields alone. Each must read as an
// object, write back to the same bytes and pass check_well_formed, so that
// the target reaches its queries.
//
// With VC_WRITE_OBJECT_SEEDS=1 the seeds are made again (with new keys).
#include "engine/objects/records/vellumcrest_global_values.h"
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "object_test_support.h"
#include "stored_object_test_support.h"
#include "support/key_session.h"
#include "support/status_assertions.h"
#include "support/test_paths.h"
#include "support/test_users.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace stored_object_seeds_test {

using vc::test::Bytes;
using vc::test::IsOk;
using action = vellumcrest_audit_action;

namespace {

// The place of a seed in the table matters: write_seeds pairs seeds and objects by index, and the
// test takes index 2 for the delta chain.
struct Seed
{
    const char* folder;
    const char* name;
    // A whole envelope, or a 0 byte and the object part, which the targets
    // wrap in an envelope with a correct checksum so that mutations of the
    // fields reach the object's reader.
    bool whole_envelope = true;
};

// clang-format off
const Seed kSeeds[] = {
    {"serialization", "object"},
    {"object", "shared_with_versions"},
    {"object", "delta_chain_downloading"},
    {"object", "locked_and_rolled_back"},
    {"object", "change_of_an_upload"},
    {"object", "new_object"},
    {"object", "shared_with_versions_fields", false},
    {"object", "delta_chain_downloading_fields", false},
    {"object", "locked_and_rolled_back_fields", false},
    {"object", "change_of_an_upload_fields", false},
};
// clang-format on

std::filesystem::path seed_path(const Seed& seed)
{
    return vc::test::source_dir() / "fuzz" / "corpus" / seed.folder / seed.name;
}

// Only the exact value 1 turns writing on. Unset, empty or any other value leaves the stored seeds
// as they are.
bool writing_seeds()
{
    const char* value = std::getenv("VC_WRITE_OBJECT_SEEDS");
    return value != nullptr && std::string(value) == "1";
}

// A file that is missing or cannot be opened gives an empty result and no error, so the caller has
// to check for it.
Bytes read_seed(const Seed& seed)
{
    std::ifstream in(seed_path(seed), std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Used for writing and again for the comparison in the test, so both sides have the same form. The
// leading 0 byte has its lowest bit clear, which is how a seed of fields alone is told from a
// whole envelope.
Bytes seed_bytes(const Seed& seed, vellumcrest_object& object)
{
    if (seed.whole_envelope)
        return vc::test::serialize_to_bytes(object);
    return vc::test::concat({{0x00}, vc::test::object_bytes(object)});
}

void write_seed(const Seed& seed, vellumcrest_object& object)
{
    const Bytes bytes = seed_bytes(seed, object);
    // Opening a file for writing does not create its folders, so they are made first.
    std::filesystem::create_directories(seed_path(seed).parent_path());
    std::ofstream out(seed_path(seed), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // This also catches a file that did not open, because writing to a failed stream leaves it
    // failed.
    if (!out)
        throw std::runtime_error(std::string("cannot write seed ") + seed.name);
}

// Makes the seeds the way the object's users would: ann creates and shares
// the object with bob, and both hold the object key.
class SeedMaker
{
public:
    // Must stay ahead of crypto and the users, which are initialized after it and depend on it.
    vc::test::KeySession session;
    vellumcrest_crypto_manager& crypto = session.crypto;
    std::unique_ptr<vellumcrest_user> ann =
        vc::test::make_user_with_keys(crypto, "ann", vc::test::kSeedPassphrase);
    std::unique_ptr<vellumcrest_user> bob =
        vc::test::make_user_with_keys(crypto, "bob", vc::test::kSeedPassphrase);

    // The object of ann's database, shared with bob, with header, metadata
    // and every audit signed by its author.
    std::unique_ptr<vellumcrest_object> shared_object(std::initializer_list<vc::test::AuditSpec> audits)
    {
        auto object = std::make_unique<vellumcrest_object>();
        // Replaces the key of the object made before. add_versions uses whatever key is kept here,
        // so an object needs its versions added before the next shared_object call, or they would
        // be encrypted under another object's key.
        object_key_ = vc::test::give_local_object_key(crypto, *ann, *object, 0);
        object->set_object_type(3);
        // Larger than 32 bits can hold (0x10000002a is 2^32 + 42), so a reader that cut the id to
        // 32 bits would not write the same bytes back.
        object->set_object_id(0x10000002a);
        object->set_timestamp(1700000500);
        object->unique_id().calculate(0, crypto, {"projects", "plan.txt"});
        object->share_list().set_full_share("ann");
        object->share_list().set_share("bob", 0x3);
        object->share_list().set_share_list_timestamp(1);
        // Ann is a recipient as well as the sharer, so she can also reach the object key through
        // this list and not just through her local copy. Each entry is made with the recipient's
        // public key of set 0, the index recorded in it.
        for (vellumcrest_user* reader : {ann.get(), bob.get()}) {
            auto key = std::make_unique<vellumcrest_object_key>();
            key->set_sharer_name("ann");
            key->set_recipient_name(reader->get_username());
            key->set_sharer_key_index(0);
            key->set_recipient_key_index(0);
            if (!crypto.share_symmetric_key(object_key_, reader->get_encryption_public_key(0),
                                            key->get_shared_key()))
                throw std::runtime_error("cannot share the seed's object key");
            object->object_keys().push_back(std::move(key));
        }
        vellumcrest_global_values header;
        header.set_username("plan.txt");
        vellumcrest_user_activity metadata;
        metadata.status_text = "draft";
        object->set_header_metadata(crypto, object_key_, &header, &metadata);
        // The audits are filled in completely before the loop signs them, since a signature must
        // cover the final values.
        vc::test::add_audits(*object, audits);
        // Any author other than bob is signed for with ann's keys, so the specs may name only
        // these two.
        for (const auto& audit : object->audits())
            audit->sign(crypto, audit->get_username() == "bob" ? *bob : *ann);
        return object;
    }

    // Versions with their metadata, datastream keys and IVs.
    void add_versions(vellumcrest_object& object, std::initializer_list<vc::test::VersionSpec> versions)
    {
        vc::test::add_versions(object, versions);
        // Goes over all versions of the object, not just the new ones, so calling this twice for
        // one object would give its earlier versions new keys and IVs.
        for (const auto& version : object.versions()) {
            vellumcrest_user_activity metadata;
            metadata.status_text = "version " + std::to_string(version->get_version_id());
            version->set_metadata(crypto, &metadata, object_key_);
            version->generate_datastream_key(crypto, object_key_);
            ClearBuffer iv;
            crypto.make_iv(iv);
            version->set_datastream_iv(iv);
            // The check values belong to a finished datastream; a version still being uploaded is
            // left without them.
            if (version->is_complete()) {
                version->set_datastream_check_a(ClearBuffer("check a"));
                version->set_datastream_check_b(ClearBuffer("check b"));
            }
        }
    }

private:
    // Key of the object that shared_object made last.
    vellumcrest_object::symmetric_key object_key_;
};

// Each object is finished, versions included, before the next one is begun, because the maker
// keeps just one object key at a time.
void write_seeds()
{
    SeedMaker maker;
    auto shared = maker.shared_object({{action::create, "ann", -1, 1700000000},
                                       {action::create_version, "ann", 1, 1700000010},
                                       {action::upload_version, "ann", 1, 1700000020},
                                       {action::modify_share_list, "ann", -1, 1700000030},
                                       {action::create_version, "bob", 2, 1700000040},
                                       {action::upload_version, "bob", 2, 1700000050}});
    // Version 2 begins at 4096, right where version 1 ends, and both are fully synchronized, so
    // nothing is left to download.
    maker.add_versions(*shared, {{.id = 1, .offset = 0, .size = 4096, .synchronized = 4096},
                                 {.id = 2, .parent = 1, .offset = 4096, .size = 700, .synchronized = 700}});

    auto chain = maker.shared_object({{action::create, "ann", -1, 1700000000}});
    // Two chains: 3 builds on 2 and 2 on 1, while 4 has no parent and starts anew, with 5 on top
    // of it. Each offset is the end of the range before, as in 5000 + 300 = 5300. Versions 2 and 3
    // each lack 200 bytes, so the object has something left to download.
    maker.add_versions(*chain, {{.id = 1, .offset = 0, .size = 5000, .synchronized = 5000},
                                {.id = 2, .parent = 1, .offset = 5000, .size = 300, .synchronized = 100},
                                {.id = 3, .parent = 2, .offset = 5300, .size = 200, .synchronized = 0},
                                {.id = 4, .offset = 5500, .size = 6000, .synchronized = 6000},
                                {.id = 5, .parent = 4, .offset = 11500, .size = 80, .complete = false}});

    // The audits tell of versions 1 to 4 with a rollback between them, while the object below
    // holds just 1 and 4. An audit may thus name a version that is gone, and the object must still
    // pass the check.
    auto locked = maker.shared_object({{action::create, "ann", -1, 1700000000},
                                       {action::lock, "ann", -1, 1700000001},
                                       {action::create_version, "ann", 1, 1700000002},
                                       {action::create_version, "ann", 2, 1700000003},
                                       {action::create_version, "ann", 3, 1700000004},
                                       {action::rollback_version, "ann", 2, 1700000005},
                                       {action::unlock, "ann", -1, 1700000006},
                                       {action::lock, "bob", -1, 1700000007},
                                       {action::released_lock, "bob", -1, 1700000008},
                                       {action::create_version, "bob", 4, 1700000009}});
    locked->set_lock_token(0x5ee5ee5ee5ee5ee5);
    // Version 4 starts at 900, directly after version 1, so the versions that are gone leave no
    // gap. It is empty and not complete, like an upload that has not begun.
    maker.add_versions(*locked, {{.id = 1, .offset = 0, .size = 900, .synchronized = 900},
                                 {.id = 4, .parent = 1, .offset = 900, .size = 0, .complete = false}});

    // A change as the server sends it: only the new audits and the version
    // they concern, no keys of this user's database.
    auto change = maker.shared_object({{action::upload_version, "bob", 7, 1700000100},
                                       {action::modify_version_metadata, "bob", 7, 1700000101},
                                       {action::unlock, "bob", -1, 1700000102}});
    // shared_object has put in ann's wrapped key, so it is taken out again together with its
    // index; the two belong together.
    change->local_object_key().Empty();
    change->set_local_key_index(vellumcrest_object::kNoKeyIndex);
    change->set_next_audit_sequence(20);
    // Works although the local object key was emptied, since the maker still holds the plain key.
    // None of the 1234 bytes are synchronized yet.
    maker.add_versions(*change, {{.id = 7, .parent = 0, .offset = 0, .size = 1234, .synchronized = 0}});

    // Left just as the constructor makes it, so the empty object must read, write back and pass
    // the check too.
    vellumcrest_object new_object;
    // Same order as kSeeds. The first object appears twice, for the two targets, and the last four
    // entries repeat objects that are stored there as fields alone.
    vellumcrest_object* objects[] = {shared.get(), shared.get(), chain.get(), locked.get(), change.get(),
                                     &new_object,  shared.get(), chain.get(), locked.get(), change.get()};
    // Compares only the number of entries. The order has to be kept in step by hand when a seed is
    // added.
    static_assert(std::size(objects) == std::size(kSeeds));
    for (std::size_t i = 0; i < std::size(kSeeds); ++i)
        write_seed(kSeeds[i], *objects[i]);
}

} // namespace

TEST(StoredObjectSeeds, EverySeedReadsWritesBackAndIsWellFormed)
{
    // Writing comes first, so a run that makes new seeds also puts them through all the checks
    // below.
    if (writing_seeds())
        write_seeds();
    for (const Seed& seed : kSeeds) {
        SCOPED_TRACE(seed.name);
        const Bytes stored = read_seed(seed);
        ASSERT_FALSE(stored.empty());
        // The lowest bit of the first byte tells the two forms apart. The assertion before it
        // makes sure that there is a first byte.
        ASSERT_EQ(stored[0] & 1, seed.whole_envelope ? 1 : 0) << "the form the targets take it in";
        // For fields alone, the marker byte is dropped and the rest is wrapped again, so both
        // forms go through the same reader.
        const Bytes envelope =
            seed.whole_envelope ? stored : vc::test::envelope(stored.data() + 1, stored.size() - 1);
        std::unique_ptr<vellumcrest_object> object;
        ASSERT_TRUE(IsOk(vc::test::read_envelope(envelope, object)));
        // The object is written in the seed's own form, marker byte included, and must match the
        // stored bytes exactly.
        EXPECT_EQ(seed_bytes(seed, *object), stored);
        EXPECT_TRUE(IsOk(object->check_well_formed()));
    }
    std::unique_ptr<vellumcrest_object> chain;
    // Index 2 is delta_chain_downloading, stored as a whole envelope, so its bytes can be read
    // without wrapping.
    ASSERT_TRUE(IsOk(vc::test::read_envelope(read_seed(kSeeds[2]), chain)));
    EXPECT_EQ(chain->versions().size(), 5u);
    // Guards the purpose of this seed: if it were made again with everything synchronized, it
    // would still pass the loop above but no longer stand for a download in progress.
    EXPECT_GT(chain->get_unsynchronized_size(), 0);
}

} // namespace stored_object_seeds_test
