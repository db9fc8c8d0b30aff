#pragma once
// A FileSystem double for crash-safety tests. It passes every operation to the
// real file system, counts them by kind, and can make the N-th operation of
// chosen kinds fail:
//   - error: the operation returns an errno value and does nothing;
//   - stop:  the process "stops" there (SimulatedStop is thrown); what was
//            written stays, as the kernel's cache would keep it;
//   - crash: a power loss (SimulatedCrash is thrown); every file of the watched
//            folder goes back to its durable image, which drops unflushed data
//            and every creation, rename and deletion the folder never synced.
//   - crash_after_writeback: a power loss just after the kernel wrote every
//            file's data back on its own (SimulatedCrash is thrown): written
//            data stays, even though never flushed, while unsynced creations,
//            renames and deletions are dropped as above. Together with crash
//            it brackets what the disk may hold of unflushed writes.
// Durability is modelled strictly: a file's data is durable as of its last
// sync, a folder entry (a file or a subfolder) as of the folder's last sync.
// Subfolders of the watched folder count too: a power loss keeps a file only
// when its entry and the entry of every folder above it up to the watched
// one were synced.
#include "platform/vc_file.h"
#include "support/pass_through_file_system.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace vc::test {

struct SimulatedStop : std::runtime_error
{
    SimulatedStop() : std::runtime_error("simulated process stop") {}
};
struct SimulatedCrash : std::runtime_error
{
    SimulatedCrash() : std::runtime_error("simulated power loss") {}
};

enum FileOp : unsigned {
    kOpOpen = 1u << 0,
    kOpRead = 1u << 1,
    kOpWrite = 1u << 2,
    kOpSize = 1u << 3,
    kOpTruncate = 1u << 4,
    kOpSync = 1u << 5,
    kOpRename = 1u << 6,
    kOpRemove = 1u << 7,
    kOpSyncDirectory = 1u << 8,
    kOpDirectory = 1u << 9,
    // status and read_link: looks at names without changing them.
    kOpStatus = 1u << 10,
    // create_link.
    kOpLink = 1u << 11,
    // clear_write_permissions.
    kOpPermissions = 1u << 12,
    // The operations that change what is on disk or make it durable.
    kOpMutating = kOpOpen | kOpWrite | kOpTruncate | kOpSync | kOpRename | kOpRemove | kOpSyncDirectory |
                  kOpLink | kOpPermissions,
    kOpAll = 0x1FFF,
};
inline constexpr unsigned kFileOpKinds = 13;

enum class FaultAction { error, stop, crash, crash_after_writeback };

class FaultFileSystem final : public vc::platform::FileSystem
{
public:
    explicit FaultFileSystem(std::filesystem::path folder) : folder_(std::move(folder))
    {
        mark_all_durable();
    }

    // Arms a one-shot fault at the n-th (from 1) operation among the kinds in
    // mask, counted from now.
    void fail_at(std::uint64_t n, unsigned mask, FaultAction action, int error = EIO)
    {
        fault_ = Fault{n, mask, action, error};
        fault_seen_ = 0;
        triggered_ = false;
    }
    void clear_fault() { fault_.reset(); }
    bool triggered() const { return triggered_; }

    std::uint64_t count(unsigned mask) const
    {
        std::uint64_t total = 0;
        for (unsigned bit = 0; bit < kFileOpKinds; ++bit)
            if (mask & (1u << bit))
                total += counts_[bit];
        return total;
    }
    void reset_counts()
    {
        for (auto& c : counts_)
            c = 0;
    }

