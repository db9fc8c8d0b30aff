// The digests signatures cover: the exact bytes a share list and a change
// feed into the hash. Each case's digest through the crypto manager is
// compared with OpenSSL's SHA-256 (the hash of curve 0) of the expected bytes.
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "engine/objects/sharing/vellumcrest_object_share_list_change.h"
#include "support/share_list_samples.h"
#include "support/test_crypto_session.h"
#include "support/test_vectors.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using manager = vellumcrest_crypto_manager;
using list_type = vellumcrest_object_share_list;
using change_type = vellumcrest_object_share_list_change;
using vc::test::make_share_list;
// A flag combined with a permission word by OR. The digests leave it out: 1 | kRemoved is fed as
// 01 00 00 00, just like a plain 1.
constexpr std::int32_t kRemoved = vc::share_permission::kRemoved;

// Hex with blanks between bytes for readability.
std::vector<std::uint8_t> bytes_of(std::string hex)
{
    std::erase(hex, ' ');
    return vc::test::from_hex(hex);
}

std::string sha256_hex(const std::vector<std::uint8_t>& input)
{
    // The buffer has room for the largest digest OpenSSL makes and is then cut to the length
    // actually written, 32 bytes for SHA-256, so that no padding reaches the hex text.
    std::vector<std::uint8_t> digest(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    EVP_Digest(input.data(), input.size(), digest.data(), &length, EVP_sha256(), nullptr);
    digest.resize(length);
    return vc::test::to_hex(digest);
}

using feed = std::function<void(manager&, const list_type::hash_context&)>;

// Each call uses a new context, so cases can share one crypto manager without their input running
// together.
std::string digest_hex(manager& crypto, const feed& feed_hash)
{
    list_type::hash_context context;
    crypto.initialize_hash(0, context);
    feed_hash(crypto, context);
    ClearBuffer digest;
    crypto.finalize_hash(context, digest);
    return vc::test::to_hex(digest.GetData(), digest.GetSize());
}

feed of_list(list_type list)
{
    // The lambda owns its list, because the feed runs later, when the temporaries that built the
    // case table are gone.
    return [list = std::move(list)](manager& crypto, const list_type::hash_context& context) {
        list.hash(crypto, context);
    };
}

feed of_change(const list_type& old_list, const list_type& new_list)
{
    // std::function needs a target that can be copied. Sharing the change through a pointer meets
    // that without copying the change itself.
    auto change = std::make_shared<change_type>();
    new_list.make_change(old_list, *change);
    return
        [change](manager& crypto, const list_type::hash_context& context) { change->hash(crypto, context); };
}

} // namespace

TEST(ShareListDigest, FeedsKnownBytes)
{
    vc::test::CryptoSession session;
    struct Case
    {
        const char* what;
        feed feed_hash;
        const char* input;
    };
    // A list feeds its timestamp, then each name followed by its word: 499 is 0x1F3 and becomes F3
    // 01 00 00. A change has no timestamp. It feeds the new entries, FF FF FF FF as a divider,
    // then the old ones, so b going from 1 to 499 gives 62 F3 01 00 00, the divider, 62 01 00 00
    // 00. The unchanged a is left out.
    const Case cases[] = {
        {"empty list", of_list(list_type()), "00 00 00 00"},
        {"one Manager", of_list(make_share_list(1, {{"a", 4095}})), "01 00 00 00 61 FF 0F 00 00"},
        {"removed entry hashes like a live one",
         of_list(make_share_list(1, {{"a", 4095}, {"b", 1 | kRemoved}})),
         "01 00 00 00 61 FF 0F 00 00 62 01 00 00 00"},
        {"names as their bytes, timestamp and words least significant first",
         of_list(make_share_list(0x01020304, {{"bob", 499}, {"\xC3\xA9", 0x1FFF}})),
         "04 03 02 01 62 6F 62 F3 01 00 00 C3 A9 FF 1F 00 00"},
        {"combined-view markers are hashed", of_list(make_share_list(2, {{"a", 1 | (3 << 29)}})),
         "02 00 00 00 61 01 00 00 60"},
        {"empty change", of_change(list_type(), list_type()), "FF FF FF FF"},
        {"changed word",
         of_change(make_share_list({{"a", 4095}, {"b", 1}}), make_share_list({{"a", 4095}, {"b", 499}})),
         "62 F3 01 00 00 FF FF FF FF 62 01 00 00 00"},
        {"removed entry in a change hashes like a live one",
         of_change(make_share_list({{"a", 4095}, {"b", 1}}),
                   make_share_list({{"a", 4095}, {"b", 1 | kRemoved}})),
         "62 01 00 00 00 FF FF FF FF 62 01 00 00 00"},
        {"removals only", of_change(make_share_list({{"a", 4095}, {"bc", 499}}), make_share_list({})),
         "FF FF FF FF 61 FF 0F 00 00 62 63 F3 01 00 00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(digest_hex(session.crypto(), c.feed_hash), sha256_hex(bytes_of(c.input))) << c.what;
}

TEST(ShareListDigest, RemovedAndLiveEntriesGiveTheSameDigest)
{
    vc::test::CryptoSession session;
    list_type live = make_share_list(3, {{"a", 4095}, {"b", 499}});
    list_type removed(live);
    // The entry stays in the list with its word 499 and only gains the removed flag, so the bytes
    // fed are the same as before.
    removed.unshare("b");
    EXPECT_EQ(digest_hex(session.crypto(), of_list(live)), digest_hex(session.crypto(), of_list(removed)));
    // Still removed, but the permission under the flag is now 1 instead of 499, and that part is
    // hashed, so the digests differ.
    removed.set_share("b", 1 | kRemoved);
    EXPECT_NE(digest_hex(session.crypto(), of_list(live)), digest_hex(session.crypto(), of_list(removed)));
}
