// Read receipts of document versions: the receipts owed up to the viewed
// version go to the messages area as three parallel lists, and one change
// per document records them as sent; a refusal drops the owner's records.
#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "private_data_fixture.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace vc::test::send_receipts_test {
namespace {

using private_data_fixture::Changes;
using private_data_fixture::DocumentSpec;
using private_data_fixture::PrivateDataFixture;
using Ids = std::vector<std::int64_t>;
using Versions = std::vector<std::uint32_t>;

// Runs the documents controller's receipt commands against the scripted engine and checks both
// results: the call that reaches the messages area and the private-data record left in the action
// queue. The fixture adds known senders and a set clock to the base harness, and builds a document
// of which two versions ask for receipts. Tests start the controller first and then fill the
// documents map. The engine callback reads that map at call time, so a document or its private
// data can be altered right up to the command.
constexpr std::int64_t kViewedAt = 1'700'000'000;

const QString kAskOne = QStringLiteral(
    "Receipts are requested for one or more versions of this document.\n\nDo you wish to send receipts?");
const QString kAskSeveral =
    QStringLiteral("Receipts are requested for one or more versions of one or more of "
                   "these documents.\n\nDo you wish to send receipts?");

// bob and carol are known here with usable keys.
class ReceiptsFixture : public PrivateDataFixture
{
public:
    // The base constructor has already installed the object lookup; this adds the user lookup and
    // the clock. The lookup captures this, so the fixture must stay at one address while the
    // engine can call it.
    ReceiptsFixture()
    {
        for (const char* name : {"bob", "carol"})
            users[name] = make_user_with_keys(keys.crypto, name, "pass phrase");
        harness.engine.script.local_user =
            [this](const std::string& name) -> std::unique_ptr<vellumcrest_user> {
            const auto found = users.find(name);
            // The caller owns the result, so it gets a public clone and the map keeps the user
            // made with keys. A name other than bob or carol gives null.
            return found == users.end() ? nullptr : found->second->clone_public();
        };
        // ReceiptText formats the same constant, so the time in the expected text matches the one
        // the command reads from the clock.
        harness.clock.SetNow(kViewedAt);
    }

    // Versions 1 (bob) and 2 (carol) ask for receipts, 3 (bob) does not.
    DocumentSpec AskingDocument(const std::string& name)
    {
        // The default private data lists no receipt as sent, so viewing version 3 owes two of
        // them: version 1 to bob and version 2 to carol.
        DocumentSpec spec;
        spec.name = name;
        // The receipt text joins the folders with a backslash, so ReceiptText has to spell them as
        // Projects\2026.
        spec.folders = {"Projects", "2026"};
        spec.versions = {{1, "bob", true}, {2, "carol", true}, {3, "bob", false}};
        spec.last_complete_version = 3;
        spec.last_version_creator = "bob";
        return spec;
    }