    // Takes the folder as it is now as the durable state.
    void mark_all_durable()
    {
        durable_names_.clear();
        durable_folders_.clear();
        durable_data_.clear();
        identities_.clear();
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_)) {
            const std::string name = relative_name(entry.path());
            if (entry.is_directory() && !entry.is_symlink()) {
                durable_folders_.insert(name);
                continue;
            }
            if (!entry.is_regular_file())
                continue;
            const auto id = identity_of_path(entry.path().string(), true);
            durable_names_[name] = id;
            durable_data_[id] = read_whole(entry.path());
        }
    }

    // The data of every file the folder holds now counts as flushed, as if the
    // kernel had written it back; folder entries are left as they are.
    void write_back_file_data()
    {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_))
            if (entry.is_regular_file() && !entry.is_symlink())
                durable_data_[identity_of_path(entry.path().string(), false)] = read_whole(entry.path());
    }

    // Puts the folder back to its durable state (what a power loss leaves).
    void power_loss()
    {
        for (const auto& entry : std::filesystem::directory_iterator(folder_))
            std::filesystem::remove_all(entry.path());
        for (const std::string& name : durable_folders_)
            if (reachable(name))
                std::filesystem::create_directories(folder_ / name);
        for (const auto& [name, id] : durable_names_) {
            if (!reachable(name))
                continue;
            std::ofstream out(folder_ / name, std::ios::binary);
            const auto data = durable_data_.find(id);
            if (data != durable_data_.end())
                out.write(data->second.data(), static_cast<std::streamsize>(data->second.size()));
        }
        mark_all_durable();
    }

    int open(const std::string& path, const vc::platform::OpenOptions& options,
             vc::platform::File& out) override
    {
        if (const int e = before(0, kOpOpen))
            return e;
        struct stat info
        {
        };
        const bool existed = ::stat(path.c_str(), &info) == 0;
        const int result = real().open(path, options, out);
        if (result == 0 && !existed)
            identity_of_fd(out.fd(), true);
        return result;
    }
    int read_at(const vc::platform::File& file, std::uint64_t offset, void* buffer, std::size_t count,
                std::size_t& bytes_read) override
    {
        bytes_read = 0;
        if (const int e = before(1, kOpRead))
            return e;
        return real().read_at(file, offset, buffer, count, bytes_read);
    }
    int write_at(const vc::platform::File& file, std::uint64_t offset, const void* data,
                 std::size_t count) override
    {
        if (const int e = before(2, kOpWrite))
            return e;
        return real().write_at(file, offset, data, count);
    }
    int size(const vc::platform::File& file, std::uint64_t& out) override
    {
        if (const int e = before(3, kOpSize))
            return e;
        return real().size(file, out);
    }
    int truncate(const vc::platform::File& file, std::uint64_t size) override
    {
        if (const int e = before(4, kOpTruncate))
            return e;
        return real().truncate(file, size);
    }
    int sync(const vc::platform::File& file) override
    {
        if (const int e = before(5, kOpSync))
            return e;
        // Durability is modelled here; the disk need not be flushed.
        const int result = 0;
        {
            const auto id = identity_of_fd(file.fd(), false);
            std::string content;
            std::uint64_t size = 0;
            real().size(file, size);
            content.resize(size);
            std::size_t got = 0;
            real().read_at(file, 0, content.data(), content.size(), got);
            content.resize(got);
            durable_data_[id] = std::move(content);
        }
        return result;
    }
    int rename(const std::string& from, const std::string& to, bool replace) override
    {
        if (const int e = before(6, kOpRename))
            return e;
        return real().rename(from, to, replace);
    }
    int remove(const std::string& path) override
    {
        if (const int e = before(7, kOpRemove))
            return e;
        return real().remove(path);
    }
    int sync_directory(const std::string& path) override
    {
        if (const int e = before(8, kOpSyncDirectory))
            return e;
        const int result = std::filesystem::is_directory(path) ? 0 : ENOENT;
        if (result == 0 && inside_watched(path))
            take_entries_as_durable(path);
        return result;
    }
    int create_directory(const std::string& path) override
    {
        if (const int e = before(9, kOpDirectory))
            return e;
        return real().create_directory(path);
    }
    int remove_directory(const std::string& path) override
    {
        if (const int e = before(9, kOpDirectory))
            return e;
        return real().remove_directory(path);
    }
    int list_directory(const std::string& path, std::vector<vc::platform::DirectoryEntry>& out) override
    {
        if (const int e = before(9, kOpDirectory))
            return e;
        return real().list_directory(path, out);
    }
    int status(const std::string& path, vc::platform::EntryStatus& out) override
    {
        if (const int e = before(10, kOpStatus))
            return e;
        return real().status(path, out);
    }
    int read_link(const std::string& path, std::string& target) override
    {
        if (const int e = before(10, kOpStatus))
            return e;
        return real().read_link(path, target);
    }
    int create_link(const std::string& target, const std::string& path) override
    {
        if (const int e = before(11, kOpLink))
            return e;
        return real().create_link(target, path);
    }
    int clear_write_permissions(const vc::platform::File& file) override
    {
        if (const int e = before(12, kOpPermissions))
            return e;
        return real().clear_write_permissions(file);
    }
    int open_beneath(const std::string& root, const std::vector<std::string>& components,
                     const vc::platform::OpenOptions& options, vc::platform::File& out) override
    {
        if (const int e = before(0, kOpOpen))
            return e;
        const int result = real().open_beneath(root, components, options, out);
        if (result == 0 && options.disposition == vc::platform::Disposition::create_new)
            identity_of_fd(out.fd(), true);
        return result;
    }

