// The seeds of the fuzz corpus for the user classes: one object per class in
// fuzz/corpus/serialization (user, user_key_signature, user_activity) and the
// users of fuzz/corpus/user. Each must keep reading as its class and keep
// holding what the fuzz targets start from (key sets, signatures, private
// data, sections).
//
// With VC_WRITE_VECTORS=1 the seeds are made again (with new keys); the users
// are made with the pass phrase kSeedPassphrase, which the user fuzz target
// uses to open their master keys.
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "support/key_session.h"
#include "support/status_assertions.h"
#include "support/test_paths.h"
#include "support/test_users.h"
#include "support/test_vectors.h"
#include "user_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace user_fuzz_seeds_test {

using namespace vc::test;

namespace {

// The folder and name give the path under fuzz/corpus, and the tag is the class the bytes are
// asked to read as.
struct Seed
{
    const char* folder;
    const char* name;
    std::uint32_t tag;
};

// The order matters in two places: write_seeds pairs these entries with its objects by position,
// and the test picks the users at indexes 3 and 5. A new entry put before those shifts both.
const Seed kSeeds[] = {
    {"serialization", "user", vellumcrest_user::kClassTag},
    {"serialization", "user_key_signature", vellumcrest_user_key_signature::kClassTag},
    {"serialization", "user_activity", vellumcrest_user_activity::kClassTag},
    {"user", "keys_signatures_private_data", vellumcrest_user::kClassTag},
    {"user", "signed_by_another_user", vellumcrest_user::kClassTag},
    {"user", "section_officer_without_keys", vellumcrest_user::kClassTag},
    {"user", "new_user", vellumcrest_user::kClassTag},
};

std::filesystem::path seed_path(const Seed& seed)
{
    return source_dir() / "fuzz" / "corpus" / seed.folder / seed.name;
}

// A missing file gives empty bytes rather than an error, and the caller's check for emptiness
// reports it. Binary mode and the stream buffer iterators keep each byte as it is, including those
// that look like white space.
Bytes read_seed(const Seed& seed)
{
    std::ifstream in(seed_path(seed), std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_seed(const Seed& seed, vellumcrest_serialized_object& object)
{
    const Bytes bytes = write_bytes(object);
    // An output stream does not create folders, so they must exist before the file is opened.
    std::filesystem::create_directories(seed_path(seed).parent_path());
    std::ofstream out(seed_path(seed), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state that the write keeps, so one check after
    // the write covers that too.
    if (!out)
        throw std::runtime_error(std::string("cannot write seed ") + seed.name);
}

vellumcrest_user_activity sample_activity()
{
    vellumcrest_user_activity activity;
    activity.username = "alice";
    activity.last_login = 1700000000;
    activity.last_activity = 1700000100;
    activity.last_logout = 1699990000;
    activity.server_text = "office server";
    // The last logout lies 10000 seconds before the last login, which fits a user who is online.
    activity.server_number = 12;
    activity.status_text = "in a meeting";
    activity.online = true;
    return activity;
}

// The objects are all made and checked in memory first, and the files are written in the last
// loop. An exception before that loop leaves the existing seeds as they were.
void write_seeds()
{
    KeySession session;
    auto& crypto = session.crypto;
    auto alice = make_user_with_keys(crypto, "alice", kSeedPassphrase, 2);
    alice->set_full_name("Alice Example");
    alice->set_email("alice@example.org");
    alice->set_section_path({"Sales"});
    auto bob = make_user_with_keys(crypto, "bob", kSeedPassphrase);
    // The signature is needed twice: on Alice's newest key set, where the test counts it beside
    // her own, and as a value for the user_key_signature seed. Alice's signature on Bob's keys
    // matters just for Bob's record, so its return value is dropped.
    const auto bobs_signature = bob->sign_user_key_set(*alice, crypto, true);
    (void)alice->sign_user_key_set(*bob, crypto, false);
    // One activity serves both as Alice's private data and as the user_activity seed.
    auto options = sample_activity();
    alice->set_private_data(crypto, &options);
    alice->set_private_data_number(1);
    alice->set_timestamp(1700000000);
    bob->set_timestamp(1700000500);
    bool changed = false;
    if (!alice->verify_key_set_self_signature_with_caching(crypto, changed))
        throw std::runtime_error("the seed user's self-signature does not verify");

    vellumcrest_user_key_signature key_signature;
    key_signature.username = "alice";
    // With two key sets this is index 1, the newest one.
    key_signature.key_index = alice->get_key_index();
    key_signature.signature = *bobs_signature;

    auto officer = make_user("carol");
    officer->set_security_officer(true);
    officer->set_enabled(false);
    officer->set_section_path({"Sales", "East"});
    officer->set_timestamp(42);
    vellumcrest_user new_user;

    // Alice appears twice because serialization/user and user/keys_signatures_private_data hold
    // the same object. The pointers own nothing; the locals above live until the loop is done.
    vellumcrest_serialized_object* objects[] = {alice.get(), &key_signature, &options, alice.get(),
                                                bob.get(),   officer.get(),  &new_user};
    // This catches a missing or extra object but not two in the wrong order.
    static_assert(std::size(objects) == std::size(kSeeds));
    for (std::size_t i = 0; i < std::size(kSeeds); ++i)
        write_seed(kSeeds[i], *objects[i]);
}

} // namespace

TEST(UserFuzzSeeds, EverySeedReadsAsItsClassAndHoldsWhatTheTargetsStartFrom)
{
    // Writing comes before reading, so freshly made seeds pass through the same checks as stored
    // ones.
    if (writing_vectors())
        write_seeds();
    for (const Seed& seed : kSeeds) {
        SCOPED_TRACE(seed.name);
        const Bytes bytes = read_seed(seed);
        ASSERT_FALSE(bytes.empty());
        ASSERT_EQ(bytes[0] & 1, 1) << "a whole envelope, as the targets take it";
        std::unique_ptr<vellumcrest_serialized_object> object;
        ASSERT_TRUE(IsOk(try_serialize_object_from_array(
            static_cast<std::uint32_t>(bytes.size()), bytes.data(),
            &vellumcrest_engine_serializer::object_builder, seed.tag, object)));
    }

    std::unique_ptr<vellumcrest_user> alice;
    // Index 3 is keys_signatures_private_data, the record of Alice with both key sets.
    ASSERT_TRUE(IsOk(read_as(read_seed(kSeeds[3]), alice)));
    ASSERT_EQ(alice->get_key_set_count(), 2);
    EXPECT_EQ(alice->get_key_set(1).signatures.size(), 2u);
    EXPECT_TRUE(alice->is_valid_key_index(alice->get_private_data_key_index()));
    // The fuzz target opens the master keys from the pass phrase, and more rounds would make that
    // slower.
    EXPECT_EQ(alice->passphrase_key().get_round_count(),
              vellumcrest_crypto_manager::kPassphraseMinimumRounds);
    std::unique_ptr<vellumcrest_user> officer;
    ASSERT_TRUE(IsOk(read_as(read_seed(kSeeds[5]), officer)));
    EXPECT_TRUE(officer->is_subsection_security_officer());
}

} // namespace user_fuzz_seeds_test
