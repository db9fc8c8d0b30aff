// vellumcrest-extractor: gives back the files of a password archive. The
// archive follows this program's own image in the same file, so the recipient
// needs nothing but this file, libc and zlib. A terminal program: it prints the
// archive's description and entries, asks for the secret phrase without echo,
// and writes the files into a folder.
#include "extractor/archive_format.h"
#include "extractor/archive_reader.h"
#include "extractor/folder_sink.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#include <zlib.h>

namespace {

using vc::extractor::ArchiveError;

constexpr std::size_t kMaximumPhrase = vc::archive_format::kMaximumPhraseLength;

// The defaults describe a run without arguments: extract the archive inside this program into the
// current folder.
struct Options
{
    bool list_only = false;
    const char* folder = ".";
    // Stays -1 unless the option is given; AskPhrase takes any value from 0 up as a descriptor to
    // read.
    int phrase_fd = -1;
    const char* archive = "/proc/self/exe";
};

void PrintUsage()
{
    std::fputs("Usage: vellumcrest-extractor [--list] [--to FOLDER] [--passphrase-fd N] [ARCHIVE]\n"
               "Extracts the files of a Vellumcrest password archive (this program itself\n"
               "unless ARCHIVE is given) into FOLDER (the current folder by default).\n"
               "  --list             shows the archive's description and files and writes\n"
               "                     nothing; it asks for the secret phrase all the same,\n"
               "                     since the list is encrypted with the files.\n"
               "  --passphrase-fd N  reads the secret phrase (at most 1024 bytes) from N.\n",
               stderr);
}

// Reads the words from left to right, so a repeated option keeps its last value, while a second
// archive is refused. An option that needs a value matches only when a word follows it; "--to" at
// the very end therefore falls through to the refusal. The strings are not copied: options points
// into argv.
bool ParseOptions(int argc, char** argv, Options& options)
{
    bool archive_given = false;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "--list") == 0) {
            options.list_only = true;
        } else if (std::strcmp(argument, "--to") == 0 && i + 1 < argc) {
            options.folder = argv[++i];
        } else if (std::strcmp(argument, "--passphrase-fd") == 0 && i + 1 < argc) {
            char* end = nullptr;
            const long fd = std::strtol(argv[++i], &end, 10);
            // The first test catches a text without digits, the second a tail as in "3x". A number
            // too large for long comes back as LONG_MAX, which the range check refuses.
            if (end == argv[i] || *end != '\0' || fd < 0 || fd > 65535)
                return false;
            options.phrase_fd = static_cast<int>(fd);
        } else if (std::strcmp(argument, "--") == 0 && i + 1 == argc - 1 && !archive_given) {
            // After "--" exactly one word may follow, and it is the archive even if it begins with
            // '-'.
            options.archive = argv[++i];
            archive_given = true;
        } else if (argument[0] != '-' && !archive_given) {
            options.archive = argument;
            archive_given = true;
        } else {
            return false;
        }
    }
    return true;
}

enum class PhraseRead { kRead, kFailed, kTooLong };

