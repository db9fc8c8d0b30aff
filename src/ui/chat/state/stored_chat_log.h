#pragma once
// A transcript as it may be stored in the chat state. The serializer reads no
// text longer than vellumcrest_serializer::kMaxPlainLength, so a longer log
// would make the whole stored state unreadable. Such a log is stored cut: its
// newest whole lines (paragraphs) that fit, written again through the RTF
// writer. A log within the limit is stored as it is.
//
// The transcript is the program's own RTF. Should it not read as such, the
// stored copy is what the reader makes of its newest part; it never grows
// beyond the limit.
#include "ui/documents/model/wiped_text.h"

#include <cstddef>
#include <string_view>

struct StoredChatLog
{
    WipedText rtf;
    bool cut = false;
    std::size_t kept_lines = 0; // when cut
};

StoredChatLog MakeStoredChatLog(std::string_view log, std::size_t limit);