    // Declared before users and therefore destroyed after them, because the users were made with
    // its crypto object.
    KeySession keys;
    std::map<std::string, std::unique_ptr<vellumcrest_user>> users;
};

// Fits Plan.odt from AskingDocument alone, since name and folders are fixed in the text. With
// version 3 viewed, the receipts for versions 1 and 2 differ just in the first number.
QString ReceiptText(std::uint32_t requested, std::uint32_t viewed)
{
    return QStringLiteral(
               "This receipt notification has been automatically generated.\n\nThis message confirms "
               "that alice has viewed the following document:\n\nDocument name: Plan.odt\nDocument "
               "folder: Projects\\2026\nVersion ID receipt requested: %1\nVersion ID viewed: "
               "%2\n\nThis event occured: %3.\n")
        .arg(requested)
        .arg(viewed)
        .arg(QString::fromStdString(LongDateTimeFormat(kViewedAt)));
}

// Position n in recipients, subjects and texts describes the same receipt, so the three lists must
// keep equal length and order. Version 3 was viewed but asks for nothing, hence two entries and
// not three.
TEST(SendReceipts, TwoVersionsOfTwoCreatorsGiveTwoReceiptsAndOneChange)
{
    ReceiptsFixture f;
    ASSERT_TRUE(f.Begin());
    f.documents[1] = f.AskingDocument("Plan.odt");
    QWidget context;
    EXPECT_TRUE(f.doc.SendDocumentReceipt(1, 3, false, &context, 0));

    ASSERT_EQ(f.messages.receipt_calls.size(), 1u);
    const auto& call = f.messages.receipt_calls[0];
    EXPECT_EQ(call.recipients, (QStringList{"bob", "carol"}));
    EXPECT_EQ(call.subjects, (QStringList{"Document Receipt: Plan.odt", "Document Receipt: Plan.odt"}));
    EXPECT_EQ(call.texts, (QStringList{ReceiptText(1, 3), ReceiptText(2, 3)}));
    EXPECT_EQ(call.context, &context);

    ASSERT_EQ(f.Queue().Count(), 1u);
    const Action& action = f.Queue().At(0);
    EXPECT_EQ(action.type, 8);
    EXPECT_EQ(action.object_ids, (Ids{1}));
    // The two ids are compared with each other and not with a fixed number: sharing one is what
    // lets a refused send find the records to drop.
    EXPECT_EQ(action.owner_id, call.owner_id);
    EXPECT_EQ(action.start_text, "Updating receipt info for 1 document...");
    EXPECT_EQ(action.completion_text, "Receipt info update complete");
    // QueuedChange gives null for a missing change or one of another type, so this is asserted
    // before the change is read.
    const Changes* change = f.QueuedChange(0, 0);
    ASSERT_NE(change, nullptr);
    // Equality, not a bit test: the change must carry the receipts flag and no other part of the
    // private data.
    EXPECT_EQ(change->ChangeMask, Changes::kReceiptsSent);
    EXPECT_EQ(change->ReceiptsSent, (Versions{1, 2}));
    EXPECT_TRUE(f.harness.prompter.asked().empty());
    EXPECT_EQ(f.PumpMessages(), 1u);
}

// A version is owed when it asks for a receipt, is not above the viewed one and is missing from
// ReceiptsSent. Documents and viewed versions pair by position: document 1 at version 1 leaves
// {1}, while document 2 at version 3 would leave {1, 2}, both already sent.
TEST(SendReceipts, OnlyVersionsUpToTheViewedOneNotSentYetAreOwed)
{
    ReceiptsFixture f;
    ASSERT_TRUE(f.Begin());
    f.documents[1] = f.AskingDocument("Plan.odt");
    f.documents[2] = f.AskingDocument("Budget.odt");
    f.DataOf(2).ReceiptsSent = {1, 2};
    // Viewed version 1 of the plan: only bob's receipt; the budget owes none.
    EXPECT_TRUE(f.doc.SendReceipts({1, 2}, {1, 3}, false, nullptr, 0));
    ASSERT_EQ(f.messages.receipt_calls.size(), 1u);
    EXPECT_EQ(f.messages.receipt_calls[0].recipients, QStringList{"bob"});
    // Document 2 is absent altogether; a document that owes nothing gets no empty change.
    EXPECT_EQ(f.Queue().At(0).object_ids, (Ids{1}));
    EXPECT_EQ(f.QueuedChange(0, 0)->ReceiptsSent, (Versions{1}));

    // Nothing owed at all: no receipt, nothing queued.
    ReceiptsFixture g;
    ASSERT_TRUE(g.Begin());
    g.documents[2] = g.AskingDocument("Budget.odt");
    g.DataOf(2).ReceiptsSent = {1, 2};
    // Asking is switched on here, yet no question may appear: what is owed is settled before the
    // user is bothered.
    EXPECT_FALSE(g.doc.SendReceipts({2}, {3}, true, nullptr, 0));
    EXPECT_TRUE(g.messages.receipt_calls.empty());
    EXPECT_TRUE(g.Queue().IsEmpty());
    EXPECT_TRUE(g.harness.prompter.asked().empty());
}

// The wording follows the number of documents and not of receipts: document 1 alone owes two and
// still gets the text for one document.
TEST(SendReceipts, TheQuestionNamesOneOrSeveralDocumentsAndOnlyYesSends)
{
    struct Case
    {
        Ids ids;
        PromptAnswer answer;
        QString question;
    };
    for (const Case& test :
         {Case{{1}, PromptAnswer::No, kAskOne}, Case{{1, 2}, PromptAnswer::No, kAskSeveral},
          Case{{1, 2}, PromptAnswer::Yes, kAskSeveral}}) {
        SCOPED_TRACE(test.ids.size());
        ReceiptsFixture f;
        ASSERT_TRUE(f.Begin());
        f.documents[1] = f.AskingDocument("Plan.odt");
        f.documents[2] = f.AskingDocument("Budget.odt");
        f.harness.prompter.Answer(test.answer);
        const bool yes = test.answer == PromptAnswer::Yes;
        // The parentheses matter: Versions(2, 3) is two entries of 3, one viewed version per
        // document, while braces would make the list 2, 3.
        EXPECT_EQ(f.doc.SendReceipts(test.ids, Versions(test.ids.size(), 3), true, nullptr, 0), yes);
        ASSERT_EQ(f.harness.prompter.asked().size(), 1u);
        EXPECT_EQ(f.harness.prompter.asked()[0].text, test.question);
        EXPECT_EQ(f.harness.prompter.asked()[0].buttons, PromptButtons::YesNo);
        EXPECT_EQ(f.messages.receipt_calls.size(), yes ? 1u : 0u);
        EXPECT_EQ(f.Queue().Count(), yes ? 1u : 0u);
        if (yes) {
            // Two documents with two asking versions each give four receipts, all in a single
            // call.
            EXPECT_EQ(f.messages.receipt_calls[0].recipients.size(), 4);
        }
    }
}

TEST(SendReceipts, ARefusedSendDropsEveryRecordOfTheOwner)
{
    ReceiptsFixture f;
    ASSERT_TRUE(f.Begin());
    f.documents[1] = f.AskingDocument("Plan.odt");
    // Makes the document unread, so that the mark as read below has something to record.
    f.DataOf(1).LastReadVersion = 0;
    f.messages.answers["SendReceipt"] = false;
    // Taken up front because both commands have to run under one owner for the refusal to reach
    // the earlier record.
    const std::uint32_t owner = f.central->Pump().NewOwnerID();
    // The view's mark as read went first under the same owner.
    ASSERT_TRUE(f.doc.MarkDocumentAsRead(1, CDocInterface::kReadAllParts, owner));
    ASSERT_EQ(f.Queue().Count(), 1u);
    // The messages area was reached, hence one call, but its refusal empties the queue and takes
    // the earlier mark as read with it.
    EXPECT_FALSE(f.doc.SendDocumentReceipt(1, 3, false, nullptr, owner));
    EXPECT_EQ(f.messages.receipt_calls.size(), 1u);
    EXPECT_TRUE(f.Queue().IsEmpty());
}

TEST(SendReceipts, OfflineNothingIsAskedOrSent)
{
    ReceiptsFixture f;
    // Replaces Begin with an offline start. The document owes receipts and asking is on, so the
    // silence checked below comes from the offline state.
    ASSERT_TRUE(f.harness.StartOffline() && f.central->Start({}) && f.doc.Start({}));
    f.documents[1] = f.AskingDocument("Plan.odt");
    EXPECT_FALSE(f.doc.SendDocumentReceipt(1, 3, true, nullptr, 0));
    EXPECT_TRUE(f.harness.prompter.asked().empty());
    EXPECT_TRUE(f.messages.receipt_calls.empty());
    EXPECT_TRUE(f.Queue().IsEmpty());
}

} // namespace
} // namespace vc::test::send_receipts_test
