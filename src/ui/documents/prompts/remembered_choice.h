#pragma once
// The box "Use this as my default option" of the auto-work and double-click
// prompts. A remembered choice is written into the current user's options
// (the main window's, or the central interface's defaults while none are
// loaded), which mark themselves changed only when the value differs.
class CCentralInterface;
class QCheckBox;

inline constexpr const char* kUseAsDefaultOptionText = "Use this as my default option";

// A changed option can be offered only while it could reach the server: the
// program is not shutting down, the main window is online and the engine's
// session is ready and online.
bool CanOfferDefaultOption(const CCentralInterface& central);

void EnableDefaultOptionBox(QCheckBox& box, const CCentralInterface& central);
