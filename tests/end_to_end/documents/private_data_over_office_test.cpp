// Read marks, flags and lock information between users over the stand-in
// office: what alice marks and flags is her own private data, kept by the
// office across her logins and never seen by bob; and her lock information
// names bob's lock as the office holds it.
#include "documents_over_office.h"

#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "ui/documents/model/document_private_data.h"

#include <QLineEdit>

#include <gtest/gtest.h>

namespace vc::test::private_data_over_office_test {
namespace {

// One user's private data of a document as his engine holds it.
struct PrivateState
{
    bool present = false;
    std::int32_t last_read = 0;
    std::uint32_t share_list_seen = 0;
    std::uint32_t flag = 0;
    std::string note;
    bool operator==(const PrivateState&) const = default;
};

class PrivateDataOverOffice : public DocumentsOverOffice
{
protected:
    static PrivateState PrivateStateOf(UserWindow& window, std::int64_t id)
    {
        vellumcrest_object_info info;
        if (!window.client().get_object_info(id, vellumcrest_object_info::kPrivateData, info))
            return {};
        const auto* data =
            dynamic_cast<const VellumcrestDocumentPrivateData*>(info.get_private_data_object());
        if (data == nullptr)
            return {};
        return {true, data->LastReadVersion, data->ShareListSeen, data->FlagColour, data->FlagText.str()};
    }
    // The share list's last change as the window's engine knows it.
    static std::uint32_t ShareListStampOf(UserWindow& window, std::int64_t id)
    {
        vellumcrest_object_info info;
        EXPECT_TRUE(window.client().get_object_info(id, vellumcrest_object_info::kShareListChange, info));
        return info.share_list_timestamp;
    }
    // Until the window's requests are all answered.
    static bool Idle(UserWindow& window)
    {
        return Settles(window.app) &&
               WaitUntil([&] { return !window.wiring().Data().IsTransactionRunning(); }, kDocumentWait);
    }

    const share_entries shared_{{"alice", kAuthor}, {"bob", kManager}};
};

TEST_F(PrivateDataOverOffice, AlicesReadMarkAndFlagAreHersAloneAndOutliveHerSession)
{
    std::unique_ptr<UserWindow> bob = OpenWindow("bob");
    const std::int64_t design = MakeDocuments(*bob, {{"Design.txt", {"Projects"}, shared_}}).at(0);
    ASSERT_NE(design, 0);
    const PrivateState bobs = PrivateStateOf(*bob, design);
    CloseWindow(bob);

    // Bob shared it last: for alice it is unread.
    std::unique_ptr<UserWindow> alice = OpenWindow("alice");
    ASSERT_EQ(FindDocument(*alice, "Design.txt"), design);
    const std::uint32_t stamp = ShareListStampOf(*alice, design);
    ASSERT_NE(stamp, 0u);
    EXPECT_LT(PrivateStateOf(*alice, design).share_list_seen, stamp);

    EXPECT_TRUE(alice->documents().MarkAsRead({design}, CDocInterface::kReadAllParts, 0));
    ASSERT_TRUE(Idle(*alice));
    EXPECT_TRUE(
        WaitUntil([&] { return PrivateStateOf(*alice, design).share_list_seen == stamp; }, kDocumentWait));

    // Red with a note, through the flag prompt.
    {
        // Watches only while the flag prompt may open.
        ModalScript flag_prompt;
        flag_prompt.Expect(QStringLiteral("Vellumcrest - Private Document Flag"))
            .Run([](QWidget* window) {
                window->findChild<QLineEdit*>()->setText(QStringLiteral("check the totals"));
            })
            .Press(QStringLiteral("Set Flag"));
        EXPECT_TRUE(alice->documents().FlagDocuments({design}, 0));
        EXPECT_TRUE(flag_prompt.finished());
    }
    ASSERT_TRUE(Idle(*alice));
    CloseWindow(alice);

    // A fresh login: the office kept both, and nothing is left to mark read.
    alice = OpenWindow("alice");
    PrivateState kept;
    EXPECT_TRUE(WaitUntil(
        [&] {
            kept = PrivateStateOf(*alice, design);
            return kept.flag == VellumcrestDocumentPrivateData::kRed;
        },
        kDocumentWait));
    EXPECT_EQ(kept.share_list_seen, stamp);
    EXPECT_EQ(kept.note, "check the totals");
    EXPECT_FALSE(alice->documents().MarkAsRead({design}, CDocInterface::kReadAllParts, 0));
    EXPECT_TRUE(alice->pump().Queue().IsEmpty());
    CloseWindow(alice);

    // Bob's own read state and flag are as they were.
    bob = OpenWindow("bob");
    EXPECT_EQ(PrivateStateOf(*bob, design), bobs);
    EXPECT_EQ(PrivateStateOf(*bob, design).flag, 0u);
    CloseWindow(bob);
}

TEST_F(PrivateDataOverOffice, AlicesLockInformationNamesBobAndHisLockTime)
{
    std::unique_ptr<UserWindow> bob = OpenWindow("bob");
    const std::int64_t estimate = MakeDocuments(*bob, {{"Estimate.txt", {"Projects"}, shared_}}).at(0);
    ASSERT_NE(estimate, 0);
    EXPECT_TRUE(bob->documents().CheckOutDocuments({estimate}, 0));
    EXPECT_TRUE(WaitUntil([&] { return LockOf(*bob, estimate).here; }, kDocumentWait));

    std::unique_ptr<UserWindow> alice = OpenWindow("alice");
    ASSERT_EQ(FindDocument(*alice, "Estimate.txt"), estimate);
    ASSERT_TRUE(WaitForLock(*alice, estimate, {false, true, "bob"}));
    vellumcrest_object_info info;
    ASSERT_TRUE(alice->client().get_object_info(estimate, vellumcrest_object_info::kLock, info));
    ASSERT_NE(info.lock_time, 0);

    SelectRows(*alice, {estimate});
    alice->prompter.Answer(PromptAnswer::Ok);
    alice->documents().ShowLockInformation();
    ASSERT_EQ(alice->prompter.asked().size(), 1u);
    EXPECT_EQ(alice->prompter.asked()[0].caption, "Vellumcrest - Lock Information");
    EXPECT_EQ(alice->prompter.asked()[0].text,
              "Locked by:\n\n  bob\n\nLocked at:\n\n  " +
                  QString::fromStdString(LongDateTimeFormat(info.lock_time)));

    CloseWindow(alice);
    CloseWindow(bob);
}

} // namespace
} // namespace vc::test::private_data_over_office_test
