#pragma once
// What New and the import of copies say when a new document's working path
// already belongs to a document (its name, or another's work or upload
// entry at that path).

inline constexpr const char* kNameTakenBox = "A document with this name already exists in this folder.";
