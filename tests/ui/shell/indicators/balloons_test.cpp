// Clicking a balloon opens its area; dismissing one may ask whether
// balloons of that kind should still show, and queues the answer.
#include "indicators_fixture.h"

#include <QDialog>
#include <QLabel>

namespace vc::test {
namespace {

using vc::shell::AreaType;
using Items = COptions::StoredItems;

TEST(Balloons, AClickOpensItsAreaAndFilter)
{
    struct Case
    {
        std::uint32_t message;
        AreaType area;
        std::uint32_t filter;
    };
    const Case cases[] = {
        {2026, AreaType::Users, 401}, {2028, AreaType::Documents, 101}, {2030, AreaType::Messages, 201}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        IndicatorsFixture f;
        // Backup is none of the expected areas and the filter starts at 0, so both checks below
        // pass only if the click changed them.
        f.views.active = AreaType::Backup;
        f.views.filters[c.area] = 0;
        // The request to come forward is refused, so BringToForeground must be logged while
        // minimized stays true.
        f.window.foreground_allowed = false;
        f.window.minimized = true;
        ASSERT_TRUE(f.indicators.OnWindowMessage(c.message, 0, 0));
        EXPECT_EQ(f.views.active, c.area);
        EXPECT_EQ(f.views.filters[c.area], c.filter);
        EXPECT_TRUE(f.window.Called("BringToForeground"));
        EXPECT_TRUE(f.window.minimized) << "no restore when the desktop refused the foreground";
    }
}

TEST(Balloons, AChatClickActivatesTheChatOfTheTwoHalves)
{
    IndicatorsFixture f;
    // The first parameter is the high half: 0x1 shifted up by 32 bits, joined with 0x2, gives
    // 0x100000002.
    f.indicators.OnWindowMessage(2032, 0x1, 0x2);
    // A low half with its top bit set must stay unsigned; widened with its sign, 0xFFFFFFFF would
    // give the id -1 instead of 4294967295.
    f.indicators.OnWindowMessage(2032, 0, 0xFFFFFFFF);
    EXPECT_EQ(f.chat_ids.activated, (std::vector<std::int64_t>{0x100000002LL, 0xFFFFFFFFLL}));
}

// One kind of balloon and the setting that governs it. Message 2029 serves two kinds, told apart
// by its first parameter: 0 for a new document, 1 for a modified one. The member pointer lets one
// loop reach each setting.
struct DismissCase
{
    std::uint32_t message;
    std::uint32_t first;
    std::uint32_t Items::*setting;
    const char* text;
};

const DismissCase kDismissals[] = {
    {2027, 0, &Items::user_online_balloons, "a user has newly connected online"},
    {2029, 0, &Items::new_document_balloons, "a new document has been created"},
    {2029, 1, &Items::modified_document_balloons, "a document has been newly modified"},
    {2031, 0, &Items::new_message_balloons, "a new message has been received"},
    {2033, 0, &Items::new_chat_balloons, "a new chat has been created"},
};

// The options queued by the dismissal, or null.
const COptions* QueuedOptions(IndicatorsFixture& f)
{
    // Looks at the head entry alone, and gives null as well when that entry carries no options.
    // The entry keeps ownership, so the pointer is good only while the entry lives.
    const auto& queue = f.central->Pump().Queue();
    return queue.Count() == 0 ? nullptr : queue.At(0).user_options.get();
}

TEST(Balloons, TheAnswerSetsTheSettingOnACopyQueuedAtTheHead)
{
    struct Answer
    {
        const char* button;
        std::uint32_t setting_after;
    };
    for (const DismissCase& c : kDismissals) {
        for (const Answer answer : {Answer{"Don't Display Balloons", 0}, Answer{"Display Balloons", 2}}) {
            SCOPED_TRACE(testing::Message() << c.message << " " << c.first << " " << answer.button);
            IndicatorsFixture f;
            // At 1 a dismissal asks; the answers turn it into 0 or 2, so either one shows in the
            // queued copy.
            f.Options().SetItem(c.setting, 1u);
            f.Options().SetChanged(false);
            QString asked;
            // The script must be in place before the message is sent, because the dialog opens and
            // closes inside OnWindowMessage. Joining the text of all labels keeps the check
            // independent of which label holds the sentence.
            f.harness.modal.Expect(QStringLiteral("Vellumcrest - Notification Balloons"))
                .Run([&asked](QWidget* modal) {
                    for (const QLabel* label : modal->findChildren<QLabel*>())
                        asked += label->text();
                })
                .Press(QString::fromUtf8(answer.button));
            const std::size_t pumps_before = f.PumpMessages();
            f.indicators.OnWindowMessage(c.message, c.first, 0);
            EXPECT_TRUE(f.harness.modal.finished());
            EXPECT_TRUE(asked.contains(QString::fromUtf8(c.text))) << asked.toStdString();
            const COptions* queued = QueuedOptions(f);
            ASSERT_NE(queued, nullptr);
            EXPECT_EQ(f.Queued(), (std::vector<std::string>{"2"}));
            EXPECT_EQ(queued->Items().*c.setting, answer.setting_after);
            EXPECT_EQ(f.Options().Items().*c.setting, 1u) << "the window's own options wait for the answer";
            EXPECT_GT(f.PumpMessages(), pumps_before);
            // The guard must be down again after the question, since a raised one silences later
            // dismissals, as the "command running" case below shows.
            EXPECT_FALSE(f.command_guard);
        }
    }
}

TEST(Balloons, NothingIsAskedWhenTheSettingIsNotOneOrTheWindowIsBusy)
{
    struct Case
    {
        const char* name;
        std::function<void(IndicatorsFixture&)> arrange;
    };
    const Case cases[] = {
        {"setting 2", [](IndicatorsFixture&) {}},
        {"offline",
         [](IndicatorsFixture& f) { f.harness.frame.session_state = vc::shell::FrameSessionState::Offline; }},
        {"locked out", [](IndicatorsFixture& f) { f.harness.frame.locked_out = true; }},
        {"transaction", [](IndicatorsFixture& f) { f.harness.frame.transaction = true; }},
        {"command running", [](IndicatorsFixture& f) { f.command_guard = true; }},
    };
    for (const Case& c : cases) {
        for (const DismissCase& d : kDismissals) {
            SCOPED_TRACE(testing::Message() << c.name << " " << d.message);
            IndicatorsFixture f;
            // The busy cases keep the setting at 1, so only the arranged condition can hold the
            // question back; the first case arranges nothing and relies on 2. The std::string
            // makes this compare text, not addresses.
            f.Options().SetItem(d.setting, std::string(c.name) == "setting 2" ? 2u : 1u);
            c.arrange(f);
            f.indicators.OnWindowMessage(d.message, d.first, 0); // a dialog would fail the modal script
            EXPECT_EQ(QueuedOptions(f), nullptr);
        }
    }
}

TEST(Balloons, AKilledQuestionChangesNothing)
{
    IndicatorsFixture f;
    f.Options().SetItem(&Items::new_chat_balloons, 1u);
    // Closes the dialog with the killed result and no button pressed, so there is no answer to
    // queue.
    f.harness.modal.Expect().Run(
        [](QWidget* modal) { qobject_cast<QDialog*>(modal)->done(vc::shell::kResultKilled); });
    f.indicators.OnWindowMessage(2033, 0, 0);
    EXPECT_TRUE(f.harness.modal.finished());
    EXPECT_EQ(QueuedOptions(f), nullptr);
    EXPECT_FALSE(f.command_guard);
}

} // namespace
} // namespace vc::test
