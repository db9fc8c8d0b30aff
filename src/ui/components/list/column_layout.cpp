/*
 * Turns a list's column layout into bytes and back. Encoding writes what it is given without
 * checks; decoding tests the size first, then the header, then the column order, and refuses at
 * the first mismatch. The result is built in a local and moved out at the end, so a refused value
 * leaves the caller's layout untouched.
 */
#include "ui/components/list/column_layout.h"

#include <string>

namespace {

constexpr const char* kDecode = "DecodeColumnLayout";

void AppendLittleEndian32(QByteArray& bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i, value >>= 8)
        bytes.append(static_cast<char>(value & 0xFF));
}

std::uint32_t ReadLittleEndian32(const QByteArray& bytes, qsizetype offset)
{
    // Starts from the highest byte: 02 00 00 80 reads as 0x80000002. The unsigned cast stops a
    // byte of 0x80 or more from spreading its sign over the higher bits.
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

} // namespace

QByteArray EncodeColumnLayout(const ColumnLayout& layout)
{
    QByteArray bytes;
    // The count comes from the widths alone, so order must have as many entries, or decoding
    // refuses the result.
    const auto count = static_cast<std::uint32_t>(layout.widths.size());
    bytes.reserve(static_cast<qsizetype>(8 * count + 12));
    AppendLittleEndian32(bytes, kColumnLayoutVersion);
    AppendLittleEndian32(bytes, count);
    // Column 2 ascending is stored as 0x80000002, descending as 2.
    AppendLittleEndian32(bytes, static_cast<std::uint32_t>(layout.sort_column) |
                                    (layout.ascending ? 0x80000000u : 0));
    for (const int column : layout.order)
        AppendLittleEndian32(bytes, static_cast<std::uint32_t>(column));
    for (const int width : layout.widths)
        AppendLittleEndian32(bytes, static_cast<std::uint32_t>(width));
    return bytes;
}

vc::Status DecodeColumnLayout(const QByteArray& value, int column_count, ColumnLayout* layout)
{
    // Three columns need 36 bytes. Once the size matches, the fixed offsets read below lie inside
    // the value.
    const qsizetype expected = 8 * static_cast<qsizetype>(column_count) + 12;
    if (value.size() != expected)
        return vc::refuse(kDecode, "stored layout has " + std::to_string(value.size()) + " bytes, not " +
                                       std::to_string(expected));
    if (ReadLittleEndian32(value, 0) != kColumnLayoutVersion)
        return vc::refuse(kDecode,
                          "stored layout has version " + std::to_string(ReadLittleEndian32(value, 0)));
    if (ReadLittleEndian32(value, 4) != static_cast<std::uint32_t>(column_count))
        return vc::refuse(kDecode, "stored layout is for another column count");
    const std::uint32_t sort = ReadLittleEndian32(value, 8);
    const std::uint32_t sort_column = sort & 0x7FFFFFFFu;
    // This also refuses any value for a list without columns.
    if (sort_column >= static_cast<std::uint32_t>(column_count))
        return vc::refuse(kDecode, "stored sort column " + std::to_string(sort_column) + " is out of range");

    ColumnLayout decoded;
    decoded.sort_column = static_cast<int>(sort_column);
    decoded.ascending = (sort & 0x80000000u) != 0;
    std::vector<bool> seen(static_cast<std::size_t>(column_count), false);
    for (int position = 0; position < column_count; ++position) {
        const std::uint32_t column = ReadLittleEndian32(value, 12 + 4 * position);
        // The range test must come first, as it guards the index into seen. As many distinct
        // columns as there are positions, all in range, make a permutation.
        if (column >= static_cast<std::uint32_t>(column_count) || seen[column])
            return vc::refuse(kDecode, "stored column order is not a permutation");
        seen[column] = true;
        decoded.order.push_back(static_cast<int>(column));
    }
    for (int column = 0; column < column_count; ++column) {
        // With three columns, the width of column 1 is at offset 12 + 4 * 4 = 28. Only the low 16
        // bits count, so 65536 reads as 0 and becomes 20.
        const int width =
            static_cast<int>(ReadLittleEndian32(value, 12 + 4 * (column_count + column)) & 0xFFFF);
        decoded.widths.push_back(width == 0 ? kColumnLayoutZeroWidth : width);
    }
    *layout = std::move(decoded);
    return vc::Status::ok();
}
