#pragma once
// The rows of a list control in display order, each one row record followed
// by one cell record per column in one block of memory, so that a sort moves
// whole rows and a row needs no allocation of its own (texts excepted).
//
// Cell values are kept XORed with the store's mask byte: every value byte of
// the date, size, progress and integer columns and every text byte (not the
// length byte). Image indices and user data are kept as they are. A new cell
// reads as 0, an empty text and image -1.
//
// Texts are UTF-8 and hold at most 255 bytes: a longer text is cut at the
// last whole character that fits. The store owns the text buffers and frees
// them with their rows.
//
// The store checks nothing: the list control checks rows, columns and types
// before it calls.
#include "ui/components/list/list_column.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

inline constexpr std::size_t kListTextMaxBytes = 255;

// Row flags.
inline constexpr std::uint32_t kRowStale = 0x1;
inline constexpr std::uint32_t kRowBold = 0x2;

struct ListRowRecord
{
    std::uint64_t user_data;
    std::uint32_t flags;
    std::uint32_t reserved;
};

struct ListCellRecord
{
    std::int32_t image;
    // By type: the text buffer's address (0, 1; null for an empty text), the
    // 64-bit value (2, 3, 4, 7), two floats first then second (6), unused (5).
    unsigned char value[8];
};

// The length of the longest prefix of text within limit bytes that does not
// end inside a UTF-8 character.
std::size_t Utf8CutLength(std::string_view text, std::size_t limit);

// The order of one comparison: sort column and direction, then the
// tie-break column (always ascending), then user data.
struct ListSortKey
{
    int column = 0;
    std::int32_t type = ColumnText;
    bool ascending = true;
    int tie_break_column = 0;
    std::int32_t tie_break_type = ColumnText;
};

class ListRowStore
{
public:
    ListRowStore(std::uint8_t mask, std::vector<std::int32_t> column_types);
    ~ListRowStore();
    ListRowStore(const ListRowStore&) = delete;
    ListRowStore& operator=(const ListRowStore&) = delete;

    int RowCount() const { return row_count_; }
    int ColumnCount() const { return static_cast<int>(types_.size()); }
    std::uint8_t Mask() const { return mask_; }

    // Drops every row and creates count fresh ones.
    void Reset(int count);
    // Appends one fresh row; returns its index.
    int AppendRow();
    void RemoveRow(int row);
    // Removes the rows (ascending, each once) in one pass; the others close
    // up in their order.
    void RemoveRows(const std::vector<int>& rows);
    // Row i becomes the row that was at order[i]; order is a permutation.
    void Permute(const std::vector<int>& order);
    // The row at from goes to to; the rows between close up behind it.
    void MoveRow(int from, int to);

    std::uint64_t UserData(int row) const { return Record(row)->user_data; }
    void SetUserData(int row, std::uint64_t value) { Record(row)->user_data = value; }
    std::uint32_t Flags(int row) const { return Record(row)->flags; }
    void SetFlags(int row, std::uint32_t flags) { Record(row)->flags = flags; }

    std::int32_t Image(int row, int column) const { return Cell(row, column)->image; }
    void SetImage(int row, int column, std::int32_t image) { Cell(row, column)->image = image; }

    std::string Text(int row, int column) const;
    // Whether the cell holds the text as SetText would store it (cut to
    // 255 bytes); reads no copy.
    bool TextEquals(int row, int column, std::string_view text) const;
    // Stores the text (cut to 255 bytes); true when the stored bytes changed.
    bool SetText(int row, int column, std::string_view text);
    std::int64_t Value(int row, int column) const;
    bool SetValue(int row, int column, std::int64_t value);
    std::pair<float, float> Progress(int row, int column) const;
    bool SetProgress(int row, int column, float first, float second);

    // The eight value bytes as stored (masked), and a text as stored: the
    // length byte and the masked bytes. For checks that nothing lies in clear.
    std::array<unsigned char, 8> StoredValue(int row, int column) const;
    std::string StoredText(int row, int column) const;

    // Negative, 0 or positive: the order of rows a and b under key.
    int CompareRows(int a, int b, const ListSortKey& key) const;

private:
    ListRowRecord* Record(int row) { return reinterpret_cast<ListRowRecord*>(RowBytes(row)); }
    const ListRowRecord* Record(int row) const
    {
        return reinterpret_cast<const ListRowRecord*>(RowBytes(row));
    }
    ListCellRecord* Cell(int row, int column)
    {
        return reinterpret_cast<ListCellRecord*>(RowBytes(row) + sizeof(ListRowRecord)) + column;
    }
    const ListCellRecord* Cell(int row, int column) const
    {
        return reinterpret_cast<const ListCellRecord*>(RowBytes(row) + sizeof(ListRowRecord)) + column;
    }
    unsigned char* RowBytes(int row)
    {
        return reinterpret_cast<unsigned char*>(words_.data()) + static_cast<std::size_t>(row) * stride_;
    }
    const unsigned char* RowBytes(int row) const
    {
        return reinterpret_cast<const unsigned char*>(words_.data()) +
               static_cast<std::size_t>(row) * stride_;
    }
    static unsigned char* TextBuffer(const ListCellRecord* cell);
    static void SetTextBuffer(ListCellRecord* cell, unsigned char* buffer);
    bool IsText(int column) const { return types_[column] == ColumnText || types_[column] == ColumnSubject; }
    bool IsMaskedValue(int column) const;

    void InitRow(int row);
    void FreeTexts(int row);
    void FreeAllTexts();
    int CompareCells(int a, int b, int column, std::int32_t type, bool tie_break) const;
    int CompareTexts(const ListCellRecord* a, const ListCellRecord* b, bool skip_reply_prefix) const;

    std::uint8_t mask_;
    std::vector<std::int32_t> types_;
    std::size_t stride_;
    std::vector<std::uint64_t> words_;
    int row_count_ = 0;
};
