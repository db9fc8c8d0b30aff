// Z library: key pairs, protected blocks, signatures, key agreement and
// secrets encrypted for a public key. K571 is used sparingly (slow under ASan).
#include "zelt_test_support.h"

#include <atomic>
#include <functional>
#include <thread>

using namespace zelt_test;

// Follows one key through its life on each curve: create, sign, verify, rewrap under a new pass
// phrase, reopen in another context and sign again.
TEST(ZeltKeys, ProtectedKeyReopensSignsAndRewrapsOnEveryCurve)
{
    for (int curve = 0; curve < 3; ++curve) {
        SCOPED_TRACE(curve_names[curve]);
        Bytes pub;
        Bytes block;
        const ZHandle key = open_key_context(curve, "pass one", &pub, &block);
        EXPECT_EQ(pub.size(), public_lengths[curve]);
        // 0x04 marks an uncompressed point, so both coordinates follow at full width.
        EXPECT_EQ(pub[0], 0x04);
        EXPECT_EQ(block.size(), protected_lengths[curve]);

        const Bytes digest = sha(key, curve, "document");
        // two_calls supplies the output buffer and length pointer, here and wherever the result
        // size belongs to the library.
        const Bytes signature = two_calls([&](std::uint8_t* out, std::uint32_t* length) {
            return Z_Sign(key, digest.data(), static_cast<std::uint32_t>(digest.size()), out, length);
        });
        EXPECT_EQ(signature.size(), signature_lengths[curve]);
        EXPECT_EQ(Z_Verify(key, pub.data(), static_cast<std::uint32_t>(pub.size()), digest.data(),
                           static_cast<std::uint32_t>(digest.size()), signature.data(),
                           static_cast<std::uint32_t>(signature.size())),
                  Z_OK);
        // One flipped bit in the digest must be enough to reject an otherwise good signature.
        Bytes changed = digest;
        changed[0] ^= 1;
        EXPECT_EQ(Z_Verify(key, pub.data(), static_cast<std::uint32_t>(pub.size()), changed.data(),
                           static_cast<std::uint32_t>(changed.size()), signature.data(),
                           static_cast<std::uint32_t>(signature.size())),
                  Z_ERROR_INVALID_SIGNATURE);

        // Rewrap: the new block opens with the new pass phrase only, and the
        // key inside still signs for the first public value.
        const std::string old_pass = "pass one", new_pass = "pass two";
        // The literal lengths count characters without a terminator: 8 for each pass phrase. The
        // identity length must be the one the block was made with, as it takes part in opening the
        // block.
        const Bytes rewrapped = two_calls([&](std::uint8_t* out, std::uint32_t* length) {
            return Z_Rewrap_Private_Key(key, identity.data(), 11, old_pass.data(), 8, new_pass.data(), 8, out,
                                        length);
        });
        EXPECT_EQ(rewrapped.size(), protected_lengths[curve]);
        // A fresh context holds no key, so whatever signs below can only have come out of the
        // rewrapped block.
        const ZHandle reopened = open_context();
        EXPECT_EQ(load_key(reopened, rewrapped, old_pass), Z_ERROR_AUTHENTICATION);
        // The same context is used after the refused attempt, so a failed load must not spoil it
        // for a later good one.
        EXPECT_EQ(load_key(reopened, rewrapped, new_pass), Z_OK);
        const Bytes second = two_calls([&](std::uint8_t* out, std::uint32_t* length) {
            return Z_Sign(reopened, digest.data(), static_cast<std::uint32_t>(digest.size()), out, length);
        });
        // The signature made in the reopened context is checked against the public value from
        // before the rewrap, which proves that the private key did not change.
        EXPECT_EQ(Z_Verify(key, pub.data(), static_cast<std::uint32_t>(pub.size()), digest.data(),
                           static_cast<std::uint32_t>(digest.size()), second.data(),
                           static_cast<std::uint32_t>(second.size())),
                  Z_OK);
        EXPECT_EQ(Z_Close_Context(reopened), Z_OK);
        EXPECT_EQ(Z_Close_Context(key), Z_OK);
    }
}

