// The encodings of the program's mail messages beside plain peers on the
// same bytes: a 16 MiB attachment through the attachment part (reading the
// file) beside OpenSSL's EVP_EncodeBlock in 54-byte lines from memory; 4 MiB
// of UTF-8 text through the text part (quoted-printable) beside a plain
// quoted-printable loop; 4 MiB of ASCII prose through the text part's line
// folding beside a plain 76-column fold. Goal: each within 1.5 times its
// peer's time. Figures are the best of five runs; MB/s are over the input.
#include "support/stopwatch.h"
#include "support/temp_dir.h"
#include "ui/messages/mail/app_octet_stream.h"
#include "ui/messages/mail/text_plain.h"

#include <openssl/evp.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using vc::test::best_seconds;
using vc::test::megabytes_per_second;

constexpr int kRepetitions = 5;
// Both the EVP_EncodeBlock peer and the attachment part are rated over this raw size, not over the
// longer base64 output.
constexpr std::size_t kAttachmentBytes = 16u << 20;
constexpr std::size_t kTextBytes = 4u << 20;

// One 64-bit draw per byte, of which the cast keeps the low eight bits. The fixed seed gives the
// same attachment on every run, so figures from different runs compare.
std::vector<unsigned char> RandomBytes(std::size_t size)
{
    std::mt19937_64 generator(20240601);
    std::vector<unsigned char> bytes(size);
    for (auto& byte : bytes)
        byte = static_cast<unsigned char>(generator());
    return bytes;
}

// Words of prose in lines of 40 to 200 characters; with `utf8` every third
// word carries accented or other non-ASCII letters.
std::string Prose(std::size_t size, bool utf8)
{
    static const char* const ascii[] = {"the",    "office", "shares", "documents", "between",
                                        "people", "who",    "sign",   "their",     "keys",
                                        "and",    "check",  "in",     "versions"};
    // Two words are split into adjacent literals because a hex escape takes in every hex digit
    // that follows: "\x9F" directly followed by "e", or "\xAC" by "12", would be read as one
    // longer escape.
    static const char* const wide[] = {"Gr\xC3\xBC\xC3\x9F"
                                       "e",
                                       "K\xC3\xB6ln",
                                       "na\xC3\xAFve",
                                       "\xE2\x82\xAC"
                                       "12",
                                       "\xE4\xB8\xAD\xE6\x96\x87",
                                       "Zo\xC3\xAB"};
    std::mt19937 generator(7);
    std::string text;
    std::size_t line = 0;
    std::size_t target = 40;
    // The text stops after the word that reaches `size`, so no UTF-8 letter is cut in half and the
    // result may run a few bytes over.
    for (unsigned n = 0; text.size() < size; ++n) {
        const char* word = utf8 && n % 3 == 0 ? wide[generator() % 6] : ascii[generator() % 14];
        text += word;
        // Counts bytes, not letters, so a line with accented words reaches its target with fewer
        // visible characters.
        line += std::char_traits<char>::length(word);
        if (line >= target) {
            text += "\r\n";
            line = 0;
            // The next target lies between 40 and 199. A line breaks at the first word that
            // reaches it, with CR LF in place of the blank, so no line ends in a blank.
            target = 40 + generator() % 160;
        } else {
            text += ' ';
            ++line;
        }
    }
    return text;
}

std::string OpenSslLines(const std::vector<unsigned char>& bytes)
{
    std::string text;
    // 54 bytes become 72 base64 characters plus CR LF, hence 74. The 80 spare bytes cover the
    // tail: at most 53 bytes, so 72 characters, and two line ends. The string therefore never
    // regrows while timed.
    text.reserve(bytes.size() / 54 * 74 + 80);
    // Needs room for 73 bytes: EVP_EncodeBlock writes a terminating NUL after the 72 characters
    // but leaves it out of the length it returns.
    unsigned char line[80];
    std::size_t offset = 0;
    for (; offset + 54 <= bytes.size(); offset += 54) {
        const int length = EVP_EncodeBlock(line, bytes.data() + offset, 54);
        text.append(reinterpret_cast<const char*>(line), static_cast<std::size_t>(length));
        text += "\r\n";
    }
    // The remainder is encoded apart because only the last block may carry padding. 16 MiB is
    // 310,689 full lines and 10 bytes over, which give 16 characters ending in "==".
    const int length = EVP_EncodeBlock(line, bytes.data() + offset, static_cast<int>(bytes.size() - offset));
    text.append(reinterpret_cast<const char*>(line), static_cast<std::size_t>(length));
    text += "\r\n\r\n";
    return text;
}

