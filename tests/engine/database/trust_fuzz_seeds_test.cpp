// The seeds of the trust fuzz target (fuzz/corpus/trust): item lists of user
// records, key signatures and recompute or reopen steps (fuzz/fuzz_trust.cpp
// has the format). Each item of each seed must keep reading as its class,
// so that the target gets past the reader and into the merges: a root of the
// seeds' pass phrase with other keys than the stored root (an update the
// merge refuses) and a chain it signed, whose signatures then fail, and a
// key signature it adds; a new user whose key was lost and a root whose
// pass phrase is another; a user older than the last-known timestamp, key
// signatures on unknown users and key sets and by an unknown signer.
//
// With VC_WRITE_TRUST_SEEDS=1 the test makes the seeds again (with new keys).
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "support/key_session.h"
#include "support/serializable_test_objects.h"
#include "support/status_assertions.h"
#include "support/test_paths.h"
#include "support/test_users.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace trust_fuzz_seeds_test {

using namespace vc::test;

namespace {

// Frames objects as tagged items and checks that the stored frames still parse. On a writing run
// make_seeds creates users and signatures, ItemList turns them into bytes, and the test writes the
// files before it reads them, so new seeds pass the same check. An item is one tag byte, two
// length bytes with the low one first, then the payload; ItemList::add and the test's loop must
// agree on this. A failure in a writing run stops the test before the reading starts.
enum : std::uint8_t { kUserItem = 0, kKeySignatureItem = 1, kRecomputeItem = 2, kReopenItem = 3 };

// Paired by index with the vector make_seeds returns: seeds[i] is written under kSeedNames[i]. A
// new seed needs its name here at the same position.
const char* const kSeedNames[] = {"root_chain_and_key_signature", "lost_key_and_foreign_root",
                                  "lowered_timestamp_and_unknown_targets", "recompute_and_reopen"};

// Only the exact text "1" turns writing on; with the variable unset, or set to "true", the stored
// files are just read.
bool writing_seeds()
{
    // getenv gives null for an unset variable, so the null test must come before the std::string
    // is built from it.
    const char* value = std::getenv("VC_WRITE_TRUST_SEEDS");
    return value != nullptr && std::string(value) == "1";
}

std::filesystem::path seed_path(const std::string& name)
{
    // Points into the source tree, so a writing run replaces the corpus files themselves.
    return source_dir() / "fuzz" / "corpus" / "trust" / name;
}

using Bytes = std::vector<std::uint8_t>;

// add returns the list itself, so a seed is one chained expression; push_back copies its bytes
// before the temporary list is destroyed.
class ItemList
{
public:
    ItemList& add(std::uint8_t tag, vellumcrest_serialized_object* object = nullptr)
    {
        // Without an object the payload is empty and the item is three bytes: the tag and a zero
        // length.
        const Bytes payload = object != nullptr ? serialize_to_bytes(*object) : Bytes();
        bytes.push_back(tag);
        // A payload of 300 bytes (0x012C) is written as 0x2C, 0x01.
        bytes.push_back(static_cast<std::uint8_t>(payload.size() & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(payload.size() >> 8));
        bytes.insert(bytes.end(), payload.begin(), payload.end());
        // Two bytes count to 65535. A payload of 65536 bytes would be written with length 0 and
        // put the reader out of step, so the list is given up.
        if (payload.size() > 0xFFFF)
            throw std::runtime_error("item too long for a seed");
        return *this;
    }
    Bytes bytes;
};

// Takes a copy of the signature, so one signature can be put on users and key sets it was never
// made for.
vellumcrest_user_key_signature key_signature(const std::string& user, std::int32_t key_index,
                                             const vellumcrest_digital_signature& signature)
{
    vellumcrest_user_key_signature item;
    item.username = user;
    item.key_index = key_index;
    item.signature = signature;
    return item;
}

std::vector<Bytes> make_seeds()
{
    KeySession session;
    auto& crypto = session.crypto;
    std::vector<Bytes> seeds;

    auto root = make_user_with_keys(crypto, "R", kSeedPassphrase);
    if (!root->change_passphrase(crypto, -1, 0, ObfuscatedString(kSeedPassphrase)))
        throw std::runtime_error("pass phrase not set");
    auto a = make_user_with_keys(crypto, "A", "a pass phrase");
    auto b = make_user_with_keys(crypto, "B", "b pass phrase");
    (void)root->sign_user_key_set(*a, crypto, true);
    (void)a->sign_user_key_set(*b, crypto, false);
    // Copied after A signed B and before R does: the user item of B carries A's signature alone,
    // and R's arrives only through the key signature item.
    auto b_signed_by_root = b->clone();
    const auto by_root = root->sign_user_key_set(*b_signed_by_root, crypto, true);
    root->set_timestamp(100);
    a->set_timestamp(101);
    b->set_timestamp(102);
    // Takes R's signature off the copy; the same signature also serves the three key signature
    // items of the third seed.
    auto added = key_signature("B", 0, *by_root);
    seeds.push_back(ItemList()
                        .add(kUserItem, root.get())
                        .add(kUserItem, a.get())
                        .add(kUserItem, b.get())
                        .add(kRecomputeItem)
                        .add(kKeySignatureItem, &added)
                        .add(kReopenItem)
                        .bytes);

    auto lost = make_user_with_keys(crypto, "L", "l pass phrase");
    lost->get_key_set(0).signing_key_lost = true;
    lost->set_timestamp(200);
    auto foreign_root = make_user_with_keys(crypto, "R", "another pass phrase");
    if (!foreign_root->change_passphrase(crypto, -1, 0, ObfuscatedString("another pass phrase")))
        throw std::runtime_error("pass phrase not set");
    foreign_root->set_timestamp(201);
    seeds.push_back(ItemList().add(kUserItem, lost.get()).add(kUserItem, foreign_root.get()).bytes);

    auto lowered = make_user_with_keys(crypto, "Q", "q pass phrase");
    // Far below the 100 to 201 the other seeds use.
    lowered->set_timestamp(5);
    auto on_nobody = key_signature("nobody", 0, *by_root);
    auto out_of_range = key_signature("P", 7, *by_root);
    // Renames the signer on a copy, so by_root keeps R as its signer.
    vellumcrest_digital_signature by_ghost = *by_root;
    by_ghost.signer_user_name = "ghost";
    auto from_ghost = key_signature("P", 0, by_ghost);
    seeds.push_back(ItemList()
                        .add(kUserItem, lowered.get())
                        .add(kKeySignatureItem, &on_nobody)
                        .add(kKeySignatureItem, &out_of_range)
                        .add(kKeySignatureItem, &from_ghost)
                        .bytes);

    // Six bytes in all, 2 0 0 3 0 0: two items without payload, which add nothing to the record
    // count.
    seeds.push_back(ItemList().add(kRecomputeItem).add(kReopenItem).bytes);
    return seeds;
}

Bytes read_seed(const std::string& name)
{
    // A file that does not open gives an empty result, which the caller's check for empty bytes
    // turns into a failure.
    std::ifstream in(seed_path(name), std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

TEST(TrustFuzzSeeds, EveryItemOfEverySeedReadsAsItsClass)
{
    if (writing_seeds()) {
        const std::vector<Bytes> seeds = make_seeds();
        for (std::size_t i = 0; i < seeds.size(); ++i) {
            // An output stream does not create missing directories.
            std::filesystem::create_directories(seed_path(kSeedNames[i]).parent_path());
            std::ofstream out(seed_path(kSeedNames[i]), std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(seeds[i].data()),
                      static_cast<std::streamsize>(seeds[i].size()));
            ASSERT_TRUE(out) << kSeedNames[i];
        }
    }
    int records = 0;
    for (const char* name : kSeedNames) {
        SCOPED_TRACE(name);
        const Bytes bytes = read_seed(name);
        ASSERT_FALSE(bytes.empty());
        std::size_t at = 0;
        while (at < bytes.size()) {
            // Equality is allowed: an item without payload may end the file right after its
            // header.
            ASSERT_LE(at + 3, bytes.size());
            const std::uint8_t tag = bytes[at];
            const std::size_t length = bytes[at + 1] | (static_cast<std::size_t>(bytes[at + 2]) << 8);
            at += 3;
            ASSERT_LE(at + length, bytes.size());
            if (tag == kUserItem || tag == kKeySignatureItem) {
                ASSERT_EQ(bytes[at] & 1, 1) << "a whole envelope, as the target takes it";
                std::unique_ptr<vellumcrest_serialized_object> object;
                // The expected class follows from the item's tag. A failure is only noted and the
                // walk goes on, since the next item is found by the stored length and not by what
                // the reader consumed.
                EXPECT_TRUE(IsOk(try_serialize_object_from_array(
                    static_cast<std::uint32_t>(length), bytes.data() + at,
                    &vellumcrest_engine_serializer::object_builder,
                    tag == kUserItem ? vellumcrest_user::kClassTag
                                     : vellumcrest_user_key_signature::kClassTag,
                    object)));
                ++records;
            }
            at += length;
        }
    }
    // By seed: 4 (three users, one key signature), 2, 4 (one user, three key signatures) and 0.
    EXPECT_EQ(records, 10);
}

} // namespace trust_fuzz_seeds_test
