/*
 * Replaces the name of an entry by random ones and provides the folder helpers that go with it.
 * WipeFileName draws a candidate sized after the current name, tries to rename to it without
 * replacing anything, and repeats until three renames have succeeded. new_path follows the entry
 * at each step, so it still names the entry after a failed rename. The folder is synced once the
 * last rename is done.
 */
#include "ui/shell/secure_delete/wipe_file_name.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_last_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "platform/vc_secure_memory.h"
#include "platform/vc_unique_fd.h"
#include "ui/shell/secure_delete/rename_no_replace.h"
#include "ui/shell/secure_delete/secure_wipe_prng.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vc::shell {

namespace {

constexpr std::size_t kRandomBytes = 260;
constexpr std::size_t kShortestName = 16;
constexpr int kRenames = 3;
constexpr int kMostDraws = 1000;

std::string LastComponent(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::string FolderOfPath(const std::string& path)
{
    // "/a/b" gives "/a", "/a" gives "/" and "a" gives ".".
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

void SyncFolder(const std::string& folder)
{
    const vc::platform::UniqueFd fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0)
        fsync(fd.get());
}

std::string GetSecureRandomFileName(SecureWipePRNG& generator, const std::string& path)
{
    const std::size_t length = LastComponent(path).size();
    if (length < 1 || length > kRandomBytes)
        VC_FATAL("GetSecureRandomFileName");
    // A 5-character name gets 16 characters, a 40-character one keeps 40.
    return GetSecureRandomName(generator, std::max(length, kShortestName));
}

std::string GetSecureRandomName(SecureWipePRNG& generator, std::size_t length)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    if (length < 1 || length > kRandomBytes)
        VC_FATAL("GetSecureRandomName");
    std::array<std::uint8_t, kRandomBytes> bytes{};
    // All 260 bytes are drawn whatever the length, so each name uses 65 words of the stream.
    generator.Fill(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    std::string name(length, '0');
    // One byte per character, of which the upper four bits choose the digit: 0xA7 gives 'A'.
    for (std::size_t i = 0; i < name.size(); ++i)
        name[i] = kHex[bytes[i] >> 4];
    vc::platform::secure_zero(bytes.data(), bytes.size());
    return name;
}

bool WipeFileName(const std::string& path, SecureWipePRNG& generator, std::string& new_path)
{
    const std::size_t slash = path.rfind('/');
    const std::string prefix = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    new_path = path;
    int draws = 0;
    for (int renamed = 0; renamed < kRenames;) {
        std::string candidate = prefix + GetSecureRandomFileName(generator, new_path);
        const int error = RenameNoReplace(new_path, candidate);
        // A file system that calls every name taken must not hold the worker for ever.
        if (error == EEXIST && ++draws < kMostDraws)
            continue;
        if (error != 0) {
            LogMessageFormat("WipeFileName: MoveFile failed (%s)", GetErrorText(error).c_str());
            // Set after the logging, which may change errno.
            errno = error;
            return false;
        }
        new_path = std::move(candidate);
        ++renamed;
    }
    SyncFolder(FolderOfPath(path));
    return true;
}

} // namespace vc::shell
