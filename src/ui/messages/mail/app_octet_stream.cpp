/*
 * Appends a file to a mail body as one MIME part: a header with the quoted file name, the Base64
 * lines and a closing empty line. WritePart opens and checks the file, writes the header and
 * leaves the contents to EncodeFile. EncodeFile keeps what it wrote when a read fails, so cutting
 * the body back is its caller's work.
 */
#include "ui/messages/mail/app_octet_stream.h"

#include "ui/messages/mail/base64.h"
#include "ui/messages/mail/header_text.h"

#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vc::mail {

namespace {

// Blocks read at once; a whole number of lines.
constexpr std::size_t kReadLines = 1024;

// Closing the stream also closes the descriptor that fdopen took over. A unique_ptr skips its
// deleter for null, so a failed fdopen leaves the descriptor for WritePart to close.
struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Escapes only; the caller adds the surrounding quotes. The name a"b becomes a\"b.
std::string QuotedParameter(const std::string& text)
{
    std::string quoted;
    for (const char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted;
}

} // namespace

std::string AttachmentFileName(const std::string& path)
{
    return WithoutLineBreaks(std::filesystem::path(path).filename().string());
}

std::string CAppOctetStream::MakePartHeader(const std::string& content,
                                            const std::string& /*parameters*/) const
{
    const std::string name = AttachmentFileName(content);
    const std::string quoted = "\"" + QuotedParameter(name) + "\"";
    return "Content-Type: " + GetMimeType() + "; file=" + quoted +
           "\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=" + quoted +
           "\r\n\r\n";
}

bool CAppOctetStream::EncodeFile(std::FILE* file, std::string& body) const
{
    constexpr std::size_t kLineText = 72 + 2;
    struct stat status
    {
    };
    // Only an estimate to avoid regrowing; a file that grows meanwhile still fits through the
    // resize below. The 80 covers the short last line and the closing line break: 53 bytes need 72
    // + 2, and 2 more end the part.
    if (::fstat(::fileno(file), &status) == 0 && status.st_size > 0)
        body.reserve(body.size() + static_cast<std::size_t>(status.st_size) / kBytesPerLine * kLineText + 80);
    std::vector<std::uint8_t> block(kBytesPerLine * kReadLines);
    for (;;) {
        const std::size_t read = std::fread(block.data(), 1, block.size(), file);
        // fread comes up short both at the end of the file and on an error, so the error must be
        // ruled out before a short block counts as the last.
        if (read < block.size() && std::ferror(file) != 0)
            return false;
        const bool last = read < block.size();
        const std::size_t lines = read / kBytesPerLine;
        const std::size_t rest = read % kBytesPerLine;
        const std::size_t start = body.size();
        // A last block of 120 bytes makes two full lines of 74 and a rest of 12 bytes, which takes
        // 16 + 2: 166 characters in all.
        body.resize(start + lines * kLineText + (last ? CBase64::EncodedLength(rest) + 2 : 0));
        char* out = body.data() + start;
        for (std::size_t line = 0; line < lines; ++line) {
            out = CBase64::EncodeTo(block.data() + line * kBytesPerLine, kBytesPerLine, out);
            *out++ = '\r';
            *out++ = '\n';
        }
        if (last) {
            out = CBase64::EncodeTo(block.data() + lines * kBytesPerLine, rest, out);
            *out++ = '\r';
            *out++ = '\n';
            break;
        }
    }
    body += "\r\n";
    return true;
}

bool CAppOctetStream::WritePart(const std::string& content, const std::string& parameters,
                                std::string& body) const
{
    // Opened without waiting, so a FIFO named as an attachment cannot hold
    // the send; only a regular file's bytes are an attachment.
    const int descriptor = ::open(content.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0)
        return false;
    struct stat status
    {
    };
    // Asked of the open descriptor and not of the path, so the file checked is the file read, even
    // if the name is replaced meanwhile.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return false;
    }
    const std::unique_ptr<std::FILE, FileCloser> file(::fdopen(descriptor, "rb"));
    if (!file) {
        ::close(descriptor);
        return false;
    }
    // A part whose file fails midway is refused whole: half a file sent as
    // the attachment would look like a success to both ends.
    const std::size_t start = body.size();
    body += MakePartHeader(content, parameters);
    if (!EncodeFile(file.get(), body)) {
        body.resize(start);
        return false;
    }
    return true;
}

} // namespace vc::mail