// Each case spoils one thing in a block that would otherwise open. Wrong secrets and altered
// contents give an authentication error, while a bad format byte, curve byte, length or empty pass
// phrase is a bad argument. A caller therefore cannot tell a wrong pass phrase from damaged
// contents.
TEST(ZeltKeys, ProtectedBlockRefusesWrongSecretsAndDamage)
{
    Bytes block;
    const ZHandle key = open_key_context(0, "secret", nullptr, &block);
    struct Case
    {
        const char* what;
        std::function<void(Bytes&, std::string&, std::string&)> change;
        ZResult expected;
    };
    // Byte 0 is the format, byte 1 the curve and byte 2 the hash id. A changed hash id ends as an
    // authentication failure, unlike the two bytes before it.
    const Case cases[] = {
        {"wrong pass phrase", [](Bytes&, std::string& pass, std::string&) { pass = "Secret"; },
         Z_ERROR_AUTHENTICATION},
        {"wrong identity", [](Bytes&, std::string&, std::string& id) { id = "Other"; },
         Z_ERROR_AUTHENTICATION},
        {"changed salt", [](Bytes& b, std::string&, std::string&) { b[10] ^= 1; }, Z_ERROR_AUTHENTICATION},
        {"changed ciphertext", [](Bytes& b, std::string&, std::string&) { b[60] ^= 1; },
         Z_ERROR_AUTHENTICATION},
        {"changed tag", [](Bytes& b, std::string&, std::string&) { b.back() ^= 1; }, Z_ERROR_AUTHENTICATION},
        {"changed hash id", [](Bytes& b, std::string&, std::string&) { b[2] = 8; }, Z_ERROR_AUTHENTICATION},
        {"unknown format", [](Bytes& b, std::string&, std::string&) { b[0] = 84; }, Z_ERROR_BAD_ARGUMENT},
        {"unknown curve", [](Bytes& b, std::string&, std::string&) { b[1] = 3; }, Z_ERROR_BAD_ARGUMENT},
        {"other curve", [](Bytes& b, std::string&, std::string&) { b[1] = 1; }, Z_ERROR_BAD_ARGUMENT},
        {"truncated", [](Bytes& b, std::string&, std::string&) { b.pop_back(); }, Z_ERROR_BAD_ARGUMENT},
        {"header only", [](Bytes& b, std::string&, std::string&) { b.resize(4); }, Z_ERROR_BAD_ARGUMENT},
        {"empty pass phrase", [](Bytes&, std::string& pass, std::string&) { pass.clear(); },
         Z_ERROR_BAD_ARGUMENT},
    };
    for (const Case& c : cases) {
        // Cases work on copies, so the changes of one never carry over into the next.
        Bytes changed = block;
        std::string pass = "secret", id = identity;
        c.change(changed, pass, id);
        // A new context for each case keeps the result independent of earlier loads.
        const ZHandle context = open_context();
        EXPECT_EQ(load_key(context, changed, pass, id), c.expected) << c.what;
        EXPECT_EQ(Z_Close_Context(context), Z_OK);
    }
    // A rewrap with the wrong old pass phrase is refused.
    std::uint32_t length = protected_lengths[0];
    // The buffer has the full size of a protected block, so the refusal cannot be put down to lack
    // of room.
    Bytes out(length);
    EXPECT_EQ(Z_Rewrap_Private_Key(key, identity.data(), 11, "wrong", 5, "new", 3, out.data(), &length),
              Z_ERROR_AUTHENTICATION);
    EXPECT_EQ(Z_Close_Context(key), Z_OK);
}

