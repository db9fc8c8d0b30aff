#pragma once
// The file name of a chat log: "Chat Log (participants) time.rtf", short
// enough to be one file name on disk. A chat with many participants or long
// names would pass the file system's limit on one name, and a log that
// cannot be written is lost, so the participants are cut, on a character
// boundary, and end with "..."; the time and ".rtf" always stay whole.
#include <QString>
#include <QStringList>

#include <climits>
#include <cstddef>

// The most bytes one file name may hold on this system.
inline constexpr std::size_t kMostFileNameBytes = NAME_MAX;

// The name, with participants and time already safe for a file name, that
// fits in most_bytes bytes of UTF-8.
QString ChatLogFileName(const QStringList& participants, const QString& time, std::size_t most_bytes);
