#pragma once
// Folder entries that are neither regular files nor folders, as a user's
// tree holds them: links to a file, to a folder and to nothing, a FIFO and a
// bound socket's file. A backup walk must leave each out and say so.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace vc::test {

enum class SpecialEntry {
    LinkToFile,
    LinkToFolder,
    DanglingLink,
    Fifo,
    Socket,
};

inline constexpr SpecialEntry kEverySpecialEntry[] = {SpecialEntry::LinkToFile, SpecialEntry::LinkToFolder,
                                                      SpecialEntry::DanglingLink, SpecialEntry::Fifo,
                                                      SpecialEntry::Socket};

inline const char* SpecialEntryName(SpecialEntry entry)
{
    switch (entry) {
    case SpecialEntry::LinkToFile:
        return "link to a file";
    case SpecialEntry::LinkToFolder:
        return "link to a folder";
    case SpecialEntry::DanglingLink:
        return "dangling link";
    case SpecialEntry::Fifo:
        return "fifo";
    case SpecialEntry::Socket:
        return "socket";
    }
    return "?";
}

// A socket's file at the path, left behind by a socket bound there and closed.
inline bool MakeSocketFile(const std::string& path)
{
    sockaddr_un address{};
    if (path.size() >= sizeof(address.sun_path))
        return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return bound;
}

// Makes the entry at `at`; a link points at `file` or `folder` (which the
// caller makes, anywhere).
inline bool MakeSpecialEntry(SpecialEntry entry, const std::filesystem::path& at,
                             const std::filesystem::path& file, const std::filesystem::path& folder)
{
    std::error_code error;
    switch (entry) {
    case SpecialEntry::LinkToFile:
        std::filesystem::create_symlink(file, at, error);
        return !error;
    case SpecialEntry::LinkToFolder:
        std::filesystem::create_directory_symlink(folder, at, error);
        return !error;
    case SpecialEntry::DanglingLink:
        std::filesystem::create_symlink(at.parent_path() / "nothing here", at, error);
        return !error;
    case SpecialEntry::Fifo:
        return mkfifo(at.c_str(), 0600) == 0;
    case SpecialEntry::Socket:
        return MakeSocketFile(at.string());
    }
    return false;
}

} // namespace vc::test