// Verification has one answer for everything malformed: a broken public value also gives an
// invalid signature here, where Z_Agree_Key reports an invalid public value. Callers need to
// handle only one refusal.
TEST(ZeltKeys, MalformedSignaturesAndPublicValuesAreInvalidSignatures)
{
    Bytes pub;
    const ZHandle key = open_key_context(0, "p", &pub);
    const Bytes digest = sha(key, 0, "x");
    const Bytes good = two_calls([&](std::uint8_t* out, std::uint32_t* length) {
        return Z_Sign(key, digest.data(), 32, out, length);
    });
    struct Case
    {
        const char* what;
        std::function<void(Bytes& pub, Bytes& sig)> change;
    };
    // On this curve a signature is r then s, 36 bytes each, 72 in all. A public value is the
    // prefix and two 36-byte coordinates, 73 in all. Hence offset 36 splits the signature, and
    // rotating by 36 swaps its halves. Filling r with 0xff gives a number far above the group
    // order, which is below 2 to the power 283.
    const Case cases[] = {
        {"signature one byte short", [](Bytes&, Bytes& s) { s.pop_back(); }},
        {"signature one byte long", [](Bytes&, Bytes& s) { s.push_back(0); }},
        {"empty signature", [](Bytes&, Bytes& s) { s.clear(); }},
        {"zero signature", [](Bytes&, Bytes& s) { std::fill(s.begin(), s.end(), 0); }},
        {"s zero", [](Bytes&, Bytes& s) { std::fill(s.begin() + 36, s.end(), 0); }},
        {"r above the order", [](Bytes&, Bytes& s) { std::fill(s.begin(), s.begin() + 36, 0xff); }},
        {"r and s swapped", [](Bytes&, Bytes& s) { std::rotate(s.begin(), s.begin() + 36, s.end()); }},
        {"public value short", [](Bytes& p, Bytes&) { p.pop_back(); }},
        {"compressed prefix", [](Bytes& p, Bytes&) { p[0] = 0x02; }},
        {"point off the curve", [](Bytes& p, Bytes&) { p.back() ^= 1; }},
        {"zero public value", [](Bytes& p, Bytes&) { std::fill(p.begin() + 1, p.end(), 0); }},
        {"public value of another curve", [](Bytes& p, Bytes&) { p.assign(105, 0x04); }},
        {"empty public value", [](Bytes& p, Bytes&) { p.clear(); }},
    };
    for (const Case& c : cases) {
        // The signature and public value start out good each time, so the one change is what gets
        // refused.
        Bytes p = pub, s = good;
        c.change(p, s);
        EXPECT_EQ(Z_Verify(key, p.data(), static_cast<std::uint32_t>(p.size()), digest.data(), 32, s.data(),
                           static_cast<std::uint32_t>(s.size())),
                  Z_ERROR_INVALID_SIGNATURE)
            << c.what;
    }
    // Null pointers with length zero count as malformed input too, for the public value here and
    // for the signature below.
    EXPECT_EQ(Z_Verify(key, nullptr, 0, digest.data(), 32, good.data(), 72), Z_ERROR_INVALID_SIGNATURE);
    EXPECT_EQ(Z_Verify(key, pub.data(), 73, digest.data(), 32, nullptr, 0), Z_ERROR_INVALID_SIGNATURE);
    EXPECT_EQ(Z_Close_Context(key), Z_OK);
}