// Reads one line (without its end) into phrase, which holds kMaximumPhrase + 1
// bytes: room for a phrase of the longest length and the "\r" of a line end.
PhraseRead ReadLine(int fd, char* phrase, std::size_t& length)
{
    length = 0;
    bool overflow = false;
    for (;;) {
        // One byte per read leaves whatever follows the line unread in the descriptor.
        char c;
        const ssize_t got = read(fd, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return PhraseRead::kFailed;
        // End of input ends the line just as '\n' does, so empty input gives kRead with length 0.
        if (got == 0 || c == '\n')
            break;
        // An overlong line is still read to its end, so that its rest does not become input for
        // the next reader of the descriptor. With a limit of 1024 bytes, the 1026th byte sets
        // overflow.
        if (length == kMaximumPhrase + 1)
            overflow = true;
        else
            phrase[length++] = c;
    }
    // After an overflow the last stored byte is not the line's last, so it is left alone. 1024
    // bytes and a "\r" pass; 1025 bytes without one fit the buffer but are refused below.
    if (!overflow && length > 0 && phrase[length - 1] == '\r')
        --length;
    return overflow || length > kMaximumPhrase ? PhraseRead::kTooLong : PhraseRead::kRead;
}

// A descriptor from the options is read without a prompt. Otherwise the controlling terminal is
// opened by name, so that a redirected standard input does not matter; standard input is the
// fallback when that fails.
PhraseRead AskPhrase(const Options& options, char* phrase, std::size_t& length)
{
    if (options.phrase_fd >= 0)
        return ReadLine(options.phrase_fd, phrase, length);
    const int tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
    const int fd = tty >= 0 ? tty : STDIN_FILENO;
    termios saved;
    // saved is filled only when both calls succeed, and echo_off guards its later use. For a pipe
    // the phrase is read with no settings changed.
    const bool echo_off = isatty(fd) && tcgetattr(fd, &saved) == 0;
    if (echo_off) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // TCSAFLUSH drops what was typed but not yet read, so keys pressed before the prompt do
        // not end up in the phrase.
        tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    const char prompt[] = "Secret phrase: ";
    if (write(tty >= 0 ? tty : STDERR_FILENO, prompt, sizeof prompt - 1) < 0) {
        // The prompt is a courtesy; the phrase is read all the same.
    }
    const PhraseRead read = ReadLine(fd, phrase, length);
    if (echo_off) {
        // Done whatever ReadLine returned, because terminal settings outlast the process. The
        // user's own line end was not echoed, so one is written here.
        tcsetattr(fd, TCSAFLUSH, &saved);
        if (write(tty >= 0 ? tty : STDERR_FILENO, "\n", 1) < 0) {
        }
    }
    if (tty >= 0)
        close(tty);
    return read;
}

// The length of the well-formed UTF-8 sequence at bytes (1 to 4), or 0.
std::uint32_t Utf8SequenceLength(const unsigned char* bytes, std::uint32_t available)
{
    // The lead byte fixes the length and the range of the second byte. The narrowed ranges shut
    // out overlong forms (after E0 and F0), surrogates (after ED) and values past U+10FFFF (after
    // F4). For example, ED A0 80 would be U+D800 and fails because A0 is above 9F.
    const unsigned char lead = bytes[0];
    std::uint32_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The length is tested first, so a sequence cut off by the end of the text is refused without
    // reading past it.
    if (available < length || bytes[1] < low || bytes[1] > high)
        return 0;
    for (std::uint32_t i = 2; i < length; ++i) {
        if (bytes[i] < 0x80 || bytes[i] > 0xBF)
            return 0;
    }
    return length;
}

// Control characters of the archive's texts are shown as '?', so that an
// archive cannot drive the terminal: C0, DEL and C1, whether C1 comes as
// UTF-8 (U+0080 to U+009F) or as single bytes, which no terminal should see.
// Other UTF-8 is shown as it is; any other byte beyond ASCII is shown as '?'.
void PrintText(std::FILE* stream, const char* text, std::uint32_t length)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    for (std::uint32_t i = 0; i < length;) {
        const unsigned char c = bytes[i];
        if (c < 0x80) {
            std::fputc(c < 0x20 || c == 0x7F ? '?' : c, stream);
            ++i;
            continue;
        }
        const std::uint32_t sequence = Utf8SequenceLength(bytes + i, length - i);
        const bool c1 = sequence == 2 && c == 0xC2 && bytes[i + 1] <= 0x9F;
        if (sequence == 0 || c1) {
            std::fputc('?', stream);
            // A malformed byte is skipped alone, so the next one can still start a character: C3
            // 41 prints "?A". A C1 character such as C2 85 is skipped whole and prints one '?'.
            i += sequence == 0 ? 1 : sequence;
            continue;
        }
        std::fwrite(bytes + i, 1, sequence, stream);
        i += sequence;
    }
}

void Report(const char* name_bytes, std::uint32_t name_length, ArchiveError error, int zlib_code)
{
    // Standard output may be buffered; flushing it first keeps the message after the lines printed
    // before it.
    std::fflush(stdout);
    if (name_bytes != nullptr) {
        PrintText(stderr, name_bytes, name_length);
        std::fputs(": ", stderr);
    }
    if (error == ArchiveError::kDecompressionFailed)
        std::fprintf(stderr, "Error: decompression failed:\n%s\n", zError(zlib_code));
    else
        std::fprintf(stderr, "%s\n", vc::extractor::ArchiveErrorText(error));
}

