/*
 * Writes the archive front to back: extractor image, plain header with the optional compressed
 * layout, key header, one sealed entry per file, then the sealed directory. Write guards the
 * output file and WriteBody sets the order of the parts. The first WriteKeyHeader call makes the
 * data and MAC keys that the entries and directory use, and a second call fills in the directory's
 * offset once it is known. WriteBody records each entry's size and offset in entries_, where
 * BuildDirectory later reads them. Failures travel up as false, with any message kept in
 * failure_text_.
 */
#include "ui/backup/archive/file_archive.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "extractor/archive_format.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace vc::backup {
namespace fmt = vc::archive_format;
namespace {

// Low byte first whatever the host's byte order: 0x01020304 is stored as 04 03 02 01.
void Store32(std::uint8_t* out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void Store64(std::uint8_t* out, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void Append32(ClearBuffer& out, std::uint32_t value)
{
    std::uint8_t bytes[4];
    Store32(bytes, value);
    out.Append(bytes, sizeof bytes);
}

void Append64(ClearBuffer& out, std::uint64_t value)
{
    std::uint8_t bytes[8];
    Store64(bytes, value);
    out.Append(bytes, sizeof bytes);
}

// A 32-bit length goes first and no terminator follows: "ab" becomes 02 00 00 00 61 62, and an
// empty text is four zero bytes.
void AppendText(ClearBuffer& out, const std::string& text)
{
    Append32(out, static_cast<std::uint32_t>(text.size()));
    if (!text.empty())
        out.Append(text.data(), static_cast<std::uint32_t>(text.size()));
}

ClearBuffer ZeroedBuffer(std::uint32_t n)
{
    ClearBuffer buffer;
    buffer.SetSize(n);
    std::memset(buffer.GetData(), 0, n);
    return buffer;
}

// A descriptor closed when it goes.
struct SourceFile
{
    int fd = -1;
    ~SourceFile()
    {
        if (fd >= 0)
            close(fd);
    }
};

struct DeflateStream
{
    z_stream stream = {};
    // Set once deflateInit2 has succeeded, so that the destructor ends the stream on every return
    // path but leaves an unopened one alone.
    bool open = false;
    ~DeflateStream()
    {
        if (open)
            deflateEnd(&stream);
    }
};

// A mkostemp pattern for a hidden file in the folder of path.
std::string TemporaryBeside(const std::string& path)
{
    // The same folder matters because rename cannot move a file to another file system.
    // "/home/a/x" gives "/home/a/.vellumcrest-archive-XXXXXX", and a bare "x" gives
    // "./.vellumcrest-archive-XXXXXX".
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    return folder + (slash == std::string::npos ? "/" : "") + ".vellumcrest-archive-XXXXXX";
}

} // namespace

ArchiveClock SteadyArchiveClock()
{
    // A steady clock keeps the timed key stretching in DeriveKey unaffected by changes to the
    // system time.
    return [] {
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now().time_since_epoch())
                                              .count());
    };
}

std::string ArchiveEntryName(const std::string& path)
{
    // "/home/a/x.txt" gives "x.txt". A path without a slash, or one ending in a slash, is returned
    // whole, so a non-empty path does not yield an empty name.
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 == path.size())
        return path;
    return path.substr(slash + 1);
}

// The key and salt buffers get their full size here because DeriveKey and WriteKeyHeader write
// through GetData() without resizing them.
file_archive::file_archive(ArchiveRandomSource random, ArchiveClock clock)
    : random_(std::move(random)), clock_(std::move(clock)), data_cipher_(library_, true),
      data_key_(ZeroedBuffer(fmt::kKeySize)), mac_key_(ZeroedBuffer(fmt::kKeySize)),
      key_1_(ZeroedBuffer(fmt::kKeySize)), salt_1_(ZeroedBuffer(fmt::kSaltSize)),
      key_2_(ZeroedBuffer(fmt::kKeySize)), salt_2_(ZeroedBuffer(fmt::kSaltSize))
{}