// The sender uses a one-time key pair and the recipient its long-term key. Each combines its own
// private half with the other's public half, and both must arrive at the same 64-byte key.
TEST(ZeltKeys, AgreementGivesBothSidesTheSameKeyAndRefusesBadPoints)
{
    Bytes recipient_public;
    const ZHandle recipient = open_key_context(1, "r", &recipient_public);
    const ZHandle sender = open_curve_context(1);
    ZHandle one_time = Z_INVALID_HANDLE;
    const Bytes one_time_public = generate_key_pair(sender, &one_time);

    ZHandle sent = Z_INVALID_HANDLE;
    // The second argument is 1 for the initiating side. It passes the handle of its one-time
    // private key and no one-time public value.
    ASSERT_EQ(Z_Agree_Key(sender, 1, 0, recipient_public.data(), 105, one_time, nullptr, 0, 64, &sent), Z_OK);
    ZHandle received = Z_INVALID_HANDLE;
    // The receiving side does the reverse: handle 0, as its private key is already in the context,
    // and the one-time public value as bytes.
    ASSERT_EQ(Z_Agree_Key(recipient, 0, 0, recipient_public.data(), 105, 0, one_time_public.data(), 105, 64,
                          &received),
              Z_OK);
    // The two handles belong to different contexts and say nothing about the keys behind them, so
    // fingerprints are compared.
    EXPECT_EQ(key_fingerprint(sender, sent), key_fingerprint(recipient, received));

    // A key wrapped under the sender's agreed key opens on the recipient's side.
    ZHandle shared = Z_INVALID_HANDLE;
    ASSERT_EQ(Z_Generate_Symmetric_Key(sender, 64, &shared), Z_OK);
    const Bytes wrapped = wrap(sender, sent, shared);
    ZHandle opened = Z_INVALID_HANDLE;
    ASSERT_EQ(Z_Unwrap_Key(recipient, received, wrapped.data(), static_cast<std::uint32_t>(wrapped.size()),
                           64, &opened),
              Z_OK);
    EXPECT_EQ(key_fingerprint(sender, shared), key_fingerprint(recipient, opened));

    // An altered one-time public value gives another key or no key at all.
    Bytes altered = one_time_public;
    // After the prefix the first coordinate takes bytes 1 to 52, so this changes x while y stays,
    // and the pair no longer meets the curve equation.
    altered[50] ^= 1;
    ZHandle other = Z_INVALID_HANDLE;
    EXPECT_EQ(Z_Agree_Key(recipient, 0, 0, recipient_public.data(), 105, 0, altered.data(), 105, 64, &other),
              Z_ERROR_INVALID_PUBLIC_VALUE);
    altered = one_time_public;
    // The length passed below shrinks with the buffer, from 105 to 104, so the size itself is what
    // is wrong.
    altered.pop_back();
    EXPECT_EQ(Z_Agree_Key(recipient, 0, 0, recipient_public.data(), 105, 0, altered.data(), 104, 64, &other),
              Z_ERROR_INVALID_PUBLIC_VALUE);
    // The recipient must name its own public value.
    EXPECT_EQ(
        Z_Agree_Key(recipient, 0, 0, one_time_public.data(), 105, 0, one_time_public.data(), 105, 64, &other),
        Z_ERROR_BAD_ARGUMENT);
    // The initiator's private key must be a key pair of its context.
    EXPECT_EQ(Z_Agree_Key(recipient, 1, 0, recipient_public.data(), 105, one_time, nullptr, 0, 64, &other),
              Z_ERROR_BAD_HANDLE);
    // A key pair ended with Z_Destroy_Symmetric_Key is gone.
    EXPECT_EQ(Z_Destroy_Symmetric_Key(sender, one_time), Z_OK);
    // Apart from the output handle this is the call that succeeded at the start of the test, so
    // the destroyed key pair is what makes it fail.
    EXPECT_EQ(Z_Agree_Key(sender, 1, 0, recipient_public.data(), 105, one_time, nullptr, 0, 64, &other),
              Z_ERROR_BAD_HANDLE);
    EXPECT_EQ(Z_Close_Context(sender), Z_OK);
    EXPECT_EQ(Z_Close_Context(recipient), Z_OK);
}

