// A new user's welcome document and private-data requests over the stand-in
// office: every first login leaves the welcome document in the user's own
// documents folder, shared with that user alone; and two private-data
// changes queued back to back both reach the office, the second merged into
// what the first left.
#include "documents_over_office.h"

#include "support/office_versions.h"
#include "ui/components/warnings/load_rtf.h"
#include "ui/documents/model/document_private_data.h"
#include "ui/documents/model/document_private_data_changes.h"

#include <gtest/gtest.h>

namespace vc::test::welcome_and_private_data_over_office_test {
namespace {

const std::string kWelcomeName = "Welcome to Vellumcrest.rtf";

class WelcomeOverOffice : public DocumentsOverOffice
{
protected:
    // The window's documents of that name, by their folders.
    static std::vector<std::vector<std::string>> FoldersOfDocumentsNamed(UserWindow& window,
                                                                         const std::string& name)
    {
        std::vector<std::vector<std::string>> found;
        EXPECT_TRUE(ForEachDocument(window, [&](std::int64_t, const VellumcrestDocument& document) {
            if (document.GetDocumentName() == name)
                found.push_back(document.GetPathFolders());
        }));
        return found;
    }

    // Queues one private-data request of the window for the document.
    static void QueuePrivateDataChange(UserWindow& window, std::int64_t id,
                                       const VellumcrestDocumentPrivateDataChanges& change)
    {
        std::vector<std::unique_ptr<PrivateDataChange>> changes;
        changes.push_back(std::make_unique<VellumcrestDocumentPrivateDataChanges>(change));
        auto action = std::make_unique<Action>();
        action->SetPrivateData(window.pump().NewOwnerID(), 1, {id}, std::move(changes));
        ASSERT_TRUE(window.pump().EnqueueAction(std::move(action), true));
    }
};

TEST_F(WelcomeOverOffice, EveryFirstLoginLeavesTheUsersOwnWelcomeDocument)
{
    std::unique_ptr<UserWindow> alice = OpenWindow("alice");
    const std::int64_t welcome = FindDocument(*alice, kWelcomeName);
    ASSERT_NE(welcome, 0);
    vellumcrest_object_info info;
    ASSERT_TRUE(alice->client().get_object_info(
        welcome, vellumcrest_object_info::kHeaderObject | vellumcrest_object_info::kShareList, info));
    const auto* header = dynamic_cast<const VellumcrestDocument*>(info.get_header_object());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->GetPathFolders(), (std::vector<std::string>{"Users", "alice's documents"}));
    EXPECT_EQ(header->GetDescription(), "Vellumcrest welcome document");
    const vellumcrest_object_share_list& share_list = info.get_share_list();
    ASSERT_EQ(share_list.get_share_count(), 1);
    std::int32_t permissions = 0;
    EXPECT_TRUE(share_list.get_permissions("alice", permissions));
    EXPECT_EQ(permissions, kManager);
    // The create response uploaded the file as the first version: the
    // built-in welcome, as the bench's policy sets no text of its own.
    std::string built_in;
    LoadRTF(208, built_in);
    EXPECT_EQ(NewestContent(*alice, welcome), built_in);
    // Made once: the later logins of the bench's set-up made no second one.
    EXPECT_EQ(FoldersOfDocumentsNamed(*alice, kWelcomeName).size(), 1u);
    CloseWindow(alice);

    // Bob has his own, and never sees alice's.
    std::unique_ptr<UserWindow> bob = OpenWindow("bob");
    ASSERT_NE(FindDocument(*bob, kWelcomeName), 0);
    EXPECT_EQ(FoldersOfDocumentsNamed(*bob, kWelcomeName),
              (std::vector<std::vector<std::string>>{{"Users", "bob's documents"}}));
    CloseWindow(bob);
}

TEST_F(WelcomeOverOffice, PrivateDataChangesQueuedBackToBackBothReachTheOffice)
{
    std::unique_ptr<UserWindow> alice = OpenWindow("alice");
    const std::int64_t welcome = FindDocument(*alice, kWelcomeName);
    ASSERT_NE(welcome, 0);

    VellumcrestDocumentPrivateDataChanges read;
    read.ChangeMask = VellumcrestDocumentPrivateDataChanges::kLastReadVersion;
    read.NewLastReadVersion = 1;
    VellumcrestDocumentPrivateDataChanges flag;
    flag.ChangeMask = VellumcrestDocumentPrivateDataChanges::kFlag;
    flag.FlagColour = VellumcrestDocumentPrivateData::kRed;
    flag.FlagText = "read the tips";
    QueuePrivateDataChange(*alice, welcome, read);
    QueuePrivateDataChange(*alice, welcome, flag);
    alice->pump().PostPumpActions();
    ASSERT_TRUE(Settles(alice->app));
    CloseWindow(alice);

    // Read back at the next login, from what the office sent.
    alice = OpenWindow("alice");
    vellumcrest_object_info info;
    ASSERT_TRUE(WaitUntil(
        [&] {
            info.clear();
            return alice->client().get_object_info(welcome, vellumcrest_object_info::kPrivateData, info) &&
                   info.get_private_data_object() != nullptr;
        },
        kDocumentWait));
    const auto* private_data =
        dynamic_cast<const VellumcrestDocumentPrivateData*>(info.get_private_data_object());
    ASSERT_NE(private_data, nullptr);
    EXPECT_EQ(private_data->LastReadVersion, 1);
    EXPECT_EQ(private_data->FlagColour, VellumcrestDocumentPrivateData::kRed);
    EXPECT_EQ(private_data->FlagText.str(), "read the tips");
    CloseWindow(alice);
}

} // namespace
} // namespace vc::test::welcome_and_private_data_over_office_test
