// Symmetric keys: wrapping, encrypted buffers and sharing with public values.
#include "key_test_support.h"
#include "support/log_capture.h"
#include "support/log_to_stderr.h"
#include "support/status_assertions.h"

using namespace vc::test;

namespace {

// Gives each test its own session, one asymmetric key pair and the public value of that pair. Keys
// made by key() hang from this pair, so they share one context and can wrap one another. A copy
// would still refer to the crypto member of the session it was copied from, so pass this by
// reference.
struct Keys
{
    // Must stay above crypto: members are initialised in declaration order, and crypto binds to a
    // part of session.
    KeySession session;
    manager& crypto = session.crypto;
    asymmetric_ref pair;
    ClearBuffer pair_public;
    Keys()
    {
        // Required output of the call that the tests have no use for, so it is dropped when the
        // constructor ends.
        ClearBuffer block;
        crypto.make_asymmetric_key(0, bytes_of("owner"), pair_public, block, pair);
    }
    // Every call makes a new key under pair, so two calls give keys that don't open each other's
    // packages. A live key also counts in count_records(), which matters to tests that compare
    // that number.
    symmetric_ref key()
    {
        symmetric_ref made;
        crypto.make_symmetric_key(pair, made);
        return made;
    }
    // True when b opens what a encrypts (so both are the same key).
    bool same_key(const symmetric_ref& a, const symmetric_ref& b)
    {
        ClearBuffer package, opened;
        // Keys are compared by behaviour, since the test has only handles: b must open the package
        // and also give back the same bytes. A refusal by b simply yields false.
        crypto.encrypt_buffer_with_symmetric_key(bytes_of("probe bytes"), a, package);
        return crypto.decrypt_buffer_with_symmetric_key(package, b, opened).is_ok() &&
               opened == bytes_of("probe bytes");
    }
};

} // namespace

// Follows one key through two wrappings. Both unwrapped copies are compared with the original key
// by use, not by handle.
TEST(SymmetricKeys, AWrappedKeyUnwrapsToTheSameKeyAndRewrapsUnderAnother)
{
    Keys k;
    const symmetric_ref wrapping = k.key();
    symmetric_ref key;
    k.crypto.make_symmetric_key(wrapping, key); // second form: same context
    ClearBuffer wrapped;
    k.crypto.encrypt_symmetric_key_with_symmetric_key(wrapping, key, wrapped);
    EXPECT_EQ(wrapped.GetSize(), 48u);
    symmetric_ref unwrapped;
    ASSERT_TRUE(IsOk(k.crypto.decrypt_symmetric_key_with_symmetric_key(wrapped, wrapping, unwrapped)));
    EXPECT_TRUE(k.same_key(key, unwrapped));
    // Counter-check for same_key: it has to be able to say no, otherwise the positive results here
    // would prove nothing.
    EXPECT_FALSE(k.same_key(key, wrapping));

    const symmetric_ref other = k.key();
    ClearBuffer rewrapped;
    // The new wrapping key comes first and the old one second, the reverse of what one might
    // expect. The result then opens with other alone as the wrapping key.
    ASSERT_TRUE(
        IsOk(k.crypto.reencrypt_symmetric_key_with_symmetric_key(other, wrapping, wrapped, rewrapped)));
    symmetric_ref again;
    ASSERT_TRUE(IsOk(k.crypto.decrypt_symmetric_key_with_symmetric_key(rewrapped, other, again)));
    EXPECT_TRUE(k.same_key(key, again));
}

