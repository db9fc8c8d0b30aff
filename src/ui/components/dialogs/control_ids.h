#pragma once
// Numeric control ids: the windows find their controls and route their
// commands by number, as their layouts and command tables were written. A
// widget carries its id as a property; 0 means none.
#include <cstdint>

class QRect;
class QWidget;

inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdHelp = 9;
inline constexpr int kIdTabControl = 0x3020;
inline constexpr int kIdApplyNow = 0x3021;
// A wizard sheet's buttons and the line above them; Finish is also its result.
inline constexpr int kIdWizBack = 0x3023;
inline constexpr int kIdWizNext = 0x3024;
inline constexpr int kIdWizFinish = 0x3025;
inline constexpr int kIdWizSeparator = 0x3026;
inline constexpr int kIdSizeGrip = 0x7FFF;

// The result of a dialog closed because the session ended under it.
inline constexpr int kKilledResult = -2;

void SetControlId(QWidget* control, int id);
int ControlIdOf(const QWidget* control);
// The first descendant of owner (depth first, in creation order) with the id,
// or null.
QWidget* FindControl(const QWidget* owner, int id);
// Gives the control its id (also as its object name, none for 0) and its place.
void IdentifyControl(QWidget* control, int id, const QRect& place);
