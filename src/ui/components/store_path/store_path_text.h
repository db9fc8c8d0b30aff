#pragma once
// Store paths are folder names joined by "\" as the document store keeps
// them. These characters can never be part of a folder name.
#include <QChar>
#include <QString>
#include <QStringList>

#include <optional>

inline constexpr char16_t kStorePathSeparator = u'\\';

// / : * ? " < > |
bool IsRefusedFolderNameCharacter(QChar character);

// Splits the text at "\" into folder names, trimming blanks around each and
// dropping empty ones. Nothing (not even an empty list) when a name is "."
// or "..", or the text holds a control character: such names would later
// become paths that walk out of the folder they name.
std::optional<QStringList> SplitStorePath(const QString& text);

// ASCII letters compared without case, every other character exactly.
bool EqualFolderNames(const QString& left, const QString& right);
