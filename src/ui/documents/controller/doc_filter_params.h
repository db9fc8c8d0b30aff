#pragma once
// The test description of one fixed document filter: which tests a document
// must pass (a mask) and the value each test expects. Built by
// CDocInterface::GetFilterParams.
#include <cstdint>

struct DocFilterParams
{
    // The tests to apply, in this order of checking: hidden, never, outside
    // the backups folder, tasks, locked by me, flagged, unread, needs
    // download, transferring.
    static constexpr std::uint32_t kNever = 0x01;
    static constexpr std::uint32_t kOutsideBackups = 0x02;
    static constexpr std::uint32_t kTasks = 0x04;
    static constexpr std::uint32_t kLockedByMe = 0x08;
    static constexpr std::uint32_t kFlagged = 0x10;
    static constexpr std::uint32_t kUnread = 0x20;
    static constexpr std::uint32_t kHidden = 0x40;
    static constexpr std::uint32_t kNeedsDownload = 0x80;
    static constexpr std::uint32_t kTransferring = 0x100;

    // 0: every document matches.
    std::uint32_t tests = 0;
    bool tasks_incomplete = true;
    bool locked_by_me = true;
    bool flagged = false;
    bool unread = false;
    bool hidden = false;
    bool needs_download = false;
    bool transferring = false;
};

// The ids of the fixed document filters and where the folder filters begin.
struct DocFilters
{
    static constexpr std::uint32_t kRecent = 101;
    static constexpr std::uint32_t kAll = 102;
    static constexpr std::uint32_t kSearch = 103;
    static constexpr std::uint32_t kLockedByMe = 105;
    static constexpr std::uint32_t kUnread = 107;
    static constexpr std::uint32_t kTrulyUnread = 111;
    static constexpr std::uint32_t kFirstFolder = 1100;
};
