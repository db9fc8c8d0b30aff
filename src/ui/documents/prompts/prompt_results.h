#pragma once
// The answers of the document prompts, as the document commands read them.
//
// Every prompt ends with one of:
//   kPromptOk (1)       OK, Yes, Retry or the first action button
//   kPromptCancel (2)   Cancel, Escape or the close box
//   kPromptKilled (-2)  the session ended while the prompt was open (or
//                       before it opened); the caller abandons the command
//   a button id below   that button was pressed
// Two prompts also answer 0 (the first of their choices), so no prompt ever
// lets a closed window read as 0.
#include "ui/components/dialogs/control_ids.h"

inline constexpr int kPromptOk = kIdOk;
inline constexpr int kPromptCancel = kIdCancel;
inline constexpr int kPromptKilled = kKilledResult;

// Buttons whose ids are the prompts' results.
inline constexpr int kIdSkipFile = 1131; // also "No" where No skips one document
inline constexpr int kIdYesToAll = 1132;
inline constexpr int kIdYes = 1148;
inline constexpr int kIdNo = 1150;
inline constexpr int kIdNoToAll = 1471;
inline constexpr int kIdAll = 1174;
inline constexpr int kIdCurrentFolder = 1175;
inline constexpr int kIdIgnore = 1181;
inline constexpr int kIdSetFlag = 1200;
inline constexpr int kIdClearFlag = 1241;
inline constexpr int kIdKeepChanges = 1220;  // also "Keep File"
inline constexpr int kIdAbortChanges = 1221; // also "Abort File"
inline constexpr int kIdAbortChangesAll = 1507;
inline constexpr int kIdKeepChangesAll = 1508;
inline constexpr int kIdView = 1127;
inline constexpr int kIdEdit = 1276;
inline constexpr int kIdDownloadOnly = 1302;
inline constexpr int kIdMakeTrusted = 1331;
inline constexpr int kIdExport = 1374;
inline constexpr int kIdOpenWith = 1420;

// Every prompt's Help button.
inline constexpr int kIdPromptHelp = 57670;

// Other controls the prompts' callers and layouts name.
inline constexpr int kIdMoveFolderTree = 1169;
inline constexpr int kIdMoveFolderPath = 1170;
inline constexpr int kIdFlagNote = 1171;
inline constexpr int kIdDoNotAskAgain = 1143;
inline constexpr int kIdVersionDescription = 1053;
inline constexpr int kIdSecureDeleteAfterUpload = 1128;
inline constexpr int kIdKeepLocked = 1273;
inline constexpr int kIdShiftOnly = 1277;
inline constexpr int kIdRequestReadReceipt = 1477;

// The auto-work prompt's answers: the first two levels are their own
// results; the third ("current folder and subfolders", level 2) answers 3,
// since 2 is Cancel. ChosenLevel() gives the level itself.
inline constexpr int kAutoWorkNoOtherFilesResult = 0;
inline constexpr int kAutoWorkCurrentFolderResult = 1;
inline constexpr int kAutoWorkSubfoldersResult = 3;

// The double-click prompt's answers (the double-click choice they store).
inline constexpr int kDoubleClickEditResult = 0;
inline constexpr int kDoubleClickViewResult = 1;
