#pragma once
// The three ways ExportDocuments writes documents into a folder: the user's
// Export command, files for the Copy command, attachments for e-mail.
#include <cstdint>

enum class ExportMode { Export, Copy, Email };

// The words and texts of one mode; every "%s" after a counted word is "s"
// when the count is above 1.
struct ExportModeWords
{
    const char* participle;
    const char* command;
    const char* gerund;
    // Of the offline question (copy never gets that far).
    const char* verb;
    // Names the folder that could not be made.
    const char* directory_word;
    const char* cancelled;
    const char* aborted;
    const char* failed;
    const char* writing_status;
    const char* success_status;
    // The queued step that runs the call again once the content is here.
    std::int32_t follow_up_type;
};

const ExportModeWords& WordsOf(ExportMode mode);
