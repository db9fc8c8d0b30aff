#pragma once
// What one command puts into the questions about a document's versions
// before it opens a copy of one (View, Compare Changes).

struct VersionQuestions
{
    // Online or offline, a new version still going up.
    const char* uploading;
    // Offline, no version downloaded at all.
    const char* nothing_downloaded;
    // Offline, the newest version not downloaded.
    const char* older_downloaded;
};
