// The tests over one message that the controller, the list and the window
// share: the recipients text, the sender among the recipients, unread,
// receipt pending, and change records applied bit by bit.
#include "message_fixtures.h"
#include "support/fatal_cases.h"
#include "support/key_session.h"
#include "support/shell/fake_engine.h"
#include "support/test_users.h"
#include "ui/messages/model/message_private_data_changes.h"
#include "ui/messages/model/message_read_rules.h"

#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/objects/users/vellumcrest_user.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vc::test {
namespace {

using Changes = VellumcrestMessagePrivateDataChanges;

// The names are joined with "; " between them and nothing after the last, so one name stands alone
// and an empty list gives an empty string.
TEST(MessageRules, RecipientsText)
{
    struct Case
    {
        std::vector<std::string> recipients;
        const char* text;
    };
    const Case cases[] = {
        {{}, ""},
        {{"alice"}, "alice"},
        {{"alice", "bob", "carol"}, "alice; bob; carol"},
    };
    for (const Case& c : cases) {
        VellumcrestMessage header;
        header.Recipients = WipedTexts(c.recipients);
        EXPECT_EQ(header.GetRecipientsText(), c.text);
    }
}

// Case counts: "Bob" does not match "bob". An empty sender is compared like any other name, so it
// matches an empty entry in the list, while an empty list matches nobody.
TEST(MessageRules, SenderAmongTheRecipientsComparesNamesExactly)
{
    struct Case
    {
        const char* sender;
        std::vector<std::string> recipients;
        bool expected;
    };
    const Case cases[] = {
        {"bob", {"alice", "bob"}, true},
        {"bob", {"alice", "Bob"}, false},
        {"bob", {"alice"}, false},
        {"bob", {}, false},
        {"", {""}, true},
    };
    for (const Case& c : cases) {
        VellumcrestMessage header;
        header.Sender = c.sender;
        header.Recipients = WipedTexts(c.recipients);
        EXPECT_EQ(header.IsSenderARecipient(), c.expected) << c.sender;
    }
}

// The reader is "alice" in each case. For another sender the unread flag alone decides; for a
// message alice sent herself a set flag is overruled.
TEST(MessageRules, OnesOwnMessageIsNeverUnread)
{
    struct Case
    {
        const char* sender;
        bool unread_flag;
        bool expected;
    };
    const Case cases[] = {
        {"bob", true, true},
        {"bob", false, false},
        {"alice", true, false},
        {"Alice", true, true}, // another user by exact comparison
    };
    for (const Case& c : cases) {
        VellumcrestMessage header;
        header.Sender = c.sender;
        VellumcrestMessagePrivateData data;
        data.Unread = c.unread_flag;
        EXPECT_EQ(IsMessageUnread(header, data, "alice"), c.expected) << c.sender << " " << c.unread_flag;
    }
}

// Senders known to the fake engine: enabled with a valid key, disabled,
// with an expired key, with a null key; "unknown" is not found.
class ReceiptPending : public ::testing::Test
{
protected:
    // Builds the users first and then spoils three of them in one way each, so that every refusal
    // in the cases below has a single cause.
    void SetUp() override
    {
        for (const char* name : {"alice", "valid", "disabled", "expired", "nullkey"})
            users[name] = make_user_with_keys(session.crypto, name, "pass phrase");
        users["disabled"]->set_enabled(false);
        // With an expiry of 24 months this key ran out at the start of 2003; with -1 months the
        // same key still counts as valid.
        users["expired"]->get_key_set(0).creation_time = 978'307'200; // 2001-01-01
        // The lost signing key makes the null key. Its case runs with -1 months, so the refusal
        // cannot come from the key's age.
        users["nullkey"]->get_key_set(0).signing_key_lost = true;
        // Looks in the map at the time of each call. An unknown name gives null, and a known one
        // gives a public clone that the caller owns, so the fixture keeps its originals.
        engine.script.local_user = [this](const std::string& name) -> std::unique_ptr<vellumcrest_user> {
            const auto found = users.find(name);
            return found == users.end() ? nullptr : found->second->clone_public();
        };
        // A fatal failure here or in the next step keeps the test body from running, so no case is
        // judged against an engine that is not open and online.
        ASSERT_TRUE(
            engine.open(0, "", 0, "", "", "host", 1, 0, "", false, "alice", "office", ObfuscatedString()));
        ASSERT_TRUE(engine.start_online());
    }

