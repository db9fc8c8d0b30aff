#pragma once
// What one create request is made from, besides the creation settings: the
// file whose contents become version 1, how it is opened, and the queue
// record's owner, texts and batch ties.
#include <QString>

#include <cstdint>

// Where the file of the new document comes from.
struct CreateRequestSource
{
    QString path;
    // A descriptor of path that is already open for reading, handed over to
    // the request; -1 opens path.
    int open_fd = -1;
    // A file the user chose outside the work folder: a symbolic link there
    // is the user's own and is followed. Working paths never follow one.
    bool follow_links = false;
    // The source is securely deleted once uploaded: nobody else may hold
    // it meanwhile (an exclusive lock on the descriptor).
    bool exclusive = false;
};

struct CreateRequestOptions
{
    // 0: a new owner of its own.
    std::uint32_t owner_id = 0;
    QString start_text;
    QString completion_text;
    // A batch import's file iterator, the first file of that batch, an
    // inter-office copy job.
    std::int64_t file_iterator_id = 0;
    bool first_of_batch = false;
    std::int64_t copy_job_id = 0;
    // The caller has already made sure that no document has the unique id.
    bool skip_existing_check = false;
    // The request belongs to the login's own work (the welcome document).
    bool login_sequence = false;
};

enum class CreateRequestResult {
    kQueued,
    kOpenFailed,
    kSizeFailed,
    kUniqueIdFailed,
    kNotQueued,
};