// Each bad input goes through both decrypt and reencrypt. Both must refuse with the same detail
// after their own name, leave their output as it was, log one message and keep the number of
// records.
TEST(SymmetricKeys, WrappedKeysThatDoNotOpenAreRefusedWithoutChangingAnything)
{
    Keys k;
    const symmetric_ref wrapping = k.key();
    const symmetric_ref key = k.key();
    ClearBuffer wrapped;
    k.crypto.encrypt_symmetric_key_with_symmetric_key(wrapping, key, wrapped);
    struct Case
    {
        const char* name;
        ClearBuffer bytes;
        // True passes stranger as the unwrapping key in place of the one that really wrapped the
        // bytes.
        bool other_key;
        std::string detail; // the reason after the function's name
    };
    ClearBuffer tampered(wrapped), truncated(wrapped), extended(wrapped);
    // XOR with a non-zero value is sure to change the byte, while the length stays valid, so only
    // the content is wrong.
    tampered[10] ^= 4;
    // Wrong lengths in both directions: the wrapped key has 48 bytes, so this one has 40 and the
    // extended one 56.
    truncated.SetSize(wrapped.GetSize() - 8);
    extended.Append("12345678", 8);
    // Built from the library's constant, so the expected text follows its value. The empty case
    // has a detail of its own without an error number.
    const std::string not_authentic = "can't unwrap key: error " + std::to_string(Z_ERROR_AUTHENTICATION);
    const Case cases[] = {
        {"wrong key", wrapped, true, not_authentic},
        {"tampered", tampered, false, not_authentic},
        {"truncated", truncated, false, not_authentic},
        {"extended", extended, false, not_authentic},
        {"empty", ClearBuffer(), false, "can't unwrap key: empty"},
    };
    // Has to exist before the records are counted, because it adds one itself and the loop expects
    // the count to stay exactly the same.
    const symmetric_ref stranger = k.key();
    const std::size_t records = k.crypto.count_records();
    for (const Case& c : cases) {
        // A new capture for each case, so the comparison below sees just the two messages of this
        // round.
        LogCapture log;
        symmetric_ref out;
        ClearBuffer rewrapped = bytes_of("untouched");
        const std::string decrypt_reason =
            "vellumcrest_crypto_manager::decrypt_symmetric_key_with_symmetric_key: " + c.detail;
        const std::string reencrypt_reason =
            "vellumcrest_crypto_manager::reencrypt_symmetric_key_with_symmetric_key: " + c.detail;
        EXPECT_TRUE(IsRefused(k.crypto.decrypt_symmetric_key_with_symmetric_key(
                                  c.bytes, c.other_key ? stranger : wrapping, out),
                              decrypt_reason))
            << c.name;
        EXPECT_FALSE(out.is_set()) << c.name;
        // The stranger is the new wrapping key in every case, and a valid one. The refusal
        // therefore comes from opening c.bytes with the old key, the second argument.
        EXPECT_TRUE(IsRefused(k.crypto.reencrypt_symmetric_key_with_symmetric_key(
                                  stranger, c.other_key ? stranger : wrapping, c.bytes, rewrapped),
                              reencrypt_reason))
            << c.name;
        EXPECT_EQ(rewrapped, bytes_of("untouched")) << c.name;
        // Compares the whole list, so an extra message, a missing one or a changed order fails
        // too.
        EXPECT_EQ(log.messages(), (std::vector<std::string>{decrypt_reason, reencrypt_reason})) << c.name;
        EXPECT_EQ(k.crypto.count_records(), records) << c.name;
    }
}