// Any error up to opening the folder ends the run with 1. From then on a failed entry only sets
// the status, and the remaining entries are still tried.
int Run(const Options& options)
{
    const int archive_fd = open(options.archive, O_RDONLY | O_CLOEXEC);
    vc::extractor::ArchiveSource source;
    if (archive_fd < 0 || !vc::extractor::MakeFileSource(archive_fd, source)) {
        std::fprintf(stderr, "Error: failed to open file:\n%s\n", std::strerror(errno));
        return 1;
    }
    vc::extractor::ArchiveReader reader(source, vc::archive_format::kExtractorImageSize);
    ArchiveError error = reader.Open();
    if (error == ArchiveError::kNone) {
        char phrase[kMaximumPhrase + 1];
        std::size_t length = 0;
        const PhraseRead read = reader.NeedsPhrase() ? AskPhrase(options, phrase, length) : PhraseRead::kRead;
        if (read != PhraseRead::kRead) {
            // A failed or overlong read can leave part of the phrase in the buffer, so this path
            // wipes it too.
            vc::extractor::WipeBytes(phrase, sizeof phrase);
            if (read == PhraseRead::kTooLong)
                std::fprintf(stderr, "Error: the secret phrase is longer than %u bytes\n",
                             static_cast<unsigned>(kMaximumPhrase));
            else
                std::fputs("Error: the secret phrase could not be read\n", stderr);
            close(archive_fd);
            return 1;
        }
        error = reader.Unlock(reinterpret_cast<const std::uint8_t*>(phrase), length);
        // Wiped before the result of Unlock is looked at, so no later return leaves the phrase on
        // the stack.
        vc::extractor::WipeBytes(phrase, sizeof phrase);
    }
    // The steps are chained through error: the directory is read only after Open and Unlock have
    // succeeded, and a failure of any of the three reaches the one report below.
    if (error == ArchiveError::kNone)
        error = reader.ReadDirectory();
    if (error != ArchiveError::kNone) {
        Report(nullptr, 0, error, reader.LastZlibCode());
        close(archive_fd);
        return 1;
    }

    for (std::uint32_t i = 0; i < reader.InfoCount(); ++i) {
        PrintText(stdout, reader.Info(i).bytes, reader.Info(i).length);
        std::fputc('\n', stdout);
    }
    for (std::uint32_t i = 0; i < reader.EntryCount(); ++i) {
        const auto& entry = reader.Entry(i);
        std::printf("%12llu  ", static_cast<unsigned long long>(entry.size));
        PrintText(stdout, entry.name.bytes, entry.name.length);
        std::fputc('\n', stdout);
    }
    // Returns before the folder is opened, since opening it already removes leftover temporaries.
    if (options.list_only) {
        close(archive_fd);
        return 0;
    }

    vc::extractor::FolderSink folder;
    if (!vc::extractor::OpenFolderSink(options.folder, folder)) {
        std::fprintf(stderr, "Error: failed to open folder:\n%s\n", std::strerror(errno));
        close(archive_fd);
        return 1;
    }
    const vc::extractor::EntrySink sink = vc::extractor::MakeEntrySink(folder);
    int status = 0;
    for (std::uint32_t i = 0; i < reader.EntryCount(); ++i) {
        const auto& entry = reader.Entry(i);
        const ArchiveError entry_error = reader.ExtractEntry(i, sink);
        if (entry_error != ArchiveError::kNone) {
            Report(entry.name.bytes, entry.name.length, entry_error, reader.LastZlibCode());
            // Report has printed in the meantime and may have changed errno, so the cause is taken
            // from the sink's own copy.
            if (entry_error == ArchiveError::kWriteFailed)
                std::fprintf(stderr, "%s\n", std::strerror(folder.last_errno));
            status = 1;
        }
    }
    vc::extractor::CloseFolderSink(folder);
    close(archive_fd);
    std::fflush(stdout);
    return status;
}

} // namespace

// Exits with 2 for a bad command line, 1 when something failed and 0 otherwise.
int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        PrintUsage();
        return 2;
    }
    return Run(options);
}
