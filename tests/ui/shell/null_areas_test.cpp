/*
 * Checks the objects that fill in for a shell area which has nothing to offer. Starting one
 * succeeds and its yes-or-no questions let the session go on, while questions about its content
 * get zero, false or an empty list, and its commands come back disabled. A refusal still leaves a
 * trace: a log line for receipts, a prompt for the secure-delete confirmation. The tests share no
 * state, and the log capture or scripted prompter is set up before the call it has to observe.
 */
#include "ui/shell/ports/null_areas.h"

#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "support/log_capture.h"
#include "support/shell/unavailable_secure_delete_dialogs.h"
#include "support/ui/scripted_prompter.h"
#include "ui/components/session_ports/office_options.h"
#include "ui/components/session_ports/user_options.h"

#include <gtest/gtest.h>

#include <functional>

namespace vc::shell {
namespace {

// Every central command code, 0 to 96, not only each area's own range: an
// area that answers a code of another area would be as wrong.
constexpr int kHighestCommand = 96;

TEST(NullAreas, StartAndAnswerEveryCommandDisabled)
{
    NullDocumentsArea documents;
    NullMessagesArea messages;
    NullChatArea chat;
    NullBackupArea backup;
    NullUserDirectoryArea users;

    EXPECT_TRUE(documents.Start({}));
    EXPECT_TRUE(documents.CanDisconnect());
    EXPECT_TRUE(messages.Start({}));
    EXPECT_TRUE(messages.RestoreComposeMessages());
    EXPECT_TRUE(chat.Start());
    EXPECT_TRUE(chat.RetryChatLogs());
    EXPECT_TRUE(chat.WarnOpenChats());
    EXPECT_TRUE(backup.LoadStateObject());

    // No objects anywhere.
    EXPECT_EQ(documents.GetNumDocumentsInFilter(), 0);
    EXPECT_FALSE(documents.DetectNewWorkFiles(true, true));
    EXPECT_TRUE(backup.GetJobIDs().empty());
    EXPECT_TRUE(users.GetSelectedUserNames().isEmpty());
    EXPECT_FALSE(users.IsSingleSelection());

    // The five classes are called through one function type so that a single loop can cover them:
    // 5 areas times 97 codes gives 485 checks. The lambdas hold references, so the areas must
    // outlive this table.
    const std::pair<const char*, std::function<bool(int)>> areas[] = {
        {"documents", [&](int code) { return documents.IsCommandEnabled(code); }},
        {"messages", [&](int code) { return messages.IsCommandEnabled(code); }},
        {"chat", [&](int code) { return chat.IsCommandEnabled(code); }},
        {"backup", [&](int code) { return backup.IsCommandEnabled(code); }},
        {"users", [&](int code) { return users.IsCommandEnabled(code); }},
    };
    for (const auto& [name, enabled] : areas)
        for (int code = 0; code <= kHighestCommand; ++code)
            EXPECT_FALSE(enabled(code)) << name << " code " << code;
}

TEST(NullAreas, TheMessagesAreaRefusesReceiptsAndSaysSo)
{
    vc::test::LogCapture log;
    NullMessagesArea messages;
    // The lists run in parallel, one entry for each receipt, so two names with two entries in the
    // other lists are logged as 2 receipts, along with the owner number 7.
    EXPECT_FALSE(messages.SendReceipt({"bob", "carol"}, {"s1", "s2"}, {"t1", "t2"}, nullptr, 7));
    EXPECT_TRUE(
        log.contains("NullMessagesArea::SendReceipt: no messages area, 2 receipt(s) of owner 7 not sent"));
}

TEST(UnavailableDialogs, TheSecureDeleteConfirmationTellsTheUserAndAnswersNo)
{
    vc::test::ScriptedPrompter prompter;
    vc::test::UnavailableSecureDeleteDialogs secure_delete(prompter);
    // Not "Yes" (0) for the secure-delete confirmation.
    prompter.Answer(PromptAnswer::Ok);
    // The user can only acknowledge the notice with Ok, and that must never count as consent to
    // delete. The result is therefore 1, the value of "No".
    EXPECT_EQ(secure_delete.ConfirmPaths("title", "text", "", {"/a"}, true), 1);

    ASSERT_EQ(prompter.asked().size(), 1u);
    const vc::test::AskedPrompt& asked = prompter.asked()[0];
    EXPECT_EQ(asked.text, QString("This command is not available in this version."));
    EXPECT_EQ(asked.caption, QString("Vellumcrest"));
    EXPECT_EQ(asked.buttons, PromptButtons::Ok);
    // The flush dialog stays hidden and lets the session end go on.
    auto flush = secure_delete.MakeFlushDialog(true);
    // Run returns at once with the Ok result although nothing was opened, so a caller that waits
    // for the flush is not held up.
    EXPECT_FALSE(flush->IsOpen());
    EXPECT_EQ(flush->Run(), kResultOk);
}

} // namespace
} // namespace vc::shell
