#pragma once
// The password archive writer: the extractor's image, then the archive in the
// layout of extractor/archive_format.h, written to one output file. Each file
// is streamed in 4096-byte chunks (memory does not grow with the files), each
// under keys of its own; the archive's keys come from the secret phrase,
// stretched for at least 10,000 rounds and at least a second of the given
// clock.
//
// The writer runs on a worker thread, so it shows nothing: a failure leaves its
// text in GetFailureText ("Error: failed to create file:\n%s" and the others,
// with the system's error text), Write returns false, and what was at the
// output path stays as it was: the archive is built in a new hidden file in
// the same folder, which replaces the output only once whole and is deleted
// otherwise. A set cancel flag ends the build the same way, without a text.
// The archive has mode 0700: it is a program.
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "ui/backup/archive/archive_crypto.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ObfuscatedString;

namespace vc::backup {

// Fills the buffer with count random bytes, not all zero when asked.
using ArchiveRandomSource = std::function<bool(std::uint32_t count, bool non_zero, std::uint8_t* out)>;
// Milliseconds of a steady clock.
using ArchiveClock = std::function<std::uint64_t()>;

ArchiveClock SteadyArchiveClock();

// The entry name of a source path: what follows its last "/", or the whole
// path when it has none or nothing follows it.
std::string ArchiveEntryName(const std::string& path);

class file_archive
{
public:
    struct FileEntry
    {
        std::string path;
        std::string name;
        std::string folder;
        std::uint64_t size = 0;
        std::uint64_t offset = 0;
    };

    file_archive(ArchiveRandomSource random, ArchiveClock clock);
    virtual ~file_archive();
    file_archive(const file_archive&) = delete;
    file_archive& operator=(const file_archive&) = delete;

    void AddInfoString(const std::string& text);
    void AddFile(const std::string& path);
    // An entry under a name of the caller's choosing (tests make hostile ones).
    void AddFile(const std::string& path, const std::string& name);

    [[nodiscard]] bool Write(const std::uint8_t* image, std::size_t image_length, const std::uint8_t* layout,
                             std::uint32_t layout_length, const std::atomic<bool>* cancel, bool no_phrase,
                             bool with_layout, const ObfuscatedString& phrase,
                             const std::string& output_path);

    // The steps of Write, open for tests of the format.
    [[nodiscard]] bool WriteKeyHeader(bool first_write, std::uint64_t directory_offset,
                                      const ObfuscatedString& phrase, int output);
    [[nodiscard]] bool DeriveKeys(const ObfuscatedString& phrase);

    const std::string& GetFailureText() const { return failure_text_; }
    const std::vector<FileEntry>& GetEntries() const { return entries_; }
    std::uint32_t GetIterationCount1() const { return count_1_; }
    std::uint32_t GetIterationCount2() const { return count_2_; }

    // T of a directory block whose compressed record is L bytes.
    static std::uint64_t GetDirectoryBlockSize(std::uint64_t compressed_length);

private:
    bool WriteBody(const std::uint8_t* image, std::size_t image_length, const std::uint8_t* layout,
                   std::uint32_t layout_length, const std::atomic<bool>* cancel, bool no_phrase,
                   bool with_layout, const ObfuscatedString& phrase, int output);
    bool WriteEntry(const std::atomic<bool>* cancel, FileEntry& entry, int source, int output);
    bool BuildDirectory(ClearBuffer& compressed, std::uint32_t& record_length);
    bool WriteDirectory(int output);
    bool DeriveKey(const ObfuscatedString& phrase, ClearBuffer& key, ClearBuffer& salt, std::uint32_t& count);
    bool Draw(std::uint32_t count, std::uint8_t* out);
    bool GetFilePosition(int file, std::uint64_t& position);
    bool SetFilePosition(int file, std::uint64_t position);
    bool WriteAll(int file, const std::uint8_t* bytes, std::size_t length);
    void ReportError(const char* format, const char* detail);
    void ReportSystemError(const char* format, int error);
    void Clear();

    ArchiveRandomSource random_;
    ArchiveClock clock_;
    ArchiveCryptoLibrary library_;
    ArchiveBlowfishCbc data_cipher_;
    ClearBuffer data_key_;
    ClearBuffer mac_key_;
    ClearBuffer key_1_;
    ClearBuffer salt_1_;
    std::uint32_t count_1_ = 0;
    ClearBuffer key_2_;
    ClearBuffer salt_2_;
    std::uint32_t count_2_ = 0;
    std::vector<std::string> info_strings_;
    std::vector<FileEntry> entries_;
    std::string failure_text_;
};

} // namespace vc::backup