TEST(SymmetricKeys, BuffersDirectAndIndirectOpenOnlyWithTheirKey)
{
    Keys k;
    const symmetric_ref key = k.key();
    // 300 + 4 = 304 bytes, with a different ending so that a result cut short or misplaced at the
    // end would show.
    const ClearBuffer plain = bytes_of(std::string(300, 'a') + "tail");
    ClearBuffer package, opened;
    k.crypto.encrypt_buffer_with_symmetric_key(plain, key, package);
    ASSERT_TRUE(IsOk(k.crypto.decrypt_buffer_with_symmetric_key(package, key, opened)));
    EXPECT_EQ(opened, plain);
    // Opened in place: the package is read whole before it is replaced.
    ClearBuffer in_place(package);
    ASSERT_TRUE(IsOk(k.crypto.decrypt_buffer_with_symmetric_key(in_place, key, in_place)));
    EXPECT_EQ(in_place, plain);

    ClearBuffer wrapped1, package1, wrapped2, package2, out;
    k.crypto.indirect_encrypt_buffer_with_symmetric_key(key, plain, wrapped1, package1);
    k.crypto.indirect_encrypt_buffer_with_symmetric_key(key, plain, wrapped2, package2);
    // Same key and same plain text, yet both outputs differ between the calls. The mixed pair
    // tested further down relies on this.
    EXPECT_NE(wrapped1, wrapped2);
    EXPECT_NE(package1, package2);
    ASSERT_TRUE(IsOk(k.crypto.indirect_decrypt_buffer_with_symmetric_key(key, wrapped1, package1, out)));
    EXPECT_EQ(out, plain);

    // Refusals: a changed package, another key, a wrapped key of another buffer.
    LogCapture log;
    ClearBuffer tampered(package);
    tampered[tampered.GetSize() - 1] ^= 1;
    // One buffer serves as output for all four refusals and is compared once at the end, so its
    // marker must survive each of them.
    ClearBuffer untouched = bytes_of("untouched");
    const char* const kInvalidHmac =
        "vellumcrest_crypto_manager::unwrap_package: can't unwrap package: invalid hmac";
    EXPECT_TRUE(
        IsRefused(k.crypto.decrypt_buffer_with_symmetric_key(tampered, key, untouched), kInvalidHmac));
    EXPECT_TRUE(
        IsRefused(k.crypto.decrypt_buffer_with_symmetric_key(package, k.key(), untouched), kInvalidHmac));
    // wrapped2 does open under key, but it yields the key of the other package. The refusal
    // therefore comes from the package check and not from the unwrapping.
    EXPECT_TRUE(
        IsRefused(k.crypto.indirect_decrypt_buffer_with_symmetric_key(key, wrapped2, package1, untouched),
                  kInvalidHmac));
    // Here the first step already fails: a new key can't open wrapped1, so the reason names the
    // key function instead of unwrap_package.
    EXPECT_TRUE(IsRefused(
        k.crypto.indirect_decrypt_buffer_with_symmetric_key(k.key(), wrapped1, package1, untouched),
        "vellumcrest_crypto_manager::decrypt_symmetric_key_with_symmetric_key: can't unwrap key: error " +
            std::to_string(Z_ERROR_AUTHENTICATION)));
    EXPECT_EQ(untouched, bytes_of("untouched"));
}

