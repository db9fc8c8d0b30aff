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
// The text after the last '.', empty when there is none.
QString ExtensionOf(const QString& name);
// Whether the path is the folder or lies below it, decided on canonical
// paths a whole component at a time; false when either does not exist.
bool IsInsideFolder(const QString& path, const QString& folder);
