// The files of a folder tree held in memory, to put a scratch database back
// to its start between inputs by writing bytes rather than copying files:
// a copy walks the tree and makes every entry anew, which costs a fuzz
// target more than the code it runs. restore() leaves the target tree with
// exactly the snapshot's folders and files, each holding the snapshot's
// bytes; anything else found in one of those folders is removed.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace fuzz {

class FolderSnapshot
{
public:
    // Reads every folder and file below root; false when one fails.
    bool load(const std::filesystem::path& root)
    {
        namespace fs = std::filesystem;
        folders_ = {""};
        files_.clear();
        std::error_code error;
        for (fs::recursive_directory_iterator it(root, error), end; !error && it != end;
             it.increment(error)) {
            const std::string relative = it->path().lexically_relative(root).string();
            if (it->is_directory(error))
                folders_.insert(relative);
            else if (it->is_regular_file(error) && !read_file(it->path().string(), files_[relative]))
                return false;
            else if (!it->is_regular_file(error))
                return false;
        }
        return !error;
    }

    // Makes root hold the snapshot; false when a step fails.
    bool restore(const std::string& root) const
    {
        for (const std::string& folder : folders_) {
            const std::string path = join(root, folder);
            if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
                return false;
            if (!remove_strangers(path, folder))
                return false;
        }
        for (const auto& [relative, bytes] : files_)
            if (!write_file(join(root, relative), bytes))
                return false;
        return true;
    }

private:
    static std::string join(const std::string& root, const std::string& relative)
    {
        return relative.empty() ? root : root + "/" + relative;
    }

    static bool read_file(const std::string& path, std::string& out)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        out.clear();
        char chunk[65536];
        ssize_t got = 0;
        while ((got = ::read(fd, chunk, sizeof chunk)) > 0)
            out.append(chunk, static_cast<std::size_t>(got));
        ::close(fd);
        return got == 0;
    }

    static bool write_file(const std::string& path, const std::string& bytes)
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (put <= 0)
                break;
            done += static_cast<std::size_t>(put);
        }
        return ::close(fd) == 0 && done == bytes.size();
    }

    // Removes every entry of the folder that the snapshot does not name. The
    // folder is listed into a buffer on the stack: opendir() allocates one
    // of 32 KiB per call, which the sanitizers make cost more than the rest
    // of the listing.
    bool remove_strangers(const std::string& path, const std::string& folder) const
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return false;
        std::vector<std::string> strangers;
        alignas(8) char listing[4096];
        long got = 0;
        while ((got = ::syscall(SYS_getdents64, fd, listing, sizeof listing)) > 0) {
            for (long at = 0; at < got;) {
                std::uint16_t length = 0;
                std::memcpy(&length, listing + at + kLengthOffset, sizeof length);
                const std::string name = listing + at + kNameOffset;
                at += length;
                if (name == "." || name == "..")
                    continue;
                const std::string relative = folder.empty() ? name : folder + "/" + name;
                if (folders_.count(relative) == 0 && files_.count(relative) == 0)
                    strangers.push_back(path + "/" + name);
            }
        }
        ::close(fd);
        if (got < 0)
            return false;
        for (const std::string& stranger : strangers) {
            std::error_code error;
            std::filesystem::remove_all(stranger, error);
            if (error)
                return false;
        }
        return true;
    }

    // The kernel's directory record: inode (8 bytes), offset (8), record
    // length (2), type (1), then the name, ended by a zero byte.
    static constexpr long kLengthOffset = 16;
    static constexpr long kNameOffset = 19;

    std::set<std::string> folders_; // relative paths, "" for the root
    std::map<std::string, std::string> files_;
};

} // namespace fuzz
