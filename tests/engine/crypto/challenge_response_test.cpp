// Login challenges and responses, and the refusal of bad login inputs from
// the server as a failed login.
#include "key_test_support.h"
#include "support/log_capture.h"
#include "support/log_to_stderr.h"
#include "support/status_assertions.h"

using namespace vc::test;

namespace {

// A fixed set of valid inputs, so a response can be computed again and compared. Tests copy or
// rebuild it and change one field at a time.
struct Inputs
{
    std::int32_t curve = 0;
    ClearBuffer data1 = bytes_of("client transport key data");
    ClearBuffer data2 = bytes_of("server key data");
    ClearBuffer secret = filled(64, 0x42);
    // It must be 32 bytes and not all zero, or make_response ends the process.
    ClearBuffer challenge = filled(32, 0x17);
};

// Uses make_response, which treats bad input as fatal, so callers must pass valid inputs unless
// they expect the process to exit.
ClearBuffer respond(manager& crypto, const Inputs& in)
{
    ClearBuffer response;
    crypto.make_response(in.curve, in.data1, in.data2, in.secret, in.challenge, response);
    return response;
}

} // namespace

TEST(ChallengeResponse, ChallengesAre32NonZeroRandomBytes)
{
    KeySession session;
    ClearBuffer first, second;
    session.crypto.make_challenge(first);
    session.crypto.make_challenge(second);
    EXPECT_EQ(first.GetSize(), 32u);
    EXPECT_FALSE(first.IsZero());
    EXPECT_NE(first, second);
}

// Equal inputs must give equal responses, since the other side recomputes the value to check it. A
// field left out of the computation would show as an unchanged response below.
TEST(ChallengeResponse, TheResponseIsFixedByEveryInputAndChangesWithAnyOfThem)
{
    KeySession session;
    const Inputs base;
    const ClearBuffer expected = respond(session.crypto, base);
    EXPECT_EQ(expected.GetSize(), 32u); // the HMAC size of curve 0
    EXPECT_EQ(respond(session.crypto, base), expected);

    // The lambdas capture nothing, so they convert to plain function pointers. Apart from the
    // curve case, each flips a single bit, at the first, last or a middle byte.
    struct Change
    {
        const char* name;
        void (*apply)(Inputs&);
    } const changes[] = {
        {"curve index", [](Inputs& in) { in.curve = 1; }},
        {"data 1", [](Inputs& in) { in.data1[0] ^= 1; }},
        {"data 2", [](Inputs& in) { in.data2[in.data2.GetSize() - 1] ^= 0x80; }},
        {"secret", [](Inputs& in) { in.secret[63] ^= 1; }},
        {"challenge", [](Inputs& in) { in.challenge[5] ^= 1; }},
    };
    for (const Change& c : changes) {
        // Built anew for each case so that the changes do not add up.
        Inputs changed;
        c.apply(changed);
        EXPECT_NE(respond(session.crypto, changed), expected) << c.name;
    }
}

TEST(ChallengeResponse, CheckAcceptsOnlyTheExactResponse)
{
    KeySession session;
    const Inputs in;
    const ClearBuffer response = respond(session.crypto, in);
    auto check = [&](const ClearBuffer& received) {
        return session.crypto.check_response(in.curve, in.data1, in.data2, in.secret, in.challenge, received);
    };
    EXPECT_TRUE(check(response));
    ClearBuffer shorter(response);
    // A 31-byte prefix of the right answer. A comparison over the received length alone would
    // accept it.
    shorter.SetSize(response.GetSize() - 1);
    EXPECT_FALSE(check(shorter));
    ClearBuffer longer(response);
    // The length is given because the added byte is itself zero. The 33-byte result would pass a
    // comparison that stopped after 32 bytes.
    longer.Append("\0", 1);
    EXPECT_FALSE(check(longer));
    ClearBuffer changed(response);
    changed[response.GetSize() - 1] ^= 1;
    EXPECT_FALSE(check(changed));
    EXPECT_FALSE(check(ClearBuffer()));
}

