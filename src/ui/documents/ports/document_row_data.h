#pragma once
// One document's row as the documents controller hands it to the documents
// list: the values behind every column, images and the tool tip.
#include <QString>
#include <QStringList>

#include <cstdint>

struct DocumentRowData
{
    // The row's user data.
    std::int64_t object_id = 0;
    // The text of "Locked By".
    QString lock_holder;
    QString status;
    QString name;
    // The folder path, outermost folder first.
    QStringList folders;
    // Who last modified the document.
    QString modifier;
    // A version is not yet complete on the server.
    bool upload_pending = false;
    // Bytes of all versions.
    std::int64_t total_size = 0;
    // Versions are missing locally.
    bool download_pending = false;
    // Bytes still to download.
    std::int64_t download_size = 0;
    // A working copy is on disk.
    bool working_file = false;
    bool locked = false;
    // Locked by the current user on this computer.
    bool locked_here = false;
    // Unread for the current user.
    bool bold = false;
    // Bit 31: unread notes; the low 31 bits are 1 when the document has notes.
    std::uint32_t notes_state = 0;
    // Bit 31: unread tasks; the low 31 bits: 0 no tasks, 1 all complete,
    // 2 open and not yet due, 3 an open task is overdue.
    std::uint32_t tasks_state = 0;
    bool unread_share_list = false;
    // "Reader", "Author" or "Manager".
    QString access_level;
    // 0 none, 1 to 5.
    std::int32_t flag_kind = 0;
    // The server's stamp of the document's newest change.
    std::int64_t timestamp = 0;
    // Seconds since 1970 (UTC).
    std::int64_t last_modified = 0;
    // Fractions 0..1, -1 none; the upload's is negative while it does not run.
    double upload_progress = -1.0;
    double upload_resumed_from = -1.0;
    double download_progress = -1.0;

    static constexpr std::uint32_t kUnreadBit = 0x80000000u;
};
