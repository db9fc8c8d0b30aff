// The program's window on the hand-over channel: it listens from the start,
// a disconnected window answers another client with no names, not ready and
// a refused package, and the filter tree's probe sees the other clients.
#include "app/client_app.h"
#include "app/main_frame_wiring.h"
#include "support/log_capture.h"
#include "support/ui/handover_runtime.h"
#include "support/ui/scripted_prompter.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <unistd.h>

namespace vc::app {
namespace {

// A second client in this process, named after our parent (a process that
// runs as long as we do).
std::int64_t OtherPid()
{
    return static_cast<std::int64_t>(::getppid());
}

TEST(MainFrameHandover, ADisconnectedWindowAnswersNoNamesNotReadyAndRefusesPackages)
{
    test::HandoverRuntimeFolder runtime;
    test::ScriptedPrompter prompter;
    CClientApp app(prompter);
    ASSERT_TRUE(app.InitInstance());
    MainFrameWiring& wiring = *app.Wiring();
    EXPECT_TRUE(wiring.Handover().IsListening());

    shell::HandoverServer other;
    ASSERT_TRUE(other.Listen(runtime.path(), OtherPid()));
    const shell::HandoverClient asker(runtime.path(), shell::HandoverClient::kDefaultTimeoutMilliseconds,
                                      OtherPid());
    const std::int64_t window = QCoreApplication::applicationPid();
    // Each side sees the other and not itself.
    EXPECT_EQ(wiring.Handover().LivePeers(), std::vector<std::int64_t>{OtherPid()});
    ASSERT_EQ(asker.LivePeers(), std::vector<std::int64_t>{window});

    const test::LogCapture log;
    std::string names = "unset";
    EXPECT_TRUE(test::OffThread([&] { return asker.AskNames(window, names); }));
    EXPECT_EQ(names, "");
    bool ready = true;
    EXPECT_TRUE(test::OffThread([&] { return asker.AskReady(window, ready); }));
    EXPECT_FALSE(ready);
    bool accepted = true;
    EXPECT_TRUE(test::OffThread([&] { return asker.SendCopy(window, "/tmp/package/", accepted); }));
    EXPECT_FALSE(accepted);
    EXPECT_TRUE(
        log.contains_prefix("MainFrameHandover: package /tmp/package/ refused, the window is not ready"));
    app.ExitInstance(0);
}

} // namespace
} // namespace vc::app
