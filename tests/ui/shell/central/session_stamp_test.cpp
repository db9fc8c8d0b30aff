// The session stamp on engine answers: the window's target stamps the
// codes the dispatch takes as it posts, and a start of the central
// interface makes earlier stamps stale.
#include "central_fixture.h"
#include "engine/protocol/client/vellumcrest_engine_notification.h"
#include "ui/shell/central/session_stamp.h"

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <thread>

namespace vc::test {
namespace {

using namespace vc::shell;

class StampReader : public QObject
{
public:
    std::map<std::uint32_t, std::optional<std::uint32_t>> stamps; // by message number

protected:
    void customEvent(QEvent* event) override
    {
        if (WindowMessageEvent* message = AsWindowMessage(event))
            stamps[message->number()] = SessionStampOf(*message);
    }
};

TEST(SessionStamp, TheTargetStampsAnswersAndNotificationsFromTheEngineThread)
{
    StampReader reader;
    SessionStampingTarget target(&reader);
    const std::uint32_t stamp = CurrentSessionStamp();
    // Posted from another thread, as the engine does.
    std::thread engine([&target] {
        for (const std::int32_t code : {15, 17, 31, 32, 34, 45, 46})
            PostEngineNotification(code, engine_notification_user_data(&target), 1, 2);
    });
    engine.join();
    QCoreApplication::processEvents();
    const std::map<std::uint32_t, std::optional<std::uint32_t>> expected = {
        {3040, std::nullopt}, {3042, stamp}, {3056, stamp},        {3057, std::nullopt},
        {3059, stamp},        {3070, stamp}, {3071, std::nullopt},
    };
    EXPECT_EQ(reader.stamps, expected);
}

TEST(SessionStamp, EveryStartOfTheCentralInterfaceBeginsANewSession)
{
    CentralFixture f;
    const std::uint32_t before = CurrentSessionStamp();
    ASSERT_TRUE(f.StartSession());
    EXPECT_EQ(CurrentSessionStamp(), before + 1);
    f.central->Stop();
    ASSERT_TRUE(f.central->Start({}));
    EXPECT_EQ(CurrentSessionStamp(), before + 2);
}

} // namespace
} // namespace vc::test
