#pragma once
// The order of folder names: ASCII letters compared without case, every
// other character by its value. Two names that compare equal are one folder.
#include <QString>

// Negative, 0 or positive as left sorts before, with or after right.
int CompareFolderNames(const QString& left, const QString& right);

// The name with its ASCII letters in lower case (other characters as they are).
QString FoldFolderName(const QString& name);
