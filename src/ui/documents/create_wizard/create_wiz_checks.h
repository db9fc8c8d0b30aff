#pragma once
// The rules the create wizard's pages check names and paths by.
#include <QString>

#include <string_view>

// A document name may hold none of these (the backslash separates the
// folders of store paths); a typed folder path none of the last eight.
inline constexpr std::u16string_view kDocumentNameForbidden = u"\\/:*?\"<>|";
inline constexpr std::u16string_view kFolderNameForbidden = u"/:*?\"<>|";

bool ContainsAnyOf(const QString& text, std::u16string_view characters);
// The characters in order, separated by single blanks.
QString ListOfCharacters(std::u16string_view characters);
// Why the typed name cannot be a document's name, empty when it can: it is
// empty, holds a forbidden character, or is no name a file can carry for
// every member (".", "..", a control character, past 255 bytes of UTF-8).
QString DocumentNameProblem(const QString& name);
// The text after the last '.', empty when there is none.
QString ExtensionOf(const QString& name);
// Whether the path is the folder or lies below it, decided on canonical
// paths a whole component at a time; false when either does not exist.
bool IsInsideFolder(const QString& path, const QString& folder);
