#pragma once
// A file system that hands every call a FileSystem must answer to an inner
// one (the real file system unless given): the base of the test doubles
// that change a call or two. The calls with a form of their own in
// FileSystem (clear_write_permissions, open_beneath, open_folder, open_in)
// keep that form unless a double passes them on too.
#include "platform/vc_file.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vc::test {

class PassThroughFileSystem : public vc::platform::FileSystem
{
public:
    explicit PassThroughFileSystem(vc::platform::FileSystem& inner = vc::platform::real_file_system())
        : inner_(inner)
    {}

    int open(const std::string& path, const vc::platform::OpenOptions& options,
             vc::platform::File& out) override
    {
        return inner_.open(path, options, out);
    }
    int read_at(const vc::platform::File& file, std::uint64_t offset, void* buffer, std::size_t count,
                std::size_t& bytes_read) override
    {
        return inner_.read_at(file, offset, buffer, count, bytes_read);
    }
    int write_at(const vc::platform::File& file, std::uint64_t offset, const void* data,
                 std::size_t count) override
    {
        return inner_.write_at(file, offset, data, count);
    }
    int size(const vc::platform::File& file, std::uint64_t& out) override { return inner_.size(file, out); }
    int truncate(const vc::platform::File& file, std::uint64_t size) override
    {
        return inner_.truncate(file, size);
    }
    int sync(const vc::platform::File& file) override { return inner_.sync(file); }
    int rename(const std::string& from, const std::string& to, bool replace) override
    {
        return inner_.rename(from, to, replace);
    }
    int remove(const std::string& path) override { return inner_.remove(path); }
    int sync_directory(const std::string& path) override { return inner_.sync_directory(path); }
    int create_directory(const std::string& path) override { return inner_.create_directory(path); }
    int remove_directory(const std::string& path) override { return inner_.remove_directory(path); }
    int list_directory(const std::string& path, std::vector<vc::platform::DirectoryEntry>& out) override
    {
        return inner_.list_directory(path, out);
    }
    int status(const std::string& path, vc::platform::EntryStatus& out) override
    {
        return inner_.status(path, out);
    }
    int read_link(const std::string& path, std::string& target) override
    {
        return inner_.read_link(path, target);
    }
    int create_link(const std::string& target, const std::string& path) override
    {
        return inner_.create_link(target, path);
    }

protected:
    vc::platform::FileSystem& inner() const { return inner_; }

private:
    vc::platform::FileSystem& inner_;
};

} // namespace vc::test
