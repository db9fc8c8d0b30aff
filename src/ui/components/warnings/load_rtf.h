#pragma once
// The program's built-in texts (warnings, welcome, About) are Qt resources
// addressed by type and id, ":/vellumcrest/texts/<type>/<id>". LoadRTF copies
// one into a string byte for byte: no conversion, nothing added or dropped.
//
// The texts are part of the program, so a missing or empty one is a broken
// build: LoadRTF writes the trace-log line of the step that failed
// ("LoadRTF: FindResource failed", "LoadRTF: LoadResource failed",
// "LoadRTF: SizeofResource failed" for a missing size or an empty text,
// "LoadRTF: LockResource failed") and ends in FatalError ("LoadRTF").
#include <QString>

#include <string>

// The resource path of a text; type null means "RTF".
QString BuiltInTextPath(int id, const char* type = nullptr);

void LoadRTF(int id, const char* type, std::string& text);
inline void LoadRTF(int id, std::string& text)
{
    LoadRTF(id, nullptr, text);
}
