#pragma once
// Texts the create wizard shows in more than one place.
inline constexpr const char* kNamesSetAutomatically = "Document names(s) will be set automatically";
