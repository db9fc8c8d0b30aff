#pragma once
// What one command puts into the questions asked before the stored versions
// of several documents are copied out (Export and its modes, Archive).

struct CopyQuestions
{
    // "You cannot <refused_verb> these documents".
    const char* refused_verb;
    const char* gerund;
    const char* participle;
    const char* verb;
    // The status shown when the user does not go on.
    const char* cancelled;
    // Offline, whether the command may go on with the versions held here.
    bool offline_allowed;
    // Whether a document with a new version still going up adds its missing
    // versions to the download.
    bool uploading_downloads;
};