file_archive::~file_archive()
{
    Clear();
    count_1_ = 0;
    count_2_ = 0;
    // The ClearBuffers zero themselves; the cipher context cleanses its schedule.
}

void file_archive::Clear()
{
    // The characters are overwritten before the vectors are emptied, as clear() by itself does not
    // erase them.
    for (std::string& text : info_strings_)
        std::fill(text.begin(), text.end(), '\0');
    for (FileEntry& entry : entries_) {
        std::fill(entry.path.begin(), entry.path.end(), '\0');
        std::fill(entry.name.begin(), entry.name.end(), '\0');
    }
    info_strings_.clear();
    entries_.clear();
}

void file_archive::AddInfoString(const std::string& text)
{
    info_strings_.push_back(text);
}

void file_archive::AddFile(const std::string& path)
{
    AddFile(path, ArchiveEntryName(path));
}

void file_archive::AddFile(const std::string& path, const std::string& name)
{
    // The file is not opened yet. Size and offset stay 0 until WriteBody reaches the entry, and a
    // missing file is reported there.
    entries_.push_back(FileEntry{path, name, std::string(), 0, 0});
}

std::uint64_t file_archive::GetDirectoryBlockSize(std::uint64_t compressed_length)
{
    return fmt::DirectoryBlockSize(compressed_length);
}

void file_archive::ReportError(const char* format, const char* detail)
{
    std::string text(format);
    // Replaces the first "%s" by hand instead of using printf, so percent signs inside detail come
    // through unchanged.
    const std::size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, detail);
    failure_text_ = text;
}

void file_archive::ReportSystemError(const char* format, int error)
{
    ReportError(format, std::strerror(error));
}

bool file_archive::Draw(std::uint32_t count, std::uint8_t* out)
{
    // A request for no bytes succeeds without asking the source, which happens when data already
    // fills whole blocks and needs no padding. A missing source fails any other request.
    return count == 0 || (random_ && random_(count, true, out));
}

bool file_archive::GetFilePosition(int file, std::uint64_t& position)
{
    const off_t at = lseek(file, 0, SEEK_CUR);
    if (at < 0) {
        ReportSystemError("Error: failed to seek in file:\n%s", errno);
        return false;
    }
    position = static_cast<std::uint64_t>(at);
    return true;
}

bool file_archive::SetFilePosition(int file, std::uint64_t position)
{
    if (lseek(file, static_cast<off_t>(position), SEEK_SET) < 0) {
        ReportSystemError("Error: failed to seek in file:\n%s", errno);
        return false;
    }
    return true;
}

bool file_archive::WriteAll(int file, const std::uint8_t* bytes, std::size_t length)
{
    // write may take fewer bytes than asked, so the loop goes on from where it stopped and repeats
    // a call broken by a signal. A result of 0 is treated as a full disk, which keeps the loop
    // from spinning.
    while (length > 0) {
        const ssize_t wrote = write(file, bytes, length);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            ReportSystemError("Error: failed to write to file:\n%s", wrote < 0 ? errno : ENOSPC);
            return false;
        }
        bytes += wrote;
        length -= static_cast<std::size_t>(wrote);
    }
    return true;
}

