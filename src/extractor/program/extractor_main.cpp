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

constexpr std::size_t kMaximumPhrase = 1024;

struct Options
{
    bool list_only = false;
    const char* folder = ".";
    int phrase_fd = -1;
    const char* archive = "/proc/self/exe";
};

void PrintUsage()
{
    std::fputs("Usage: vellumcrest-extractor [--list] [--to FOLDER] [--passphrase-fd N] [ARCHIVE]\n"
               "Extracts the files of a Vellumcrest password archive (this program itself\n"
               "unless ARCHIVE is given) into FOLDER (the current folder by default).\n",
               stderr);
}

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
            if (end == argv[i] || *end != '\0' || fd < 0 || fd > 65535)
                return false;
            options.phrase_fd = static_cast<int>(fd);
        } else if (std::strcmp(argument, "--") == 0 && i + 1 == argc - 1 && !archive_given) {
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

// Reads one line (without its end) into phrase; false on a read error or a
// phrase that does not fit.
bool ReadLine(int fd, char* phrase, std::size_t& length)
{
    length = 0;
    for (;;) {
        char c;
        const ssize_t got = read(fd, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0 || c == '\n')
            break;
        if (length == kMaximumPhrase)
            return false;
        phrase[length++] = c;
    }
    if (length > 0 && phrase[length - 1] == '\r')
        --length;
    return true;
}

bool AskPhrase(const Options& options, char* phrase, std::size_t& length)
{
    if (options.phrase_fd >= 0)
        return ReadLine(options.phrase_fd, phrase, length);
    const int tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
    const int fd = tty >= 0 ? tty : STDIN_FILENO;
    termios saved;
    const bool echo_off = isatty(fd) && tcgetattr(fd, &saved) == 0;
    if (echo_off) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    const char prompt[] = "Secret phrase: ";
    if (write(tty >= 0 ? tty : STDERR_FILENO, prompt, sizeof prompt - 1) < 0) {
        // The prompt is a courtesy; the phrase is read all the same.
    }
    const bool read = ReadLine(fd, phrase, length);
    if (echo_off) {
        tcsetattr(fd, TCSAFLUSH, &saved);
        if (write(tty >= 0 ? tty : STDERR_FILENO, "\n", 1) < 0) {
        }
    }
    if (tty >= 0)
        close(tty);
    return read;
}

// Control characters of the archive's texts are shown as '?', so that an
// archive cannot drive the terminal.
void PrintText(const char* bytes, std::uint32_t length)
{
    for (std::uint32_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        std::fputc(c < 0x20 || c == 0x7F ? '?' : c, stdout);
    }
}

void Report(const char* name_bytes, std::uint32_t name_length, ArchiveError error, int zlib_code)
{
    std::fflush(stdout);
    if (name_bytes != nullptr) {
        std::fwrite(name_bytes, 1, name_length, stderr);
        std::fputs(": ", stderr);
    }
    if (error == ArchiveError::kDecompressionFailed)
        std::fprintf(stderr, "Error: decompression failed:\n%s\n", zError(zlib_code));
    else
        std::fprintf(stderr, "%s\n", vc::extractor::ArchiveErrorText(error));
}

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
        char phrase[kMaximumPhrase];
        std::size_t length = 0;
        if (reader.NeedsPhrase() && !AskPhrase(options, phrase, length)) {
            std::fputs("Error: the secret phrase could not be read\n", stderr);
            close(archive_fd);
            return 1;
        }
        error = reader.Unlock(reinterpret_cast<const std::uint8_t*>(phrase), length);
        vc::extractor::WipeBytes(phrase, sizeof phrase);
    }
    if (error == ArchiveError::kNone)
        error = reader.ReadDirectory();
    if (error != ArchiveError::kNone) {
        Report(nullptr, 0, error, reader.LastZlibCode());
        close(archive_fd);
        return 1;
    }

    for (std::uint32_t i = 0; i < reader.InfoCount(); ++i) {
        PrintText(reader.Info(i).bytes, reader.Info(i).length);
        std::fputc('\n', stdout);
    }
    for (std::uint32_t i = 0; i < reader.EntryCount(); ++i) {
        const auto& entry = reader.Entry(i);
        std::printf("%12llu  ", static_cast<unsigned long long>(entry.size));
        PrintText(entry.name.bytes, entry.name.length);
        std::fputc('\n', stdout);
    }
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

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        PrintUsage();
        return 2;
    }
    return Run(options);
}
