/*
 * Wires the fake frame and fake engine into one bench whose engine codes end up as recorded window
 * messages. The constructor installs the notification callback, and a start call then opens the
 * engine with the frame's names and folder, starts it and moves the frame to the matching state.
 * Tests wait on the window and read the codes back from its messages.
 */
#include "support/shell/shell_harness.h"

#include "engine/protocol/client/vellumcrest_engine_notification.h"

namespace vc::test {

ShellHarness::ShellHarness()
{
    frame.data_directory = data_folder.path() + "/";
    vellumcrest_client_callbacks callbacks;
    callbacks.notification = &PostEngineNotification;
    callbacks.user_data = engine_notification_user_data(window.target());
    engine.set_callbacks(callbacks);
}

bool ShellHarness::StartOnline()
{
    // The || stops at the first failure, so the engine is started only after a successful open,
    // and the frame keeps its state when either step fails.
    if (!engine.open(0, "", 0, "", "", "127.0.0.1", 0, 30, frame.data_directory.toStdString(), false,
                     frame.user_name.toStdString(), frame.office_name.toStdString(),
                     ObfuscatedString("alice pass phrase")) ||
        !engine.start_online())
        return false;
    frame.SetOnline();
    return true;
}

bool ShellHarness::StartOffline()
{
    if (!engine.open(0, "", 0, "", "", "", 0, 30, frame.data_directory.toStdString(), false,
                     frame.user_name.toStdString(), frame.office_name.toStdString(),
                     ObfuscatedString("alice pass phrase")) ||
        !engine.start_offline())
        return false;
    frame.SetOffline();
    return true;
}

std::vector<EngineCode> ShellHarness::EngineCodes() const
{
    std::vector<EngineCode> codes;
    for (const RecordedMessage& message : window.messages())
        if (message.number >= kEngineNotificationMessage)
            codes.push_back({static_cast<std::int32_t>(message.number - kEngineNotificationMessage),
                             static_cast<std::int32_t>(message.first),
                             static_cast<std::int32_t>(message.second)});
    return codes;
}

bool ShellHarness::WaitForEngineCodes(std::size_t count)
{
    return window.WaitForCount(count);
}

} // namespace vc::test
