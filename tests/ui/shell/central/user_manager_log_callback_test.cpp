// The log of a user-manager change becomes a message from the user to
// himself, with the time of the change in its subject and the log as body.
#include "support/ui/scoped_time_zone.h"
#include "ui/messages/model/message_metadata.h"
#include "ui/messages/model/vellumcrest_message.h"
#include "ui/shell/central/engine_callbacks.h"

#include "engine/objects/audits/vellumcrest_object_unique_id.h"
#include "engine/objects/sharing/vellumcrest_object_share_list.h"

#include <gtest/gtest.h>

namespace vc::test {
namespace {

// The callback hands back its results through the five reference arguments, so each is checked
// after the one call.
TEST(UserManagerLogCallback, BuildsAMessageToTheUserWithTheLogAsBody)
{
    // The subject holds local time, so the zone is fixed to keep the result independent of the
    // machine. Summer time in this rule starts on the last Sunday of March, so on 14 March the
    // offset is still one hour.
    const ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    // Starts at a value other than the expected 2, so the check below shows that the callback set
    // it.
    std::uint32_t kind = 0;
    std::unique_ptr<vellumcrest_serialized_object> header;
    std::unique_ptr<vellumcrest_serialized_object> metadata;
    vellumcrest_object_unique_id unique_id;
    vellumcrest_object_share_list share_list;
    // 2006-03-14 08:30:05 UTC, 09:30:05 in Central Europe.
    vc::shell::UserManagerLogCallback("olga", 1'142'325'005, "User Manager Log for ...\r\nCreated User\r\n",
                                      kind, header, metadata, unique_id, share_list);
    EXPECT_EQ(kind, 2u);
    const auto* message = dynamic_cast<const VellumcrestMessage*>(header.get());
    // The cast gives null for an object of another type, and the assertion ends the test before
    // the pointer is used.
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->Subject.view(), "User Manager Log (olga) 2006-03-14 09:30:05");
    EXPECT_EQ(message->Sender.view(), "olga");
    EXPECT_EQ(PlainTexts(message->Recipients), std::vector<std::string>{"olga"});
    EXPECT_FALSE(message->HasAttachments);
    EXPECT_TRUE(message->ReferenceChain.empty());
    const auto* body = dynamic_cast<const VellumcrestMessageMetadata*>(metadata.get());
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->Text.view(), "User Manager Log for ...\r\nCreated User\r\n");
    EXPECT_FALSE(body->ReceiptRequested);
    EXPECT_TRUE(body->FurtherTexts.empty() && body->FurtherIds.empty() && body->SecondFurtherIds.empty());
    EXPECT_TRUE(unique_id.is_null());
    ASSERT_EQ(share_list.get_entry_count(), 1);
    // Zero beforehand, so 4095 can only come from the user's own entry in the list.
    std::int32_t permissions = 0;
    ASSERT_TRUE(share_list.get_permissions("olga", permissions));
    EXPECT_EQ(permissions, 4095);
}

} // namespace
} // namespace vc::test
