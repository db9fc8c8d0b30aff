// The pump message runs the request queue only while the window is online
// or offline.
#include "indicators_fixture.h"

namespace vc::test {
namespace {

using vc::shell::FrameSessionState;

TEST(PumpMessage, RunsTheQueueOnlyOnlineOrOffline)
{
    struct Case
    {
        FrameSessionState state;
        bool runs;
    };
    for (const Case c :
         {Case{FrameSessionState::Online, true}, Case{FrameSessionState::Offline, true},
          Case{FrameSessionState::Connecting, false}, Case{FrameSessionState::Disconnected, false}}) {
        SCOPED_TRACE(static_cast<int>(c.state));
        IndicatorsFixture f;
        f.central->Pump().UpdateUserOptions(std::make_unique<COptions>(f.Options()), 0);
        ASSERT_EQ(f.Queued(), (std::vector<std::string>{"2"}));
        f.harness.frame.session_state = c.state;
        if (c.state == FrameSessionState::Offline)
            f.harness.prompter.Answer(PromptAnswer::Ok); // offline, the engine refuses to send the options
        EXPECT_TRUE(f.indicators.OnWindowMessage(2034, 0, 0));
        EXPECT_EQ(f.Queued().empty(), c.runs);
    }
}

} // namespace
} // namespace vc::test
