// Key pairs under master keys, signatures, and transport keys.
#include "key_test_support.h"
#include "support/log_capture.h"
#include "support/status_assertions.h"

#include <cstring>

using namespace vc::test;

namespace {

// The 32 bytes of the secret all have the value fill, so calls with different fills give different
// master keys. The new record goes straight into a counted reference tagged with the current
// session id.
master_ref master_key(manager& crypto, std::int32_t curve, std::uint8_t fill)
{
    const ProtectedBuffer secret(filled(32, fill));
    return master_ref(crypto.new_master_key_data(curve, secret), &crypto, crypto.get_session_id());
}

ClearBuffer digest_of(std::int32_t curve, const char* text)
{
    // The pointer range stops at strlen, so the closing zero byte of the text is not hashed.
    std::vector<std::uint8_t> digest = sha512(std::vector<std::uint8_t>(text, text + std::strlen(text)));
    // SHA-512 gives 64 bytes, and only the first digest_size of them are kept, because sign ends
    // the process on a digest whose size does not fit the key's curve.
    digest.resize(manager::curve_table[curve].digest_size);
    return ClearBuffer(static_cast<std::uint32_t>(digest.size()), digest.data());
}

} // namespace

// Rewrapping replaces only the private key block. The public value stays the same, so a signature
// from the pair opened under m2 must still verify against the value made under m1.
TEST(AsymmetricKeys, AStoredPairReopensWithItsMasterKeyAndAfterRewrapOnlyWithTheNewOne)
{
    KeySession session;
    manager& crypto = session.crypto;
    const master_ref m1 = master_key(crypto, 0, 1);
    const master_ref m2 = master_key(crypto, 0, 2);
    ClearBuffer public_value, block;
    asymmetric_ref made;
    crypto.make_asymmetric_key(m1, public_value, block, made);
    EXPECT_EQ(made.get_data()->curve_index, 0);

    asymmetric_ref reopened;
    ASSERT_TRUE(IsOk(crypto.set_asymmetric_key(m1, public_value, block, reopened)));
    const ClearBuffer digest = digest_of(0, "document");
    ClearBuffer signature;
    // Signing with the reopened pair, not with made, shows that the block gave back the private
    // key that belongs to public_value.
    crypto.sign(reopened, digest.GetData(), digest.GetSize(), signature);
    EXPECT_TRUE(crypto.verify(0, public_value, signature, digest.GetData(), digest.GetSize()));

    ClearBuffer rewrapped;
    // The result goes to a separate buffer, so the block under m1 stays usable for the refusals
    // below.
    ASSERT_TRUE(IsOk(crypto.rewrap_asymmetric_key(m1, m2, block, rewrapped)));
    asymmetric_ref after;
    ASSERT_TRUE(IsOk(crypto.set_asymmetric_key(m2, public_value, rewrapped, after)));
    crypto.sign(after, digest.GetData(), digest.GetSize(), signature);
    EXPECT_TRUE(crypto.verify(0, public_value, signature, digest.GetData(), digest.GetSize()));

    // Refusals: the old master key on the new block, a damaged or cut block,
    // rewrapping with a key that does not open the block.
    LogCapture log;
    // Both are copies, because the intact block is needed again for the refused rewrap.
    ClearBuffer damaged(block), cut(block);
    damaged[60] ^= 1;
    // The integer division keeps the first half, for example 86 of 173 bytes.
    cut.SetSize(block.GetSize() / 2);
    // Taken before the refusals and compared after them, so a refused open that left a record
    // behind would show up.
    const std::size_t records = crypto.count_records();
    // The four table cases share this start. What follows it is a library error number, or the
    // word "empty" when there is no block at all.
    const std::string refused = "vellumcrest_crypto_manager::set_asymmetric_key: can't open key: ";
    const std::string not_authentic = "error " + std::to_string(Z_ERROR_AUTHENTICATION);
    // A wrong master key and a changed byte end in the same authentication error, so the reason
    // cannot tell them apart. A cut block gives a bad argument error instead.
    struct Case
    {
        const char* name;
        ClearBuffer block;
        std::string reason;
    } const cases[] = {
        {"old master key on the new block", rewrapped, refused + not_authentic},
        {"damaged block", damaged, refused + not_authentic},
        {"cut block", cut, refused + "error " + std::to_string(Z_ERROR_BAD_ARGUMENT)},
        {"empty block", ClearBuffer(), refused + "empty"},
    };
    // One reference is passed to all four refused calls and must still be unset after them.
    asymmetric_ref none;
    for (const Case& c : cases)
        EXPECT_TRUE(IsRefused(crypto.set_asymmetric_key(m1, public_value, c.block, none), c.reason))
            << c.name;
    // Filled beforehand, because an empty buffer could not show that a refused rewrap had cleared
    // its output.
    ClearBuffer untouched = bytes_of("untouched");
    // The first key must open the block. This block is under m1, so offering m2 fails before
    // anything is rewrapped.
    EXPECT_TRUE(
        IsRefused(crypto.rewrap_asymmetric_key(m2, m1, block, untouched),
                  "vellumcrest_crypto_manager::rewrap_asymmetric_key: can't open key: " + not_authentic));
    EXPECT_EQ(untouched, bytes_of("untouched"));
    EXPECT_FALSE(none.is_set());
    EXPECT_EQ(crypto.count_records(), records);
    // Four refused opens and one refused rewrap, 4 + 1 = 5, so each refusal is logged once.
    EXPECT_EQ(log.messages().size(), 5u);
}

