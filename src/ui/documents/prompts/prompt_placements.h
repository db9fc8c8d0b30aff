#pragma once
// Where the resizable prompts keep their placement and list layout in the
// profile.
#include <QString>

inline const QString kPromptSettingsSection = QStringLiteral("Dialog Settings");
inline const QString kMoveDocumentsPlacement = QStringLiteral("MultiProperties Dialog");
inline const QString kCheckInOptionsPlacement = QStringLiteral("Check In Options Dialog");
inline const QString kDetectNewFilesPlacement = QStringLiteral("Detect New Work Files Dialog");
inline const QString kDetectNewFilesListLayout = QStringLiteral("Detect New Work Files List");
