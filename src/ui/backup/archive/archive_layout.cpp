/*
 * Builds the archive's layout block: seven rectangles of four little-endian 32-bit numbers, then
 * two bitmaps, each preceded by its length. LoadArchiveLayout gets the pictures from the loader it
 * is handed, and LoadRawBitmap checks each one and appends it without its file header.
 * LoadBuiltInArchiveResource reads a resource by type and id from the program's Qt resources.
 * After a false result from LoadArchiveLayout, out may be partly filled and must not be used.
 */
#include "ui/backup/archive/archive_layout.h"

#include <QFile>
#include <QString>

namespace vc::backup {
namespace {

std::uint32_t Load32(const std::uint8_t* bytes)
{
    return std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) | (std::uint32_t{bytes[2]} << 16) |
           (std::uint32_t{bytes[3]} << 24);
}

void Append32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kColourTableOffset = kFileHeaderSize + kInfoHeaderSize;

} // namespace

bool LoadBuiltInArchiveResource(const std::string& type, int id, std::vector<std::uint8_t>& out)
{
    QFile file(QStringLiteral(":/vellumcrest/archive/%1/%2").arg(QString::fromStdString(type)).arg(id));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    out.assign(bytes.begin(), bytes.end());
    return true;
}

bool LoadRawBitmap(const std::vector<std::uint8_t>& image, std::size_t room, std::vector<std::uint8_t>& out)
{
    // The size test comes first because the header fields read below reach up to byte 53.
    if (image.size() <= 57 || image[0] != 'B' || image[1] != 'M' || Load32(image.data() + 2) != image.size())
        return false;
    const std::uint8_t* const info = image.data() + kFileHeaderSize;
    const std::uint32_t pixels_offset = Load32(image.data() + 10);
    const std::uint32_t bit_count = std::uint32_t{info[14]} | (std::uint32_t{info[15]} << 8);
    // A zero count means a full table at depths up to 8 bits, so 8 bits give 256 colours and a
    // table end of 54 + 1024 = 1078. The sum is kept in 64 bits so that a huge count cannot wrap
    // round and pass the checks.
    std::uint64_t colours = Load32(info + 32);
    if (colours == 0 && bit_count <= 8)
        colours = std::uint64_t{1} << bit_count;
    const std::uint64_t table_end = kColourTableOffset + 4 * colours;
    if (table_end > image.size() || pixels_offset < table_end || pixels_offset > image.size())
        return false;
    // Checked before the first insert, so a refused bitmap leaves out unchanged. Bytes between the
    // table and the pixels are dropped.
    const std::uint64_t packed = kInfoHeaderSize + 4 * colours + (image.size() - pixels_offset);
    if (packed > room)
        return false;
    out.insert(out.end(), info, info + kInfoHeaderSize);
    out.insert(out.end(), image.begin() + kColourTableOffset,
               image.begin() + static_cast<std::ptrdiff_t>(table_end));
    out.insert(out.end(), image.begin() + pixels_offset, image.end());
    return true;
}

bool LoadArchiveLayout(const std::array<ArchiveRectangle, 7>& rectangles, int first_picture,
                       int second_picture, const ArchiveResourceLoader& resources,
                       std::vector<std::uint8_t>& out)
{
    std::vector<std::uint8_t> first;
    std::vector<std::uint8_t> second;
    if (!resources || !resources("RAWBMP", first_picture, first) ||
        !resources("RAWBMP", second_picture, second))
        return false;
    // 120 is 7 * 16 bytes of rectangles plus two 4-byte lengths. Each bitmap loses at least its
    // 14-byte file header, so the total stays below this capacity.
    const std::size_t capacity = 120 + first.size() + second.size();
    out.clear();
    out.reserve(capacity);
    for (const ArchiveRectangle& rectangle : rectangles) {
        Append32(out, static_cast<std::uint32_t>(rectangle.x));
        Append32(out, static_cast<std::uint32_t>(rectangle.y));
        Append32(out, static_cast<std::uint32_t>(rectangle.width));
        Append32(out, static_cast<std::uint32_t>(rectangle.height));
    }
    for (const std::vector<std::uint8_t>* picture : {&first, &second}) {
        const std::size_t length_at = out.size();
        // Holds the place of the length, which is known only after the bitmap is appended; it is
        // then filled in and does not count its own 4 bytes.
        Append32(out, 0);
        if (!LoadRawBitmap(*picture, capacity - out.size(), out))
            return false;
        const auto length = static_cast<std::uint32_t>(out.size() - length_at - 4);
        for (int i = 0; i < 4; ++i)
            out[length_at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (8 * i));
    }
    return true;
}

} // namespace vc::backup