// The curve index and the challenge come from the server, so bad values must give a refusal the
// client can report, not end the process.
TEST(ChallengeResponse, BadLoginInputsFromTheServerAreAFailedLoginNotAnError)
{
    KeySession session;
    struct Case
    {
        const char* name;
        std::int32_t curve;
        ClearBuffer challenge;
        const char* detail; // the logged reason after the function's name
    } const cases[] = {
        {"security level 3", 3, filled(32, 1), "refused: invalid security level 3"},
        {"security level -1", -1, filled(32, 1), "refused: invalid security level -1"},
        {"31-byte challenge", 0, filled(31, 1), "refused: invalid challenge"},
        {"33-byte challenge", 0, filled(33, 1), "refused: invalid challenge"},
        {"empty challenge", 0, ClearBuffer(), "refused: invalid challenge"},
        {"zero challenge", 0, filled(32, 0), "refused: invalid challenge"},
    };
    const Inputs in;
    for (const Case& c : cases) {
        // A new capture for each case, so the list compared below holds only that case's messages.
        LogCapture log;
        ClearBuffer response;
        const std::string reason =
            std::string("vellumcrest_crypto_manager::make_login_response: ") + c.detail;
        EXPECT_TRUE(IsRefused(
            session.crypto.make_login_response(c.curve, in.data1, in.data2, in.secret, c.challenge, response),
            reason))
            << c.name;
        EXPECT_EQ(response.GetSize(), 0u) << c.name;
        // check_response applies the same input rules and answers false. The received value has
        // the 32 bytes of a curve 0 response, and the log shows that the inputs were the reason.
        EXPECT_FALSE(
            session.crypto.check_response(c.curve, in.data1, in.data2, in.secret, c.challenge, filled(32, 1)))
            << c.name;
        // Exactly two messages in call order, with the same detail under each function's own name.
        EXPECT_EQ(log.messages(),
                  (std::vector<std::string>{
                      reason, std::string("vellumcrest_crypto_manager::check_response: ") + c.detail}))
            << c.name;
    }
}

TEST(ChallengeResponse, OwnBadInputsToMakeResponseAreAProgramError)
{
    // The block runs in a child process. Logging goes to stderr there because the expected
    // function name is matched against that output.
    EXPECT_EXIT(
        {
            log_to_stderr();
            KeySession session;
            Inputs in;
            in.challenge = filled(32, 0);
            respond(session.crypto, in);
        },
        ::testing::ExitedWithCode(255), "vellumcrest_crypto_manager::make_response");
}

// Each side answers the other's challenge with a digest of the pass phrase. The phrase itself is
// not an argument of any response or check.
TEST(ChallengeResponse, AFullLoginProvesThePassphraseBothWays)
{
    KeySession session;
    manager& crypto = session.crypto;
    const ObfuscatedString passphrase("the user's pass phrase");
    // What the server stores: salt, round count and digest.
    ClearBuffer salt, server_digest;
    std::int32_t rounds = 0;
    // Salt and round count are outputs here and inputs of make_login_digest, which is how the
    // client arrives at the same digest.
    crypto.make_hashed_passphrase(passphrase, salt, rounds, server_digest);

    ClearBuffer server_challenge, client_challenge;
    crypto.make_challenge(server_challenge);
    crypto.make_challenge(client_challenge);
    const ClearBuffer data1 = bytes_of("client"), data2 = bytes_of("server");

    ClearBuffer client_digest, client_response, server_response;
    ASSERT_TRUE(IsOk(crypto.make_login_digest(passphrase, salt, rounds, client_digest)));
    // The client answers with the refusing form because the challenge comes from the server. The
    // server's own answer below uses make_response.
    ASSERT_TRUE(
        IsOk(crypto.make_login_response(0, data1, data2, client_digest, server_challenge, client_response)));
    EXPECT_TRUE(crypto.check_response(0, data1, data2, server_digest, server_challenge, client_response));
    crypto.make_response(0, data1, data2, server_digest, client_challenge, server_response);
    EXPECT_TRUE(crypto.check_response(0, data1, data2, client_digest, client_challenge, server_response));

    // A wrong pass phrase gives a response the server refuses.
    ClearBuffer wrong_digest, wrong_response;
    // Making a digest from the wrong phrase succeeds. The mistake shows only when the server
    // checks the response against its stored digest.
    ASSERT_TRUE(IsOk(crypto.make_login_digest(ObfuscatedString("guess"), salt, rounds, wrong_digest)));
    ASSERT_TRUE(
        IsOk(crypto.make_login_response(0, data1, data2, wrong_digest, server_challenge, wrong_response)));
    EXPECT_FALSE(crypto.check_response(0, data1, data2, server_digest, server_challenge, wrong_response));
}
