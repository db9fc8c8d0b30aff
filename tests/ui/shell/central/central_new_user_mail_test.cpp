// The new-user e-mail: one message per user, temporary pass phrases only
// over a transport that protects them, and the boxes on failure.
#include "central_fixture.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"

#include <gtest/gtest.h>

namespace vc::test {
namespace {

// The four lists run in parallel: index 0 of each describes bob, index 1 carol, index 2 dave.
// Passphrases() follows the same order and length, so a user added to one list has to be added to
// all of them, and to the expected count of three messages.
const QStringList kAddresses = {"bob@example.org", "carol@example.org", "dave@example.org"};
const QStringList kUsers = {"bob", "carol", "dave"};
const QStringList kOffices = {"office", "office", "office"};
const QStringList kNames = {"Bob B", "Carol C", "Dave D"};

// Each phrase ends in "temp". The transport test searches every body for "temp" followed by a line
// end to see whether a phrase went out, so a phrase with another ending would slip past that
// check.
std::vector<ObfuscatedString> Passphrases()
{
    return {ObfuscatedString("bob temp"), ObfuscatedString("carol temp"), ObfuscatedString("dave temp")};
}

// Keeps the order in which the prompter lists its boxes, because the tests read the texts by
// position and also compare their number.
std::vector<QString> Prompts(const ShellHarness& harness)
{
    std::vector<QString> texts;
    for (const AskedPrompt& asked : harness.prompter.asked())
        texts.push_back(asked.text);
    return texts;
}

TEST(CentralNewUserMail, EmptyListsShowNothing)
{
    CentralFixture f;
    // No answer is queued on the prompter here, since empty lists must end the call before any
    // box, even the closing one.
    f.central->SendNewUserEmail({}, {}, {}, {}, nullptr);
    EXPECT_TRUE(f.harness.mail.sent.empty());
    EXPECT_TRUE(f.harness.prompter.asked().empty());
}

TEST(CentralNewUserMail, PassPhrasesTravelOnlyOverAProtectedTransport)
{
    struct Case
    {
        const char* what;
        bool with_passphrases;
        bool protects;
        const char* bob_password;
        bool names_users; // the box naming who needs theirs another way
    };
    // The placeholder stands in the mail both when no phrases were given and when the transport
    // cannot protect them. Only the second case also brings the extra box, because only there does
    // a phrase exist that the user must get another way.
    const Case cases[] = {
        {"no pass phrases", false, true, "(contact Security Officer)", false},
        {"protected transport", true, true, "bob temp", false},
        {"unprotected transport", true, false, "(contact Security Officer)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fixture for each case keeps sent mails and asked boxes from adding up, so the
        // counts of three mails and one or two boxes hold in every round.
        CentralFixture f;
        f.harness.mail.protects_content = c.protects;
        // This answer serves the closing box. The unprotected case needs a second one for the box
        // that names the users, and as both are Ok it does not matter which box takes which.
        f.harness.prompter.Answer(PromptAnswer::Ok);
        if (c.names_users)
            f.harness.prompter.Answer(PromptAnswer::Ok);
        const std::vector<ObfuscatedString> passphrases = Passphrases();
        // A null pointer means that no phrases were given at all, which is different from phrases
        // that are held back. The vector is a local of the loop body and outlives the call.
        f.central->SendNewUserEmail(kAddresses, kUsers, kOffices, kNames,
                                    c.with_passphrases ? &passphrases : nullptr);

        ASSERT_EQ(f.harness.mail.sent.size(), 3u);
        const vc::shell::MailMessage& first = f.harness.mail.sent[0];
        EXPECT_EQ(first.subject, "Your new Vellumcrest account info");
        EXPECT_EQ(first.to_address, "bob@example.org");
        EXPECT_EQ(first.from_address, "alice@example.org");
        EXPECT_TRUE(first.body.startsWith("Bob B,\r\n\r\nWelcome to Vellumcrest."));
        EXPECT_TRUE(first.body.contains("by Alice Example (alice)"));
        // The label before the value and the line end after it pin the whole field, so a phrase
        // that is cut short or followed by more text fails.
        EXPECT_TRUE(first.body.contains(QStringLiteral("  Temporary password: ") + c.bob_password + "\r\n"));
        // Looks at all three mails, not only bob's. The expected value is true for the protected
        // case alone: without phrases it is true && false, and on the unprotected transport false
        // && true.
        for (const vc::shell::MailMessage& message : f.harness.mail.sent)
            EXPECT_EQ(message.body.contains("temp\r\n"), !c.names_users && c.with_passphrases);

        const std::vector<QString> prompts = Prompts(f.harness);
        // An assertion that stops the test, since prompts[0] and prompts.back() are read next and
        // need at least one entry.
        ASSERT_EQ(prompts.size(), c.names_users ? 2u : 1u);
        if (c.names_users) {
            // The box with the names comes before the closing box and lists the users one to a
            // line, in the order of the call.
            EXPECT_TRUE(prompts[0].endsWith("bob\ncarol\ndave"));
        }
        EXPECT_EQ(prompts.back(), "Email has successfully been sent to the new users.");
    }
}

TEST(CentralNewUserMail, TheLastBoxSaysWhetherTheMailWentOrWaitsInTheMailProgram)
{
    struct Case
    {
        const char* what;
        bool hands_over;
        const char* last_box;
    };
    const Case cases[] = {
        {"sent by SMTP", false, "Email has successfully been sent to the new users."},
        {"handed to the mail program", true,
         "The emails to the new users have been opened in your mail program.\n\nSend them from there."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CentralFixture f;
        // Changes only how the sender says it delivers. The three messages reach it in both cases,
        // so the closing text is the one thing that differs.
        f.harness.mail.hands_over = c.hands_over;
        f.harness.prompter.Answer(PromptAnswer::Ok);
        f.central->SendNewUserEmail(kAddresses, kUsers, kOffices, kNames, nullptr);
        EXPECT_EQ(f.harness.mail.sent.size(), 3u);
        // Comparing the whole vector also fails on an additional box, not just on a wrong text.
        EXPECT_EQ(Prompts(f.harness), std::vector<QString>{c.last_box});
    }
}

TEST(CentralNewUserMail, APassPhraseWithNonAsciiCharactersReachesTheMailUnchanged)
{
    CentralFixture f;
    f.harness.mail.protects_content = true;
    f.harness.prompter.Answer(PromptAnswer::Ok);
    // The text mixes characters of two, three and four bytes in UTF-8, so a detour through a
    // single-byte character set anywhere on the way would damage it.
    const QString passphrase = QString::fromUtf8("Grüße – 秘密 🔑");
    const std::vector<ObfuscatedString> passphrases{ObfuscatedString(passphrase.toUtf8().constData())};
    f.central->SendNewUserEmail({kAddresses[0]}, {kUsers[0]}, {kOffices[0]}, {kNames[0]}, &passphrases);
    ASSERT_EQ(f.harness.mail.sent.size(), 1u);
    // The words that follow the phrase are part of the expected text, so bytes lost or added at
    // its end are noticed.
    EXPECT_TRUE(f.harness.mail.sent[0].body.contains(QStringLiteral("  Temporary password: ") + passphrase +
                                                     "\r\n\r\nIf you have any further questions"));
}

TEST(CentralNewUserMail, AFailureForTheSecondUserAnsweredNoEndsTheSending)
{
    CentralFixture f;
    f.harness.mail.refuse = true;
    // Yes after bob's failure moves on to carol, and No after hers ends the loop. A try for dave
    // would have shown a third box, which the count of two rules out.
    f.harness.prompter.Answer(PromptAnswer::Yes).Answer(PromptAnswer::No);
    f.central->SendNewUserEmail(kAddresses, kUsers, kOffices, kNames, nullptr);
    EXPECT_TRUE(f.harness.mail.sent.empty());
    const std::vector<QString> prompts = Prompts(f.harness);
    ASSERT_EQ(prompts.size(), 2u);
    // The question about the other users is part of the text while someone is still left to try.
    // With carol, dave is left, so it appears again.
    EXPECT_EQ(prompts[0], "Unable to send email for user bob.\n\nthe mail transport refused the "
                          "message\n\nContinue with other users?");
    EXPECT_EQ(prompts[1], "Unable to send email for user carol.\n\nthe mail transport refused the "
                          "message\n\nContinue with other users?");
}

TEST(CentralNewUserMail, AFailureForTheLastUserEndsWithoutTheSuccessBox)
{
    CentralFixture f;
    f.harness.mail.refuse = true;
    f.harness.prompter.Answer(PromptAnswer::Ok);
    // With one user the first is also the last, so the failure box has nothing to ask and takes a
    // plain Ok. The count of one shows that no success box follows it.
    f.central->SendNewUserEmail({kAddresses[0]}, {kUsers[0]}, {kOffices[0]}, {kNames[0]}, nullptr);
    ASSERT_EQ(f.harness.prompter.asked().size(), 1u);
    EXPECT_EQ(f.harness.prompter.asked()[0].text,
              "Unable to send email for user bob.\n\nthe mail transport refused the message");
}

} // namespace
} // namespace vc::test