// One good set of digest, signature and public value is checked first. Each later check changes
// one of the three and keeps the other two, so a false answer comes from that part alone.
TEST(AsymmetricKeys, SignaturesVerifyOnlyForTheirDigestAndPublicValue)
{
    KeySession session;
    manager& crypto = session.crypto;
    const master_ref master = master_key(crypto, 1, 7);
    ClearBuffer public_value, block;
    asymmetric_ref pair;
    crypto.make_asymmetric_key(master, public_value, block, pair);
    const ClearBuffer digest = digest_of(1, "version 3");
    ClearBuffer signature;
    crypto.sign(pair, digest.GetData(), digest.GetSize(), signature);
    EXPECT_TRUE(crypto.verify(1, public_value, signature, digest.GetData(), digest.GetSize()));

    ClearBuffer other_digest(digest), other_signature(signature), other_public(public_value);
    other_digest[0] ^= 1;
    other_signature[10] ^= 1;
    // A damaged public value, like the empty one below, makes verify answer false. It is not a
    // program error as a wrong curve index is.
    other_public[other_public.GetSize() - 1] ^= 1;
    EXPECT_FALSE(crypto.verify(1, public_value, signature, other_digest.GetData(), other_digest.GetSize()));
    EXPECT_FALSE(crypto.verify(1, public_value, other_signature, digest.GetData(), digest.GetSize()));
    EXPECT_FALSE(crypto.verify(1, other_public, signature, digest.GetData(), digest.GetSize()));
    EXPECT_FALSE(crypto.verify(1, ClearBuffer(), signature, digest.GetData(), digest.GetSize()));
}

