// The system's own messages between two running clients over the stand-in
// office: bob views alice's message that asks for a receipt and answers Yes,
// and the receipt reaches alice's inbox; bob's welcome message lands in his
// inbox and his sent messages.
#include "ui/messages/messages_over_office.h"
#include "ui/shell/ports/port_results.h"

namespace vc::test {
namespace {

class SystemMessagesOverOffice : public MessagesOverOffice
{
protected:
    // Key signing on demand goes through the window's dialogs.
    struct SigningPerson : Person
    {
        SigningPerson(SystemMessagesOverOffice& test, const std::string& user) : Person(test, user)
        {
            controller.SetSystemPorts({&window.harness.security_dialogs, {}, {}, nullptr, nullptr, {}});
        }
    };
};

TEST_F(SystemMessagesOverOffice, AnAcceptedReceiptReachesTheSenderAndTheWelcomeMessageBothFilters)
{
    SigningPerson bob(*this, "bob");
    SigningPerson alice(*this, "alice");
    ASSERT_TRUE(bob.LogIn());
    ASSERT_TRUE(alice.LogIn());

    const std::int64_t asked = alice.SendMessage("bob", "Figures", "Please confirm.", true);
    ASSERT_NE(asked, 0);
    ASSERT_TRUE(bob.WaitInFilter(asked, CMsgInterface::kInbox));

    // Viewing the message asks; bob answers Yes and lets it go to alice,
    // whose keys he has not signed.
    bob.window.harness.prompter.Answer(PromptAnswer::Yes);
    bob.window.harness.security_dialogs.Then(vc::shell::kResultOk);
    ASSERT_TRUE(bob.controller.AskAndSendReceipt(asked, true, 0));
    ASSERT_TRUE(bob.PumpUntilIdle());
    const std::int64_t receipt = alice.WaitForSubject(CMsgInterface::kInbox, "Message Receipt: Figures");
    ASSERT_NE(receipt, 0);
    Person::MessageRead read;
    alice.ReadMessage(receipt, read);
    ASSERT_NE(read.header, nullptr);
    ASSERT_NE(read.text, nullptr);
    EXPECT_EQ(read.header->Sender.str(), "bob");
    EXPECT_NE(
        read.text->Text.str().find("This message confirms that bob has viewed the message with the following "
                                   "subject:\n\nFigures\n\nThis event occured: "),
        std::string::npos);

    // The welcome message, from bob to bob alone.
    ASSERT_TRUE(bob.controller.SendWelcomeMessage());
    ASSERT_TRUE(bob.PumpUntilIdle());
    ASSERT_TRUE(bob.LogOut());
    ASSERT_TRUE(bob.LogIn());
    const std::int64_t welcome = bob.FindInFilter(CMsgInterface::kInbox, "Welcome to Vellumcrest");
    ASSERT_NE(welcome, 0);
    EXPECT_EQ(bob.FindInFilter(CMsgInterface::kSent, "Welcome to Vellumcrest"), welcome);
}

} // namespace
} // namespace vc::test