bool file_archive::Write(const std::uint8_t* image, std::size_t image_length, const std::uint8_t* layout,
                         std::uint32_t layout_length, const std::atomic<bool>* cancel, bool no_phrase,
                         bool with_layout, const ObfuscatedString& phrase, const std::string& output_path)
{
    failure_text_.clear();
    // Without Blowfish (OpenSSL's legacy provider) nothing is written at all.
    if (!library_.IsReady()) {
        ReportError("Error: the crypto library lacks %s", library_.MissingPart());
        LogMessage("file_archive::Write: " + failure_text_);
        return false;
    }
    // The archive is built in a new file beside the chosen one and takes its
    // place only once whole: a build that fails or is stopped leaves a file
    // that was there as it was, and never writes through a link put at the
    // chosen name (mkostemp creates exclusively).
    std::string temporary = TemporaryBeside(output_path);
    // mkostemp puts the real name into temporary in place of the X pattern; rename and unlink
    // below depend on that.
    const int output = mkostemp(temporary.data(), O_CLOEXEC);
    if (output < 0) {
        ReportSystemError("Error: failed to create file:\n%s", errno);
        return false;
    }
    // No other writer may share the file while it is built; the archive is a
    // program of its user's.
    bool result = flock(output, LOCK_EX | LOCK_NB) == 0 && fchmod(output, 0700) == 0;
    if (!result)
        ReportSystemError("Error: failed to create file:\n%s", errno);
    if (result)
        result = WriteBody(image, image_length, layout, layout_length, cancel, no_phrase, with_layout, phrase,
                           output);
    // WriteEntry looks at cancel before each chunk, so a stop set during the last chunk, or while
    // only empty files are written, is caught here before the rename.
    if (result && cancel != nullptr && cancel->load())
        result = false;
    // close can report a write error that was held back, so it comes before the rename; a file
    // that failed here must not replace the chosen one.
    if (close(output) != 0 && result) {
        ReportSystemError("Error: failed to write to file:\n%s", errno);
        result = false;
    }
    if (result && rename(temporary.c_str(), output_path.c_str()) != 0) {
        ReportSystemError("Error: failed to create file:\n%s", errno);
        result = false;
    }
    if (!result)
        unlink(temporary.c_str());
    return result;
}

bool file_archive::WriteBody(const std::uint8_t* image, std::size_t image_length, const std::uint8_t* layout,
                             std::uint32_t layout_length, const std::atomic<bool>* cancel, bool no_phrase,
                             bool with_layout, const ObfuscatedString& phrase, int output)
{
    if (!WriteAll(output, image, image_length))
        return false;

    std::vector<std::uint8_t> compressed_layout;
    std::uint32_t stored_layout_length = 0;
    if (with_layout) {
        // Room for the worst case, input plus a thousandth plus 12: 10000 bytes get 10000 + 10 +
        // 12 = 10022. compress2 takes this as the capacity and returns the true length in the same
        // variable.
        uLongf compressed_length = layout_length + (layout_length + 999) / 1000 + 12;
        compressed_layout.resize(compressed_length);
        const int code = compress2(compressed_layout.data(), &compressed_length, layout, layout_length,
                                   Z_DEFAULT_COMPRESSION);
        if (code != Z_OK) {
            ReportError("Error: compression failed:\n%s", zError(code));
            return false;
        }
        compressed_layout.resize(compressed_length);
        stored_layout_length = layout_length;
    }
    // Unencrypted fields: flags at 0, compressed layout length at 4, original length at 8. Without
    // a layout both lengths are 0 and no layout bytes follow.
    std::uint8_t header[fmt::kArchiveHeaderSize];
    Store32(header, (no_phrase ? fmt::kFlagNoPhrase : 0u) | (with_layout ? fmt::kFlagLayout : 0u));
    Store32(header + 4, static_cast<std::uint32_t>(compressed_layout.size()));
    Store32(header + 8, stored_layout_length);
    if (!WriteAll(output, header, sizeof header) ||
        !WriteAll(output, compressed_layout.data(), compressed_layout.size()))
        return false;

    std::uint64_t key_header_offset = 0;
    // This first pass reserves the key header's place, with a directory offset of 0, and draws the
    // keys, so it must come before any entry is written.
    if (!GetFilePosition(output, key_header_offset) || !WriteKeyHeader(true, 0, phrase, output))
        return false;

    for (FileEntry& entry : entries_) {
        SourceFile source;
        source.fd = open(entry.path.c_str(), O_RDONLY | O_CLOEXEC);
        if (source.fd < 0) {
            ReportSystemError("Error: failed to open file:\n%s", errno);
            return false;
        }
        struct stat status;
        if (fstat(source.fd, &status) != 0) {
            ReportSystemError("Error: failed to get size for file:\n%s", errno);
            return false;
        }
        // The size is fixed at this point. WriteEntry reads exactly this many bytes: a file that
        // shrinks meanwhile fails the build, and bytes added later are left out.
        entry.size = static_cast<std::uint64_t>(status.st_size);
        // Offsets count from the start of the whole output, extractor image included.
        if (!GetFilePosition(output, entry.offset) || !WriteEntry(cancel, entry, source.fd, output))
            return false;
    }

    std::uint64_t directory_offset = 0;
    std::uint64_t end = 0;
    // The && chain fixes the order. The directory's start is noted before it is written, then the
    // key header is rewritten in place with that offset, and the position returns to the end of
    // the archive.
    return GetFilePosition(output, directory_offset) && WriteDirectory(output) &&
           GetFilePosition(output, end) && SetFilePosition(output, key_header_offset) &&
           WriteKeyHeader(false, directory_offset, phrase, output) && SetFilePosition(output, end);
}