TEST(AsymmetricKeys, ASignatureMadeInAMemoScopeIsRememberedOnlyForTheKeysOwnPublicValue)
{
    KeySession session;
    manager& crypto = session.crypto;
    const master_ref master = master_key(crypto, 1, 5);
    ClearBuffer public_value, block, other_public, other_block;
    asymmetric_ref pair, other;
    crypto.make_asymmetric_key(master, public_value, block, pair);
    crypto.make_asymmetric_key(master, other_public, other_block, other);
    // A stored pair whose public value is not its private key's.
    asymmetric_ref mismatched;
    // Here the private key of pair is stored beside the public value of other. The call succeeds,
    // so opening a block does not reveal that the two do not belong together.
    ASSERT_TRUE(IsOk(crypto.set_asymmetric_key(master, other_public, block, mismatched)));

    const ClearBuffer digest = digest_of(1, "own change");
    vellumcrest_signature_memo memo;
    ClearBuffer signature, mismatched_signature;
    {
        // The inner scope ends before the size is read. The memo outlives it and keeps its entry,
        // which the second scope below puts to use again.
        const vellumcrest_signature_memo::scope remembered(memo);
        crypto.sign(pair, digest.GetData(), digest.GetSize(), signature);
        crypto.sign(mismatched, digest.GetData(), digest.GetSize(), mismatched_signature);
    }
    // Two signatures were made but one is remembered. The mismatched one does not verify under the
    // public value its pair carries, so keeping it would let verify accept a bad signature.
    EXPECT_EQ(memo.size(), 1u);

    const vellumcrest_signature_memo::scope remembered(memo);
    // A remembered answer and a full verification both return true. The counter is what tells them
    // apart.
    std::uint64_t before = crypto.get_public_key_verification_count();
    EXPECT_TRUE(crypto.verify(1, public_value, signature, digest.GetData(), digest.GetSize()));
    EXPECT_EQ(crypto.get_public_key_verification_count(), before) << "answered by the memo";
    // Anything but the signed digest, or the signature under another key,
    // is verified in full and refused.
    ClearBuffer other_digest(digest);
    other_digest[0] ^= 1;
    // Read again so that the three refusals below are counted on their own.
    before = crypto.get_public_key_verification_count();
    EXPECT_FALSE(crypto.verify(1, public_value, signature, other_digest.GetData(), other_digest.GetSize()));
    EXPECT_FALSE(crypto.verify(1, other_public, signature, digest.GetData(), digest.GetSize()));
    // This is the pairing that sign saw for the mismatched pair. It must miss the memo and fail
    // the full check.
    EXPECT_FALSE(crypto.verify(1, other_public, mismatched_signature, digest.GetData(), digest.GetSize()));
    EXPECT_EQ(crypto.get_public_key_verification_count(), before + 3);
}

// These overloads also handle a symmetric key that is shared with the pair's own public value, so
// whoever can open the pair can get that key back.
TEST(AsymmetricKeys, TheSharedKeyFormsMakeAndReopenAKeyForTheOwnPair)
{
    KeySession session;
    manager& crypto = session.crypto;
    const master_ref master = master_key(crypto, 0, 9);
    ClearBuffer public_value, block;
    asymmetric_ref pair;
    manager::shared_key shared;
    symmetric_ref key;
    crypto.make_asymmetric_key(master, public_value, block, pair, shared, key);
    symmetric_ref received;
    ASSERT_TRUE(IsOk(crypto.check_receive_shared_symmetric_key(shared, pair, public_value, received)));

    asymmetric_ref reopened;
    symmetric_ref reopened_key;
    // The outputs come in another order than in the make call: the symmetric key stands before the
    // pair here and after it there.
    ASSERT_TRUE(IsOk(crypto.set_asymmetric_key(master, public_value, block, shared, reopened_key, reopened)));
    ClearBuffer package, opened;
    crypto.encrypt_buffer_with_symmetric_key(bytes_of("private data"), key, package);
    // Encrypting with the first key and decrypting with the reopened one shows that they are equal
    // without reading key bytes.
    ASSERT_TRUE(IsOk(crypto.decrypt_buffer_with_symmetric_key(package, reopened_key, opened)));
    EXPECT_EQ(opened, bytes_of("private data"));

    LogCapture log;
    manager::shared_key damaged(shared);
    // The pair's own block is left intact, so the failure comes from the shared key. Even so,
    // neither the pair nor the key may be handed out.
    damaged.wrapped_key[3] ^= 1;
    asymmetric_ref none;
    symmetric_ref no_key;
    const vc::Status status = crypto.set_asymmetric_key(master, public_value, block, damaged, no_key, none);
    EXPECT_TRUE(IsRefused(status));
    // Searching from position 0 matches at the start or not at all, which makes this a prefix
    // test. The error number after the prefix is left open.
    EXPECT_EQ(
        status.reason().rfind("vellumcrest_crypto_manager::check_receive_shared_symmetric_key: error ", 0),
        0u)
        << status.reason();
    // The refusal is logged once, and the caller receives the same text as its reason.
    EXPECT_EQ(log.messages(), std::vector<std::string>{status.reason()});
    EXPECT_FALSE(none.is_set());
    EXPECT_FALSE(no_key.is_set());
}