    // Members are destroyed in reverse order: the engine, whose look-up reads the users through
    // this fixture, goes before the users, and the session whose crypto made their keys goes last.
    KeySession session;
    std::map<std::string, std::unique_ptr<vellumcrest_user>> users;
    FakeEngine engine;
};

// The first case meets every condition, and the refusals each break one of them. The expired
// sender appears twice, with 24 months and with -1, to show that only the expiry setting separates
// the two results.
TEST_F(ReceiptPending, OnlyARequestOfAnEnabledOtherWithAValidKeyNotYetHandled)
{
    struct Case
    {
        const char* what;
        const char* sender;
        bool requested;
        bool handled;
        // How long a key stays valid after its creation, in months; -1 stands for keys that never
        // expire.
        std::int32_t expiry_months;
        bool expected;
    };
    const Case cases[] = {
        {"pending", "valid", true, false, 24, true},
        {"own message", "alice", true, false, 24, false},
        {"disabled sender", "disabled", true, false, 24, false},
        {"expired key", "expired", true, false, 24, false},
        {"keys never expire", "expired", true, false, -1, true},
        {"null key", "nullkey", true, false, -1, false},
        {"unknown sender", "unknown", true, false, 24, false},
        {"not requested", "valid", false, false, 24, false},
        {"already handled", "valid", true, true, 24, false},
    };
    for (const Case& c : cases) {
        VellumcrestMessage header;
        header.Sender = c.sender;
        VellumcrestMessageMetadata metadata;
        metadata.ReceiptRequested = c.requested;
        VellumcrestMessagePrivateData data;
        data.ReceiptHandled = c.handled;
        EXPECT_EQ(IsReceiptPending(data, header, metadata, "alice", engine, c.expiry_months), c.expected)
            << c.what;
    }
}

// Sender, request and expiry are those of the "pending" case above, which is true there, so the
// false result comes from the failing call. This differs from the unknown sender, where the
// look-up works but finds nobody.
TEST_F(ReceiptPending, AFailedLookUpIsNotPending)
{
    engine.script.failing_calls.insert("get_local_user_info");
    VellumcrestMessage header;
    header.Sender = "valid";
    VellumcrestMessageMetadata metadata;
    metadata.ReceiptRequested = true;
    EXPECT_FALSE(IsReceiptPending(VellumcrestMessagePrivateData(), header, metadata, "alice", engine, 24));
}

// Each record is applied to the filled private data (green "Call bob", read,
// replied, forwarded, marked for deletion, receipt handled).
TEST(MessagePrivateDataChanges, EachSetBitCopiesItsFieldAndNoOther)
{
    // A plain copy of the fields a change record can touch. Comparing it whole shows in one step
    // that the wanted fields changed and that the others did not.
    struct Fields
    {
        std::uint32_t flag;
        std::string flag_text;
        bool unread, replied, forwarded, deleted, receipt;
        bool operator==(const Fields&) const = default;
    };
    // The values are given by position, in the order Fields declares them. The last five are all
    // bool, so a swapped pair would still compile and would compare the wrong fields.
    const auto fields_of = [](const VellumcrestMessagePrivateData& d) {
        return Fields{d.Flag,      d.FlagText.str(),    d.Unread,        d.Replied,
                      d.Forwarded, d.MarkedForDeletion, d.ReceiptHandled};
    };
    struct Case
    {
        const char* what;
        std::uint32_t mask;
        // Edits a copy of the filled state into what the record should leave behind, so a case
        // names only the fields that its mask lets through.
        std::function<void(Fields&)> expected;
    };
    // The record carries the opposite of every field and flag 2 "other".
    const Case cases[] = {
        {"no bit", 0, [](Fields&) {}},
        {"unread", Changes::kUnread, [](Fields& f) { f.unread = true; }},
        {"replied", Changes::kReplied, [](Fields& f) { f.replied = false; }},
        {"forwarded", Changes::kForwarded, [](Fields& f) { f.forwarded = false; }},
        {"flag with its text", Changes::kFlag,
         [](Fields& f) {
             f.flag = 2;
             f.flag_text = "other";
         }},
        {"marked for deletion", Changes::kMarkedForDeletion, [](Fields& f) { f.deleted = false; }},
        {"receipt handled", Changes::kReceiptHandled, [](Fields& f) { f.receipt = false; }},
        {"several", Changes::kUnread | Changes::kFlag | Changes::kReceiptHandled,
         [](Fields& f) {
             f.unread = true;
             f.flag = 2;
             f.flag_text = "other";
             f.receipt = false;
         }},
    };
    const Fields fixed = fields_of(FilledMessagePrivateData());
    for (const Case& c : cases) {
        VellumcrestMessagePrivateData data = FilledMessagePrivateData();
        Changes changes;
        // Only the unread mark, the flag and its text are set. The other marks rely on being false
        // in a new record, the opposite of the filled data.
        changes.Unread = true;
        changes.Flag = 2;
        changes.FlagText = "other";
        // The mask alone selects what is copied: with mask 0 the record still carries flag 2 and
        // "other", and the data must stay as it was.
        changes.ChangeMask = c.mask;
        changes.ApplyTo(data);
        Fields expected = fixed;
        c.expected(expected);
        EXPECT_TRUE(fields_of(data) == expected) << c.what;
        // The further texts have no bit in the mask, so they must survive each record, and they
        // are checked apart from Fields.
        EXPECT_EQ(PlainTexts(data.FurtherTexts), std::vector<std::string>{"kept too"}) << c.what;
    }
}

// A mask with an unassigned bit is fatal rather than ignored, whether that bit stands alone or
// beside a known one.
TEST(MessagePrivateDataChangesDeathTest, ABitNoFieldHasEndsTheProcess)
{
    // clang-format off
    const FatalCase cases[] = {
        {"bit 0x40", [] {
             VellumcrestMessagePrivateData data;
             Changes changes;
             changes.ChangeMask = 0x40;
             changes.ApplyTo(data);
         }, "VellumcrestMessagePrivateDataChanges::ApplyTo"},
        {"known bits and a high one", [] {
             VellumcrestMessagePrivateData data;
             Changes changes;
             // The valid unread bit does not excuse the top bit of the 32-bit mask: one unknown
             // bit is enough.
             changes.ChangeMask = Changes::kUnread | 0x80000000u;
             changes.ApplyTo(data);
         }, "VellumcrestMessagePrivateDataChanges::ApplyTo"},
    };
    // clang-format on
    expect_fatal_cases(cases);
}

} // namespace
} // namespace vc::test