// Hashes the phrase followed by a fresh salt with SHA-1, rehashes the digest many times, and keeps
// its first kKeySize bytes as the key. salt and count are outputs that WriteKeyHeader stores,
// since the same key cannot be derived again without them.
bool file_archive::DeriveKey(const ObfuscatedString& phrase, ClearBuffer& key, ClearBuffer& salt,
                             std::uint32_t& count)
{
    ArchiveSha1Context context(library_);
    if (!context.Init())
        return false;
    for (std::int32_t i = 0; i < phrase.GetLength(); ++i) {
        // Feeding one character at a time avoids a clear copy of the whole phrase here.
        // explicit_bzero is used because the compiler may not drop it, and it runs before the
        // result is checked.
        char character = phrase.GetAt(i);
        const bool added = context.Update(&character, 1);
        explicit_bzero(&character, sizeof character);
        if (!added)
            return false;
    }
    if (!Draw(fmt::kSaltSize, salt.GetData()) || !context.Update(salt.GetData(), fmt::kSaltSize))
        return false;
    ClearBuffer digest = ZeroedBuffer(kArchiveDigestSize);
    if (!context.Final(digest.GetData()))
        return false;
    count = 0;
    // An empty phrase gets no extra rounds, and its count stays 0.
    if (!phrase.IsEmpty()) {
        const std::uint64_t start = clock_();
        // Both minimums must be met, rounds and milliseconds, unless the maximum ends the loop
        // first. A fast machine that finishes the minimum rounds early goes on until the time is
        // up, so the count differs between builds.
        while ((count < fmt::kMinimumStretchRounds || clock_() - start < fmt::kMinimumStretchMilliseconds) &&
               count < fmt::kMaximumStretchRounds) {
            if (!context.Init() || !context.Update(digest.GetData(), kArchiveDigestSize) ||
                !context.Final(digest.GetData()))
                return false;
            ++count;
        }
    }
    std::memcpy(key.GetData(), digest.GetData(), fmt::kKeySize);
    return true;
}

bool file_archive::DeriveKeys(const ObfuscatedString& phrase)
{
    // Two separate salts give two unrelated keys from one phrase: key_1_ encrypts the key block
    // and key_2_ keys its check value. The stretching time is spent twice.
    return DeriveKey(phrase, key_1_, salt_1_, count_1_) && DeriveKey(phrase, key_2_, salt_2_, count_2_);
}