private:
    struct Fault
    {
        std::uint64_t n;
        unsigned mask;
        FaultAction action;
        int error;
    };

    static vc::platform::FileSystem& real() { return vc::platform::real_file_system(); }

    int before(unsigned bit, unsigned kind)
    {
        ++counts_[bit];
        if (!fault_ || !(fault_->mask & kind))
            return 0;
        if (++fault_seen_ != fault_->n)
            return 0;
        const Fault fault = *fault_;
        fault_.reset();
        triggered_ = true;
        switch (fault.action) {
        case FaultAction::error:
            return fault.error;
        case FaultAction::stop:
            throw SimulatedStop();
        case FaultAction::crash:
            power_loss();
            throw SimulatedCrash();
        case FaultAction::crash_after_writeback:
            write_back_file_data();
            power_loss();
            throw SimulatedCrash();
        }
        return 0;
    }

    // Files are told apart by a number of our own, because the kernel reuses
    // inode numbers; a newly created file always gets a new one.
    std::uint64_t identity_of_inode(ino_t inode, bool fresh)
    {
        auto found = identities_.find(inode);
        if (fresh || found == identities_.end())
            found = identities_.insert_or_assign(inode, next_identity_++).first;
        return found->second;
    }
    std::uint64_t identity_of_fd(int fd, bool fresh)
    {
        struct stat info
        {
        };
        ::fstat(fd, &info);
        return identity_of_inode(info.st_ino, fresh);
    }
    std::uint64_t identity_of_path(const std::string& path, bool fresh)
    {
        struct stat info
        {
        };
        ::stat(path.c_str(), &info);
        return identity_of_inode(info.st_ino, fresh);
    }
    // The path relative to the watched folder ("" for the folder itself).
    std::string relative_name(const std::filesystem::path& path) const
    {
        const std::string name =
            std::filesystem::relative(std::filesystem::weakly_canonical(path), canonical_folder())
                .generic_string();
        return name == "." ? std::string() : name;
    }
    std::filesystem::path canonical_folder() const { return std::filesystem::weakly_canonical(folder_); }
    bool inside_watched(const std::string& path) const
    {
        const std::string name =
            std::filesystem::relative(std::filesystem::weakly_canonical(path), canonical_folder())
                .generic_string();
        return !name.empty() && name.rfind("..", 0) != 0;
    }
    static std::string parent_of(const std::string& name)
    {
        const auto slash = name.rfind('/');
        return slash == std::string::npos ? std::string() : name.substr(0, slash);
    }
    // Every folder above the name, up to the watched one, is durable.
    bool reachable(const std::string& name) const
    {
        for (std::string parent = parent_of(name); !parent.empty(); parent = parent_of(parent))
            if (durable_folders_.count(parent) == 0)
                return false;
        return true;
    }
    // A folder's sync: its entries as they are now become its durable entries.
    void take_entries_as_durable(const std::string& path)
    {
        std::string folder = relative_name(path);
        const auto directly_inside = [&](const std::string& name) { return parent_of(name) == folder; };
        std::erase_if(durable_names_, [&](const auto& item) { return directly_inside(item.first); });
        std::erase_if(durable_folders_, directly_inside);
        for (const auto& entry : std::filesystem::directory_iterator(path)) {
            const std::string name = relative_name(entry.path());
            if (entry.is_directory() && !entry.is_symlink())
                durable_folders_.insert(name);
            else if (entry.is_regular_file())
                durable_names_[name] = identity_of_path(entry.path().string(), false);
        }
    }
    static std::string read_whole(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::filesystem::path folder_;
    std::optional<Fault> fault_;
    std::uint64_t fault_seen_ = 0;
    bool triggered_ = false;
    std::uint64_t counts_[kFileOpKinds] = {};
    // By path relative to the watched folder, '/' separated.
    std::map<std::string, std::uint64_t> durable_names_;
    std::set<std::string> durable_folders_;
    std::map<std::uint64_t, std::string> durable_data_;
    std::map<ino_t, std::uint64_t> identities_;
    std::uint64_t next_identity_ = 1;
};

// The real file system without flushes, for tests that need no durability
// and should not wait for the disk.
class UnflushedFileSystem final : public PassThroughFileSystem
{
public:
    int sync(const vc::platform::File&) override { return 0; }
    int sync_directory(const std::string&) override { return 0; }
    int clear_write_permissions(const vc::platform::File& file) override
    {
        return inner().clear_write_permissions(file);
    }
    int open_beneath(const std::string& root, const std::vector<std::string>& components,
                     const vc::platform::OpenOptions& options, vc::platform::File& out) override
    {
        return inner().open_beneath(root, components, options, out);
    }
};

} // namespace vc::test