// Quoted-printable as a textbook loop: literal or "=XX", a soft break before
// 76 columns, CR LF kept as a hard break.
std::string PlainQuotedPrintable(const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 2);
    std::size_t column = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Unsigned, so that bytes from 0x80 up fail the literal test as large values and `c >> 4`
        // stays a valid index into `hex`: 0xC3 gives "=C3".
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += "\r\n";
            column = 0;
            ++i;
            continue;
        }
        const bool literal = c >= 32 && c <= 126 && c != '=';
        // The limit is 75 to leave the last column for the "=" of the soft break. At column 73 a
        // literal still fits, but an escape would reach 76 and moves whole to the next line.
        if (column + (literal ? 1 : 3) > 75) {
            out += "=\r\n";
            column = 0;
        }
        if (literal) {
            out += static_cast<char>(c);
            ++column;
        } else {
            out += '=';
            out += hex[c >> 4];
            out += hex[c & 15];
            column += 3;
        }
    }
    return out;
}

// Each line cut at its last blank before column 76.
std::string PlainFold(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        while (end - start > 76) {
            // The search includes offset 76, so a piece may be a full 76 characters long. A
            // 100-character line with blanks at 70 and 76 is cut at 76; that blank is dropped and
            // 23 characters remain.
            const std::size_t blank = text.rfind(' ', start + 76);
            // Without a blank in this stretch, rfind may return one from an earlier line, and
            // `blank - start` would wrap around. The rest of the line is then left long.
            if (blank == std::string::npos || blank <= start)
                break;
            out.append(text, start, blank - start);
            out += "\r\n";
            start = blank + 1;
        }
        out.append(text, start, end - start);
        out += "\r\n";
        // For a last line without CR LF this passes the end of the text, which ends the loop.
        start = end + 2;
    }
    return out;
}

// A `peer_seconds` of 0 marks a row that is itself the peer, and no ratio is printed.
void Row(const char* what, double bytes, double seconds, double peer_seconds)
{
    std::printf("%-44s %8.2f ms %8.1f MB/s", what, seconds * 1000, megabytes_per_second(bytes, seconds));
    if (peer_seconds > 0)
        std::printf("   time / peer's %.2f (goal at most 1.5)", seconds / peer_seconds);
    std::printf("\n");
}

} // namespace

int main()
{
    const vc::test::TempDir folder;
    const std::vector<unsigned char> attachment = RandomBytes(kAttachmentBytes);
    const std::string path = (folder / "attachment.bin").string();
    {
        // The inner block closes the stream, so the whole file is written out before the
        // attachment part reads it.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(attachment.data()),
                  static_cast<std::streamsize>(attachment.size()));
    }
    const std::string utf8 = Prose(kTextBytes, true);
    const std::string ascii = Prose(kTextBytes, false);
    const vc::mail::CAppOctetStream octets(vc::mail::kAttachmentPart);
    const vc::mail::CTextPlain text(vc::mail::kTextPart, 76);

    // Collects every result's size and is printed at the end, so the compiler cannot drop the
    // timed work as unused.
    std::size_t sink = 0;
    const double openssl = best_seconds(kRepetitions, [&] { sink += OpenSslLines(attachment).size(); });
    const double attached = best_seconds(kRepetitions, [&] {
        // A new string each round, as the peers also build theirs from empty, so that both sides
        // pay for allocation.
        std::string body;
        octets.WritePart(path, "", body);
        sink += body.size();
    });
    const double plain_qp = best_seconds(kRepetitions, [&] { sink += PlainQuotedPrintable(utf8).size(); });
    const double text_qp = best_seconds(kRepetitions, [&] {
        std::string body;
        text.WritePart(utf8, "", body);
        sink += body.size();
    });
    const double plain_fold = best_seconds(kRepetitions, [&] { sink += PlainFold(ascii).size(); });
    // Times the folding alone, without the rest of WritePart, since PlainFold does nothing more
    // either.
    const double wrap = best_seconds(kRepetitions, [&] { sink += text.WrapLines(ascii).size(); });

    Row("EVP_EncodeBlock, 54-byte lines (peer)", kAttachmentBytes, openssl, 0);
    Row("16 MiB attachment part, from its file", kAttachmentBytes, attached, openssl);
    Row("plain quoted-printable loop (peer)", kTextBytes, plain_qp, 0);
    Row("4 MiB UTF-8 text part (quoted-printable)", kTextBytes, text_qp, plain_qp);
    Row("plain 76-column fold (peer)", kTextBytes, plain_fold, 0);
    Row("4 MiB ASCII prose through WrapLines", kTextBytes, wrap, plain_fold);
    std::printf("(checksum %zu)\n", sink);
    return 0;
}