// Called twice per archive. The first call derives and draws all keys; the second must reuse them,
// because the entries are already encrypted under them. The check's random prefix and the IV are
// drawn anew each time.
bool file_archive::WriteKeyHeader(bool first_write, std::uint64_t directory_offset,
                                  const ObfuscatedString& phrase, int output)
{
    if (first_write) {
        // A placeholder to set the key with: WriteEntry and WriteDirectory each restart
        // data_cipher_ with a random IV before they encrypt.
        const std::uint8_t zero_iv[fmt::kBlockSize] = {};
        if (!DeriveKeys(phrase) || !Draw(fmt::kKeySize, data_key_.GetData()) ||
            !data_cipher_.SetKey(data_key_.GetData(), zero_iv) || !Draw(fmt::kKeySize, mac_key_.GetData()))
            return false;
    }
    ClearBuffer header = ZeroedBuffer(fmt::kKeyHeaderSize);
    std::uint8_t* const bytes = header.GetData();
    std::uint8_t* const block = bytes + fmt::kKeyBlockOffset;
    ClearBuffer both_keys = ZeroedBuffer(2 * fmt::kKeySize);
    std::memcpy(both_keys.GetData(), data_key_.GetData(), fmt::kKeySize);
    std::memcpy(both_keys.GetData() + fmt::kKeySize, mac_key_.GetData(), fmt::kKeySize);
    // The key block holds 4 random bytes, a 20-byte HMAC of both keys under key_2_, then the two
    // 16-byte keys: 4 + 20 + 32 = 56 bytes. The HMAC is taken from the clear keys, so it must
    // precede the encryption below.
    if (!Draw(4, block) || !ArchiveHmac(library_, key_2_.GetData(), fmt::kKeySize, both_keys.GetData(),
                                        2 * fmt::kKeySize, block + 4))
        return false;
    std::memcpy(block + 24, both_keys.GetData(), 2 * fmt::kKeySize);
    if (!Draw(fmt::kBlockSize, bytes + 56))
        return false;
    ArchiveBlowfishCbc cipher(library_, true);
    if (!cipher.SetKey(key_1_.GetData(), bytes + 56) || !cipher.Run(block, block, fmt::kKeyBlockSize))
        return false;
    // These fields stay outside the encrypted block because the salts and round counts are needed
    // to derive the keys that open it. With the IV at 56 they fill bytes 0 to 63.
    Store64(bytes, directory_offset);
    std::memcpy(bytes + 8, salt_1_.GetData(), fmt::kSaltSize);
    Store32(bytes + 28, count_1_);
    std::memcpy(bytes + 32, salt_2_.GetData(), fmt::kSaltSize);
    Store32(bytes + 52, count_2_);
    return WriteAll(output, bytes, fmt::kKeyHeaderSize);
}

