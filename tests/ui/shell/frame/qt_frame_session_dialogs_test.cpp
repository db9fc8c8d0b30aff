// The program's session dialogs open the real windows: the connect dialog
// answers its button, a warning shows under its title.
#include "frame_fixture.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/shell/frame/qt_frame_session_dialogs.h"

namespace vc::test {
namespace {

TEST(QtFrameSessionDialogs, OpensTheConnectDialogAndTheWarnings)
{
    FrameFixture f;
    ScopedPopupRegistry installed(f.harness.frame.popups);
    vc::shell::ConnectDlgServices services;
    services.secrets = &f.harness.secrets;
    services.prompter = &f.harness.prompter;
    vc::shell::QtFrameSessionDialogs dialogs(nullptr, f.harness.engine, *f.central, services);

    f.harness.modal.Expect().Press("Cancel");
    EXPECT_EQ(dialogs.RunConnectDialog(f.profile), kIdCancel);

    f.harness.modal.Expect("Vellumcrest - Key Generation Warning").Press("OK");
    dialogs.ShowWarning(7);
    EXPECT_TRUE(f.harness.modal.finished());
}

} // namespace
} // namespace vc::test