TEST(TransportKeys, FreshPairsAndSessionKeysEveryTime)
{
    KeySession session;
    manager& crypto = session.crypto;
    ClearBuffer public1, public2, server_public;
    asymmetric_ref transport1, transport2, server;
    crypto.make_transport_key(0, public1, transport1);
    crypto.make_transport_key(0, public2, transport2);
    EXPECT_NE(public1, public2);
    ClearBuffer block;
    crypto.make_asymmetric_key(0, bytes_of("server"), server_public, block, server);

    manager::shared_key shared1, shared2;
    symmetric_ref key1, key2;
    ASSERT_TRUE(IsOk(crypto.make_transport_session_key(transport1, server_public, shared1, key1)));
    // The pair and the server value are the same as in the call before, yet the shared form must
    // differ.
    ASSERT_TRUE(IsOk(crypto.make_transport_session_key(transport1, server_public, shared2, key2)));
    EXPECT_NE(shared1, shared2);
    // The server opens the session key with its own pair.
    symmetric_ref at_server;
    // The server passes its own pair and public value. The client's transport value is not a
    // separate argument.
    ASSERT_TRUE(IsOk(crypto.check_receive_shared_symmetric_key(shared1, server, server_public, at_server)));

    // A server public value that is not a point of the curve is refused.
    LogCapture log;
    ClearBuffer bad(server_public);
    // One flipped bit leaves the size right, so the refusal is due to the value and not to its
    // length.
    bad[5] ^= 0x40;
    manager::shared_key none;
    symmetric_ref no_key;
    EXPECT_TRUE(IsRefused(crypto.make_transport_session_key(transport1, bad, none, no_key),
                          "vellumcrest_crypto_manager::share_symmetric_key: invalid public value"));
    EXPECT_FALSE(no_key.is_set());
    EXPECT_EQ(none.wrapped_key.GetSize(), 0u);
}

TEST(AsymmetricKeysDeath, WrongDigestSizesAndCurvesAreProgramErrors)
{
    const KeyFatalCase cases[] = {
        {"32-byte digest on a curve 1 key",
         [](manager& crypto) {
             ClearBuffer public_value, block, signature;
             asymmetric_ref pair;
             crypto.make_asymmetric_key(1, bytes_of("p"), public_value, block, pair);
             // 32 bytes is not the digest size of curve 1, and sign treats that as a caller's
             // mistake that ends the process.
             const ClearBuffer digest = filled(32, 1);
             crypto.sign(pair, digest.GetData(), digest.GetSize(), signature);
         },
         "vellumcrest_crypto_manager::sign"},
        {"curve index 3",
         [](manager& crypto) {
             const ClearBuffer digest = filled(32, 1);
             // The public value and signature have the sizes used with curve 0, 73 and 72 bytes,
             // which leaves the index as the wrong part. Valid indexes are 0 to 2.
             crypto.verify(3, filled(73, 4), filled(72, 1), digest.GetData(), digest.GetSize());
         },
         "vellumcrest_crypto_manager::verify"},
    };
    expect_fatal_key_cases(cases);
}