// The sender's context is on another curve than the recipient. The one-time key pair has to follow
// the recipient's curve, or the recipient could not use it.
TEST(ZeltKeys, EncryptedSecretOpensOnlyForItsRecipientAcrossCurves)
{
    Bytes recipient_public;
    const ZHandle recipient = open_key_context(0, "r", &recipient_public);
    const ZHandle other_recipient = open_key_context(0, "o");
    const ZHandle sender = open_curve_context(1); // sender's keys are 64 bytes, recipient on K283
    ZHandle secret = Z_INVALID_HANDLE;
    ASSERT_EQ(Z_Generate_Symmetric_Key(sender, 64, &secret), Z_OK);
    std::uint32_t key_length = 0;
    const Bytes encrypted = two_calls([&](std::uint8_t* out, std::uint32_t* length) {
        return Z_Asymmetric_Encrypt_Secret(sender, secret, recipient_public.data(), 73, out, length,
                                           &key_length);
    });
    EXPECT_EQ(key_length, 64u);
    // The one-time public value comes first, 73 bytes on the recipient's curve. The wrapped secret
    // follows: 80 bytes, 16 more than the 64-byte key.
    EXPECT_EQ(encrypted.size(), 73u + 80u);

    ZHandle opened = Z_INVALID_HANDLE;
    ASSERT_EQ(Z_Asymmetric_Decrypt_Secret(recipient, encrypted.data(),
                                          static_cast<std::uint32_t>(encrypted.size()), 64, &opened),
              Z_OK);
    // Same key: a wrap under a common key in the recipient context round-trips it
    // and the HMAC fingerprints agree.
    EXPECT_EQ(key_fingerprint(sender, secret), key_fingerprint(recipient, opened));

    struct Case
    {
        const char* what;
        ZHandle context;
        Bytes input;
        std::uint32_t key_length;
        ZResult expected;
    };
    Bytes truncated(encrypted.begin(), encrypted.end() - 1);
    Bytes damaged = encrypted;
    damaged.back() ^= 1;
    // Byte 40 lies in the second coordinate of the one-time value, bytes 37 to 72, so the point is
    // refused before any key can be agreed. Damage in the last byte hits the wrapped part instead
    // and shows up as an authentication failure.
    Bytes bad_point = encrypted;
    bad_point[40] ^= 1;
    const Case cases[] = {
        {"other recipient", other_recipient, encrypted, 64, Z_ERROR_AUTHENTICATION},
        {"truncated", recipient, truncated, 64, Z_ERROR_AUTHENTICATION},
        {"damaged wrap", recipient, damaged, 64, Z_ERROR_AUTHENTICATION},
        {"one-time value off the curve", recipient, bad_point, 64, Z_ERROR_INVALID_PUBLIC_VALUE},
        {"other key length", recipient, encrypted, 32, Z_ERROR_AUTHENTICATION},
        {"context without a key", sender, encrypted, 64, Z_ERROR_STATE},
    };
    // A truncated message and a wrong expected key length are reported as authentication failures,
    // not as bad arguments. Only the missing private key is a matter of state.
    for (const Case& c : cases) {
        ZHandle key = Z_INVALID_HANDLE;
        EXPECT_EQ(Z_Asymmetric_Decrypt_Secret(c.context, c.input.data(),
                                              static_cast<std::uint32_t>(c.input.size()), c.key_length, &key),
                  c.expected)
            << c.what;
    }
    // 200 bytes is more than the 153 needed, so the two refusals below are not about room.
    std::uint32_t length = 200;
    Bytes out(length);
    Bytes bad_recipient = recipient_public;
    bad_recipient[10] ^= 1;
    EXPECT_EQ(Z_Asymmetric_Encrypt_Secret(sender, secret, bad_recipient.data(), 73, out.data(), &length,
                                          &key_length),
              Z_ERROR_INVALID_PUBLIC_VALUE);
    // Here the length is wrong as well, 70 where the curve needs 73, and the answer is the same as
    // for a point off the curve.
    EXPECT_EQ(Z_Asymmetric_Encrypt_Secret(sender, secret, bad_recipient.data(), 70, out.data(), &length,
                                          &key_length),
              Z_ERROR_INVALID_PUBLIC_VALUE);
    for (const ZHandle context : {sender, recipient, other_recipient})
        EXPECT_EQ(Z_Close_Context(context), Z_OK);
}