// Two packages share one wrapped key. A bad wrapped key fails the whole call, while a bad package
// fails only its own entry.
TEST(SymmetricKeys, PackagesUnderOneWrappedKeyOpenEachOnItsOwn)
{
    Keys k;
    const symmetric_ref key = k.key();
    const symmetric_ref inner = k.key();
    ClearBuffer wrapped, first, second;
    k.crypto.encrypt_symmetric_key_with_symmetric_key(key, inner, wrapped);
    k.crypto.encrypt_buffer_with_symmetric_key(bytes_of("first part"), inner, first);
    k.crypto.encrypt_buffer_with_symmetric_key(bytes_of(std::string(400, 'b')), inner, second);
    ClearBuffer tampered(second);
    tampered[tampered.GetSize() - 1] ^= 1;
    // Taken while key and inner are alive but before other is made.
    const std::size_t records = k.crypto.count_records();
    LogCapture log;

    struct Case
    {
        const char* what;
        const symmetric_ref* key;
        const ClearBuffer* second;
        bool opens; // the wrapped key
        bool second_opens;
    };
    // Made after the count above, so it accounts for the + 1 expected in the loop.
    const symmetric_ref other = k.key();
    const Case cases[] = {
        {"both open", &key, &second, true, true},
        {"the second altered", &key, &tampered, true, false},
        {"another key", &other, &second, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearBuffer first_out = bytes_of("untouched");
        ClearBuffer second_out = bytes_of("untouched");
        // Each entry holds a package, the buffer for its result and a status that the call fills
        // in. Rebuilt for each case, so no status carries over.
        manager::package_to_open parts[] = {{&first, &first_out, {}}, {c.second, &second_out, {}}};
        // The returned status speaks for the wrapped key alone. In the second row it is ok
        // although one package was altered; that failure shows only in parts[1].status.
        EXPECT_EQ(IsOk(k.crypto.indirect_decrypt_buffers_with_symmetric_key(*c.key, wrapped, parts)),
                  c.opens);
        EXPECT_EQ(first_out, c.opens ? bytes_of("first part") : bytes_of("untouched"));
        // Entry statuses are looked at only when the wrapped key opened; for the other case the
        // test settles nothing about them.
        if (c.opens)
            EXPECT_EQ(parts[1].status.is_ok(), c.second_opens);
        EXPECT_EQ(second_out, c.second_opens ? bytes_of(std::string(400, 'b')) : bytes_of("untouched"));
        // The inner key lived for the call only.
        EXPECT_EQ(k.crypto.count_records(), records + 1);
    }
}

TEST(SymmetricKeys, ASharedKeyOpensOnlyWithTheRecipientsOwnKeyPair)
{
    Keys k;
    const symmetric_ref key = k.key();
    manager::shared_key shared, twice;
    ASSERT_TRUE(IsOk(k.crypto.share_symmetric_key(key, k.pair_public, shared)));
    ASSERT_TRUE(IsOk(k.crypto.share_symmetric_key(key, k.pair_public, twice)));
    EXPECT_NE(shared, twice); // a fresh one-time key pair every time

    symmetric_ref received;
    ASSERT_TRUE(IsOk(k.crypto.check_receive_shared_symmetric_key(shared, k.pair, k.pair_public, received)));
    EXPECT_TRUE(k.same_key(key, received));
    // The second receive form hands the key over wrapped under a key of ours.
    const symmetric_ref wrapping = k.key();
    ClearBuffer wrapped;
    // Unlike the check form, this overload takes the public value first and the shared key second,
    // and it gives back wrapped bytes instead of a handle.
    ASSERT_TRUE(IsOk(k.crypto.receive_shared_symmetric_key(k.pair_public, twice, k.pair, wrapping, wrapped)));
    symmetric_ref unwrapped;
    ASSERT_TRUE(IsOk(k.crypto.decrypt_symmetric_key_with_symmetric_key(wrapped, wrapping, unwrapped)));
    EXPECT_TRUE(k.same_key(key, unwrapped));

    // Another recipient, a changed one-time value or wrapped key: refused and logged.
    asymmetric_ref stranger;
    ClearBuffer stranger_public, block;
    k.crypto.make_asymmetric_key(0, bytes_of("stranger"), stranger_public, block, stranger);
    manager::shared_key changed_value(shared), changed_key(shared), empty;
    changed_value.one_time_public_value[20] ^= 1;
    changed_key.wrapped_key[0] ^= 1;
    // Each row spoils one thing: the whole key pair, only the public value passed with the right
    // pair, one byte of either part of the shared key, or everything by leaving it empty.
    struct Case
    {
        const char* name;
        const manager::shared_key& shared;
        const asymmetric_ref& own;
        const ClearBuffer& own_public;
    } const cases[] = {
        {"other key pair", shared, stranger, stranger_public},
        {"own key with another public value", shared, k.pair, stranger_public},
        {"changed one-time value", changed_value, k.pair, k.pair_public},
        {"changed wrapped key", changed_key, k.pair, k.pair_public},
        {"empty", empty, k.pair, k.pair_public},
    };
    for (const Case& c : cases) {
        LogCapture log;
        symmetric_ref out;
        const vc::Status checked =
            k.crypto.check_receive_shared_symmetric_key(c.shared, c.own, c.own_public, out);
        const vc::Status received = k.crypto.receive_shared_symmetric_key(c.shared, c.own, c.own_public, out);
        EXPECT_TRUE(IsRefused(checked)) << c.name;
        // The four-argument receive form must give the very reason of the check form, including
        // that function's name, so the log holds the same text twice.
        EXPECT_TRUE(IsRefused(received, checked.reason())) << c.name;
        EXPECT_FALSE(out.is_set()) << c.name;
        EXPECT_EQ(log.messages(), (std::vector<std::string>{checked.reason(), received.reason()})) << c.name;
        // rfind with position 0 can match only at the start, so this is a prefix test. The error
        // number after it is left open, as it may differ between cases.
        EXPECT_EQ(checked.reason().rfind(
                      "vellumcrest_crypto_manager::check_receive_shared_symmetric_key: error ", 0),
                  0u)
            << checked.reason();
    }
}

TEST(SymmetricKeys, SharingWithAListKeepsTheOrderAndRefusesABadPublicValue)
{
    Keys k;
    const symmetric_ref key = k.key();
    std::vector<asymmetric_ref> pairs(3);
    std::vector<ClearBuffer> publics(3);
    for (int i = 0; i < 3; ++i) {
        ClearBuffer block;
        k.crypto.make_asymmetric_key(0, bytes_of("r"), publics[i], block, pairs[i]);
    }
    // Has to be empty on entry: a filled output array is a fatal program error, as the death test
    // below shows.
    std::vector<manager::shared_key> shared;
    ASSERT_TRUE(IsOk(k.crypto.share_symmetric_key(key, publics, shared)));
    ASSERT_EQ(shared.size(), 3u);
    // Entry i must open with pair i, which proves that the results keep the order of the public
    // values.
    for (int i = 0; i < 3; ++i) {
        symmetric_ref received;
        ASSERT_TRUE(
            IsOk(k.crypto.check_receive_shared_symmetric_key(shared[i], pairs[i], publics[i], received)))
            << i;
        EXPECT_TRUE(k.same_key(key, received));
    }

    // A public value of another user that is not a point of the curve.
    LogCapture log;
    std::vector<ClearBuffer> bad = publics;
    // The middle one of three is spoiled, so a valid value comes before it. The output must still
    // stay empty, with no partial result for the first.
    bad[1][bad[1].GetSize() - 1] ^= 1;
    std::vector<manager::shared_key> none;
    const char* const kInvalid = "vellumcrest_crypto_manager::share_symmetric_key: invalid public value";
    EXPECT_TRUE(IsRefused(k.crypto.share_symmetric_key(key, bad, none), kInvalid));
    EXPECT_TRUE(none.empty());
    manager::shared_key single;
    EXPECT_TRUE(IsRefused(k.crypto.share_symmetric_key(key, ClearBuffer(), single), kInvalid));
    // One message for each refused call: the list form logs the bad value once, with the same text
    // as the single form.
    EXPECT_EQ(log.messages(), (std::vector<std::string>{kInvalid, kInvalid}));
}

// Misuse by the caller ends the process, unlike bad input data, which the tests above see refused
// with a status.
TEST(SymmetricKeysDeath, ProgramErrorsAreFatal)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; they get their
        // Keys from the child process.
        void (*run)(Keys&);
        const char* function;
    } const cases[] = {
        {"non-empty out array",
         [](Keys& k) {
             std::vector<manager::shared_key> out(1);
             (void)k.crypto.share_symmetric_key(k.key(), std::vector<ClearBuffer>{k.pair_public}, out);
         },
         "vellumcrest_crypto_manager::share_symmetric_key"},
        {"keys of two contexts",
         [](Keys& k) {
             // A second pair in the same manager gives foreign another context than k.key(), so
             // wrapping one with the other is the fatal step.
             asymmetric_ref other;
             ClearBuffer public_value, block;
             k.crypto.make_asymmetric_key(0, bytes_of("o"), public_value, block, other);
             symmetric_ref foreign;
             k.crypto.make_symmetric_key(other, foreign);
             ClearBuffer wrapped;
             k.crypto.encrypt_symmetric_key_with_symmetric_key(k.key(), foreign, wrapped);
         },
         "vellumcrest_crypto_manager::encrypt_symmetric_key_with_symmetric_key"},
    };
    for (const Case& c : cases) {
        // The statement runs in a child process. Logging goes to stderr there because that is the
        // output matched against c.function, which shows that the exit came from the intended call
        // and not from the setup.
        EXPECT_EXIT(
            {
                log_to_stderr();
                Keys k;
                c.run(k);
            },
            ::testing::ExitedWithCode(255), c.function)
            << c.name;
    }
}
