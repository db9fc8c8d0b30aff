#pragma once
// The results modal ports answer with, as the windows they stand for give
// them: OK and Cancel of a dialog, -2 for a dialog the pop-up registry
// killed (lockout, end of session: the caller abandons its operation and
// uses nothing of it), and the Finish button of a wizard.
namespace vc::shell {

inline constexpr int kResultOk = 1;
inline constexpr int kResultCancel = 2;
inline constexpr int kResultKilled = -2;
inline constexpr int kResultFinish = 0x3025;

} // namespace vc::shell