// A context gains abilities in steps: bare, then bound to a curve, then holding a private key.
// Operations asked for too early give a state error.
TEST(ZeltKeys, KeyPairsNeedACurveAndSigningNeedsAnOwnKey)
{
    const ZHandle bare = open_context();
    ZHandle pair = Z_INVALID_HANDLE;
    std::uint32_t length = 0;
    EXPECT_EQ(Z_Generate_Key_Pair(bare, &pair, nullptr, &length), Z_ERROR_STATE);
    const ZHandle curve = open_curve_context(0);
    const std::uint8_t digest[32] = {1};
    std::uint8_t signature[72];
    length = sizeof signature;
    // The context has a curve but no private key. Digest and buffer have the right sizes, so the
    // state is all that can be refused.
    EXPECT_EQ(Z_Sign(curve, digest, 32, signature, &length), Z_ERROR_STATE);
    // A curve context is bound once.
    const Bytes block = curve_block(1);
    // Name and block agree with each other here, so the earlier binding to K283 is the reason for
    // the refusal.
    EXPECT_EQ(Z_Load_Context(curve, "K409", 4, "x", 1, block.data(), 202), Z_ERROR_STATE);
    // The block must name the same curve as the text.
    EXPECT_EQ(Z_Load_Context(bare, "K283", 4, "x", 1, block.data(), 202), Z_ERROR_BAD_ARGUMENT);
    Bytes damaged = curve_block(0);
    // A single changed byte inside the block, with name and length still right, is enough for it
    // to be rejected.
    damaged[100] = 1;
    EXPECT_EQ(Z_Load_Context(bare, "K283", 4, "x", 1, damaged.data(), 154), Z_ERROR_BAD_ARGUMENT);
    EXPECT_EQ(Z_Close_Context(bare), Z_OK);
    EXPECT_EQ(Z_Close_Context(curve), Z_OK);
}

// Four threads mix private contexts with one shared context. The threads only count failures, and
// the main thread asserts once they have all ended.
TEST(ZeltKeys, ThreadsSignVerifyAndAgreeAtOnceWithoutInterfering)
{
    Bytes pub;
    Bytes block;
    const ZHandle shared_context = open_key_context(0, "shared", &pub, &block);
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop goes on changing it while the threads run. The
        // rest is captured by reference and outlives them, as they are joined before the function
        // ends.
        threads.emplace_back([&, t] {
            // Each thread opens its own copy of the key and signs with it, while
            // all of them also use the shared context.
            const ZHandle own = open_context();
            if (load_key(own, block, "shared") != Z_OK)
                ++failures;
            for (int i = 0; i < 10; ++i) {
                // Thread and round number make each digest different, so a signature that slipped
                // from one thread to another would fail to verify.
                std::uint8_t digest[32] = {static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(i)};
                std::uint8_t signature[72];
                // The length goes in as the buffer size and comes out as the signature size, so it
                // is set afresh in each round.
                std::uint32_t length = sizeof signature;
                // Even rounds sign with the thread's own copy, odd rounds with the shared context.
                // Both hold the same private key, so one public value verifies either.
                const ZHandle signer = i % 2 == 0 ? own : shared_context;
                if (Z_Sign(signer, digest, 32, signature, &length) != Z_OK ||
                    Z_Verify(shared_context, pub.data(), 73, digest, 32, signature, length) != Z_OK)
                    ++failures;
                ZHandle key = Z_INVALID_HANDLE;
                // The context's own public value also serves as the one-time value, being a valid
                // point at hand. The agreed key is destroyed in each round so that keys do not
                // pile up.
                if (Z_Agree_Key(own, 0, 0, pub.data(), 73, 0, pub.data(), 73, 32, &key) != Z_OK ||
                    Z_Destroy_Symmetric_Key(own, key) != Z_OK)
                    ++failures;
            }
            if (Z_Close_Context(own) != Z_OK)
                ++failures;
        });
    }
    // Joining has to come before the counter is read and before the shared context is closed,
    // since the threads use both.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(Z_Close_Context(shared_context), Z_OK);
}