// Leaves a blank header, streams the file through deflate, MAC and cipher, then goes back to fill
// the header in, because the MAC and compressed size are known only at the end. Each file gets its
// own random key, MAC key and IV.
bool file_archive::WriteEntry(const std::atomic<bool>* cancel, FileEntry& entry, int source, int output)
{
    const std::uint64_t size = entry.size;
    // Rounds up: one byte more than a full chunk makes 2 chunks, and an empty file makes 0, which
    // skips compression and leaves the compressed size at 0.
    const std::uint64_t chunks = (size + fmt::kDataChunkSize - 1) / fmt::kDataChunkSize;
    std::uint64_t header_position = 0;
    const std::uint8_t placeholder[fmt::kEntryHeaderSize] = {};
    if (!GetFilePosition(output, header_position) || !WriteAll(output, placeholder, sizeof placeholder))
        return false;

    // The record as it is sealed: check value, entry key, entry MAC key, data
    // IV, data MAC, size, compressed size.
    ClearBuffer record = ZeroedBuffer(fmt::kEntryRecordSize);
    // The check value takes bytes 0 to 19. Keys are 16 bytes, the IV 8 and the MAC 20, which puts
    // the two 64-bit sizes at 80 and 88.
    std::uint8_t* const entry_key = record.GetData() + 20;
    std::uint8_t* const entry_mac_key = record.GetData() + 36;
    std::uint8_t* const data_iv = record.GetData() + 52;
    std::uint8_t* const data_mac = record.GetData() + 60;
    if (!Draw(fmt::kBlockSize, data_iv) || !Draw(fmt::kKeySize, entry_key) ||
        !Draw(fmt::kKeySize, entry_mac_key))
        return false;
    ArchiveBlowfishCbc cipher(library_, true);
    ArchiveHmacSha1 mac(library_);
    if (!cipher.SetKey(entry_key, data_iv) || !mac.Init(entry_mac_key, fmt::kKeySize))
        return false;

    DeflateStream deflater;
    if (chunks > 0) {
        const int code =
            deflateInit2(&deflater.stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
        if (code != Z_OK) {
            ReportError("Error: compression failed:\n%s", zError(code));
            return false;
        }
        deflater.open = true;
    }
    ClearBuffer input = ZeroedBuffer(fmt::kDataChunkSize);
    // The extra block leaves room for the padding that seal_output adds behind the compressed
    // bytes.
    ClearBuffer output_buffer = ZeroedBuffer(fmt::kDataChunkSize + fmt::kBlockSize);
    std::uint64_t compressed = 0;
    deflater.stream.next_out = output_buffer.GetData();
    deflater.stream.avail_out = fmt::kDataChunkSize;

    // Seals and writes the n bytes the output buffer holds, padded with random
    // bytes to a whole block.
    const auto seal_output = [&]() {
        const std::uint32_t n = fmt::kDataChunkSize - deflater.stream.avail_out;
        const auto padded = static_cast<std::uint32_t>(fmt::RoundUpToBlock(n));
        std::uint8_t* const bytes = output_buffer.GetData();
        // The MAC covers the compressed bytes without padding and must run before the cipher,
        // which overwrites them in place. With n = 13 and 8-byte blocks, 3 random bytes are added,
        // 16 are written and compressed grows by 13.
        const bool sealed =
            Draw(padded - n, bytes + n) && mac.Update(bytes, n) && cipher.Run(bytes, bytes, padded);
        if (!sealed || !WriteAll(output, bytes, padded))
            return false;
        compressed += n;
        deflater.stream.next_out = bytes;
        deflater.stream.avail_out = fmt::kDataChunkSize;
        return true;
    };

    for (std::uint64_t chunk = 1; chunk <= chunks; ++chunk) {
        if (cancel != nullptr && cancel->load())
            return false;
        const bool last = chunk == chunks;
        // A remainder of 0 means the last chunk is a full one, not an empty one.
        const std::uint32_t wanted = last && size % fmt::kDataChunkSize != 0
                                         ? static_cast<std::uint32_t>(size % fmt::kDataChunkSize)
                                         : fmt::kDataChunkSize;
        std::uint32_t got = 0;
        while (got < wanted) {
            const ssize_t read_now = read(source, input.GetData() + got, wanted - got);
            if (read_now < 0 && errno == EINTR)
                continue;
            // A read of 0 bytes means the file ended before its recorded size, and is reported as
            // EIO.
            if (read_now <= 0) {
                ReportSystemError("Error: failed to read from file:\n%s", read_now < 0 ? errno : EIO);
                return false;
            }
            got += static_cast<std::uint32_t>(read_now);
        }
        deflater.stream.next_in = input.GetData();
        deflater.stream.avail_in = wanted;
        for (;;) {
            const int code = deflate(&deflater.stream, last ? Z_FINISH : Z_NO_FLUSH);
            // Z_BUF_ERROR just says that this call could make no progress; the stream remains
            // usable.
            if (code != Z_OK && code != Z_STREAM_END && code != Z_BUF_ERROR) {
                ReportError("Error: compression failed:\n%s", zError(code));
                return false;
            }
            // Before the last chunk, output gathers across chunks until the buffer is full. In the
            // last chunk each call's output is sealed at once, so a partly filled buffer occurs
            // just at the stream's end.
            if ((last || deflater.stream.avail_out == 0) && !seal_output())
                return false;
            // The last chunk runs until deflate reports the end of the stream. Earlier ones stop
            // when their input is taken; what deflate still holds comes out with a later chunk.
            if (last ? code == Z_STREAM_END : deflater.stream.avail_in == 0 && deflater.stream.avail_out != 0)
                break;
        }
    }

    if (!mac.Final(data_mac))
        return false;
    Store64(record.GetData() + 80, size);
    Store64(record.GetData() + 88, compressed);
    ClearBuffer header = ZeroedBuffer(fmt::kEntryHeaderSize);
    // The check value covers everything from byte 20 on, so the data MAC and both sizes must be in
    // the record by now. The IV goes in clear at the front of the header, with the encrypted
    // record behind it.
    if (!ArchiveHmac(library_, mac_key_.GetData(), fmt::kKeySize, record.GetData() + 20,
                     fmt::kEntryCheckedSize, record.GetData()) ||
        !Draw(fmt::kBlockSize, header.GetData()) || !data_cipher_.Restart(header.GetData()) ||
        !data_cipher_.Run(record.GetData(), header.GetData() + fmt::kBlockSize, fmt::kEntryRecordSize))
        return false;
    std::uint64_t end = 0;
    // Returning to the end lets the next entry, or the directory, follow this one's data.
    return GetFilePosition(output, end) && SetFilePosition(output, header_position) &&
           WriteAll(output, header.GetData(), fmt::kEntryHeaderSize) && SetFilePosition(output, end);
}

// Serialises the info strings and then the entries, each list led by its count, and compresses the
// result. It must run after the entries are written, as their sizes and offsets are set during
// that pass. record_length receives the uncompressed length.
bool file_archive::BuildDirectory(ClearBuffer& compressed, std::uint32_t& record_length)
{
    ClearBuffer record;
    Append32(record, static_cast<std::uint32_t>(info_strings_.size()));
    for (const std::string& text : info_strings_)
        AppendText(record, text);
    Append32(record, static_cast<std::uint32_t>(entries_.size()));
    for (const FileEntry& entry : entries_) {
        AppendText(record, entry.name);
        AppendText(record, entry.folder);
        Append64(record, entry.size);
        Append64(record, entry.offset);
    }
    record_length = record.GetSize();
    uLongf length = compressBound(record_length);
    compressed.SetSize(static_cast<std::uint32_t>(length));
    const int code =
        compress2(compressed.GetData(), &length, record.GetData(), record_length, Z_DEFAULT_COMPRESSION);
    if (code != Z_OK) {
        ReportError("Error: compression failed:\n%s", zError(code));
        return false;
    }
    // Cuts the buffer from the worst-case bound down to the bytes produced; WriteDirectory takes
    // its length from GetSize().
    compressed.SetSize(static_cast<std::uint32_t>(length));
    return true;
}

bool file_archive::WriteDirectory(int output)
{
    ClearBuffer compressed;
    std::uint32_t record_length = 0;
    if (!BuildDirectory(compressed, record_length))
        return false;
    const std::uint32_t compressed_length = compressed.GetSize();
    const auto total = static_cast<std::uint32_t>(GetDirectoryBlockSize(compressed_length));
    ClearBuffer block = ZeroedBuffer(total);
    std::uint8_t* const bytes = block.GetData();
    Store32(bytes, total);
    // The total length and the IV stay in clear before this point. From here the encrypted part
    // holds a 20-byte check value, the two lengths and the compressed record.
    std::uint8_t* const sealed = bytes + fmt::kDirectoryFixedSize;
    Store32(sealed + 20, record_length);
    Store32(sealed + 24, compressed_length);
    std::memcpy(sealed + fmt::kDirectorySealedHead, compressed.GetData(), compressed_length);
    const std::uint32_t padding =
        total - fmt::kDirectoryFixedSize - fmt::kDirectorySealedHead - compressed_length;
    // Order matters: the check value is computed over clear bytes, the padding is filled in, and
    // then everything from sealed on is encrypted in place. The check covers the two lengths and
    // the record but not the padding, so 100 compressed bytes give 8 + 100 = 108 checked ones.
    return Draw(fmt::kBlockSize, bytes + 4) &&
           ArchiveHmac(library_, mac_key_.GetData(), fmt::kKeySize, sealed + 20,
                       8 + std::size_t{compressed_length}, sealed) &&
           Draw(padding, sealed + fmt::kDirectorySealedHead + compressed_length) &&
           data_cipher_.Restart(bytes + 4) &&
           data_cipher_.Run(sealed, sealed, total - fmt::kDirectoryFixedSize) &&
           WriteAll(output, bytes, total);
}

} // namespace vc::backup
