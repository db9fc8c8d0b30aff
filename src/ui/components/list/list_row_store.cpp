/*
 * Keeps list rows as fixed-size byte records in one block of 64-bit words, with each text in its
 * own heap buffer whose address sits in the cell. Moving a row therefore copies its bytes and
 * hands over its buffers, and only removing rows, replacing texts, Reset and the destructor free
 * them. Setters mask bytes on the way in, while getters and comparisons unmask them one at a time.
 * CompareRows gives the order for a sort, and Permute then applies such an order to the block.
 */
#include "ui/components/list/list_row_store.h"

#include <cstring>

namespace {

constexpr std::size_t kWordBytes = sizeof(std::uint64_t);

// Only ASCII letters fold; the bytes of multi-byte UTF-8 characters pass unchanged, so accented
// capitals stay distinct from their small forms.
unsigned char FoldAscii(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

std::uint64_t LoadLittleEndian64(const unsigned char* bytes, std::uint8_t mask)
{
    std::uint64_t value = 0;
    // Starting at byte 7 leaves byte 0 lowest, so the result does not depend on the machine's byte
    // order. It must mirror StoreLittleEndian64.
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[i] ^ mask);
    return value;
}

void StoreLittleEndian64(unsigned char* bytes, std::uint64_t value, std::uint8_t mask)
{
    for (int i = 0; i < 8; ++i, value >>= 8)
        bytes[i] = static_cast<unsigned char>((value & 0xFF) ^ mask);
}

std::uint32_t FloatBits(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float BitsFloat(std::uint32_t bits)
{
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// How many leading bytes of a text a subject comparison passes over: one
// "re:" or "fwd:" in any case, and one blank right after it.
std::size_t ReplyPrefixLength(const unsigned char* text, std::size_t length, std::uint8_t mask)
{
    const auto starts_with = [&](const char* prefix, std::size_t prefix_length) {
        if (length < prefix_length)
            return false;
        for (std::size_t i = 0; i < prefix_length; ++i) {
            // Only the text is folded, so the prefixes passed in must be lower case.
            if (FoldAscii(static_cast<unsigned char>(text[i] ^ mask)) !=
                static_cast<unsigned char>(prefix[i]))
                return false;
        }
        return true;
    };
    std::size_t skip = 0;
    if (starts_with("re:", 3))
        skip = 3;
    else if (starts_with("fwd:", 4))
        skip = 4;
    // Just one prefix and one blank go: "Re: Re: x" is compared as "Re: x". A text that is only
    // "re:" leaves length 0.
    if (skip != 0 && skip < length && static_cast<unsigned char>(text[skip] ^ mask) == ' ')
        ++skip;
    return skip;
}

template <class T> int ThreeWay(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

std::size_t Utf8CutLength(std::string_view text, std::size_t limit)
{
    if (text.size() <= limit)
        return text.size();
    // Back off over the continuation bytes of a character the limit splits;
    // a character has at most three of them, so broken text is cut at the limit.
    std::size_t cut = limit;
    // text[cut] is the first byte that would be dropped, so a cut is good when that byte starts a
    // character. With limit 255 and a two-byte character at 254 and 255, byte 255 is a
    // continuation and the cut becomes 254.
    for (int step = 0; step < 4 && cut > 0; ++step) {
        if ((static_cast<unsigned char>(text[cut]) & 0xC0) != 0x80)
            return cut;
        --cut;
    }
    return (static_cast<unsigned char>(text[cut]) & 0xC0) != 0x80 ? cut : limit;
}

ListRowStore::ListRowStore(std::uint8_t mask, std::vector<std::int32_t> column_types)
    : mask_(mask), types_(std::move(column_types))
{
    const std::size_t bytes = sizeof(ListRowRecord) + types_.size() * sizeof(ListCellRecord);
    // Rounding up to whole words keeps the 64-bit user_data of every row aligned. Three columns
    // take 16 + 3 x 12 = 52 bytes, so the stride is 56.
    stride_ = (bytes + kWordBytes - 1) / kWordBytes * kWordBytes;
}

ListRowStore::~ListRowStore()
{
    FreeAllTexts();
}

bool ListRowStore::IsMaskedValue(int column) const
{
    switch (types_[column]) {
    case ColumnDateTime:
    case ColumnTimeIfToday:
    case ColumnSize:
    case ColumnProgress:
    case ColumnInteger:
        return true;
    default:
        return false;
    }
}

unsigned char* ListRowStore::TextBuffer(const ListCellRecord* cell)
{
    unsigned char* buffer = nullptr;
    // The address is copied bytewise because value follows a 4-byte image and need not be aligned
    // for a pointer.
    std::memcpy(&buffer, cell->value, sizeof buffer);
    return buffer;
}

void ListRowStore::SetTextBuffer(ListCellRecord* cell, unsigned char* buffer)
{
    std::memset(cell->value, 0, sizeof cell->value);
    std::memcpy(cell->value, &buffer, sizeof buffer);
}

// Overwrites the cells without freeing anything, so the row must not own text buffers when this is
// called.
void ListRowStore::InitRow(int row)
{
    ListRowRecord* record = Record(row);
    record->user_data = 0;
    record->flags = 0;
    record->reserved = 0;
    for (int column = 0; column < ColumnCount(); ++column) {
        ListCellRecord* cell = Cell(row, column);
        cell->image = -1;
        // Zero is stored as the mask byte itself, since mask ^ mask gives 0 on reading. Text cells
        // need real zero bytes, as their buffer address is not masked.
        if (IsMaskedValue(column))
            std::memset(cell->value, mask_, sizeof cell->value);
        else
            std::memset(cell->value, 0, sizeof cell->value);
    }
}

void ListRowStore::FreeTexts(int row)
{
    for (int column = 0; column < ColumnCount(); ++column) {
        if (IsText(column)) {
            delete[] TextBuffer(Cell(row, column));
            // Clearing the address makes a second call harmless and keeps a freed buffer from
            // being read through the cell.
            SetTextBuffer(Cell(row, column), nullptr);
        }
    }
}

void ListRowStore::FreeAllTexts()
{
    for (int row = 0; row < row_count_; ++row)
        FreeTexts(row);
}

void ListRowStore::Reset(int count)
{
    // The texts must go first, because their only addresses lie in the block that is cleared next.
    FreeAllTexts();
    row_count_ = 0;
    words_.clear();
    words_.shrink_to_fit();
    words_.resize(static_cast<std::size_t>(count) * stride_ / kWordBytes);
    row_count_ = count;
    for (int row = 0; row < count; ++row)
        InitRow(row);
}

int ListRowStore::AppendRow()
{
    // Growing may relocate the block, so record and cell pointers taken earlier become invalid;
    // the text buffers themselves stay where they are.
    words_.resize(words_.size() + stride_ / kWordBytes);
    const int row = row_count_++;
    InitRow(row);
    return row;
}

void ListRowStore::RemoveRow(int row)
{
    // Must precede the move, which overwrites this row's buffer addresses. For the last row the
    // move covers 0 bytes.
    FreeTexts(row);
    unsigned char* gone = RowBytes(row);
    std::memmove(gone, gone + stride_, static_cast<std::size_t>(row_count_ - row - 1) * stride_);
    --row_count_;
    words_.resize(words_.size() - stride_ / kWordBytes);
}

void ListRowStore::RemoveRows(const std::vector<int>& rows)
{
    if (rows.empty())
        return;
    std::size_t next = 0;
    // Rows before the first removed one stay put. Removing {1, 3} from five rows copies row 2 to 1
    // and row 4 to 2, leaving three. By the first copy kept is already below row, so source and
    // target never overlap.
    int kept = rows.front();
    for (int row = rows.front(); row < row_count_; ++row) {
        if (next < rows.size() && rows[next] == row) {
            FreeTexts(row);
            ++next;
            continue;
        }
        // The row's text buffers travel with its bytes.
        std::memcpy(RowBytes(kept), RowBytes(row), stride_);
        ++kept;
    }
    row_count_ = kept;
    // The cut-off tail may still hold addresses of buffers that now belong to moved rows, so it is
    // dropped without freeing texts.
    words_.resize(static_cast<std::size_t>(kept) * stride_ / kWordBytes);
}

// With order {2, 0, 1} the old row 2 comes first. A repeated index would leave two rows owning the
// same buffers, and both would free them later.
void ListRowStore::Permute(const std::vector<int>& order)
{
    std::vector<std::uint64_t> moved(words_.size());
    auto* target = reinterpret_cast<unsigned char*>(moved.data());
    for (int row = 0; row < row_count_; ++row)
        std::memcpy(target + static_cast<std::size_t>(row) * stride_, RowBytes(order[row]), stride_);
    // The text buffers travel with their rows: the old block is dropped, not freed.
    words_.swap(moved);
}

void ListRowStore::MoveRow(int from, int to)
{
    if (from == to)
        return;
    // The row is held aside because the shift overwrites it. Moving 1 to 3 shifts rows 2 and 3 up
    // to 1 and 2, then puts the held row at 3.
    std::vector<unsigned char> held(RowBytes(from), RowBytes(from) + stride_);
    if (from < to)
        std::memmove(RowBytes(from), RowBytes(from + 1), static_cast<std::size_t>(to - from) * stride_);
    else
        std::memmove(RowBytes(to + 1), RowBytes(to), static_cast<std::size_t>(from - to) * stride_);
    // The row's text buffers travel with its bytes.
    std::memcpy(RowBytes(to), held.data(), stride_);
}

std::string ListRowStore::Text(int row, int column) const
{
    const unsigned char* buffer = TextBuffer(Cell(row, column));
    if (buffer == nullptr)
        return {};
    std::string text(buffer[0], '\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>(buffer[1 + i] ^ mask_);
    return text;
}

bool ListRowStore::TextEquals(int row, int column, std::string_view text) const
{
    const std::size_t length = Utf8CutLength(text, kListTextMaxBytes);
    const unsigned char* buffer = TextBuffer(Cell(row, column));
    const std::size_t stored = buffer != nullptr ? buffer[0] : 0;
    if (stored != length)
        return false;
    for (std::size_t i = 0; i < length; ++i) {
        if (static_cast<unsigned char>(buffer[1 + i] ^ mask_) != static_cast<unsigned char>(text[i]))
            return false;
    }
    return true;
}

bool ListRowStore::SetText(int row, int column, std::string_view text)
{
    const std::size_t length = Utf8CutLength(text, kListTextMaxBytes);
    ListCellRecord* cell = Cell(row, column);
    unsigned char* old = TextBuffer(cell);
    const std::size_t old_length = old ? old[0] : 0;
    bool changed = old_length != length;
    // old is not null whenever this loop runs: the lengths are equal and above 0, and an empty
    // text is stored as null.
    for (std::size_t i = 0; !changed && i < length; ++i)
        changed = static_cast<unsigned char>(old[1 + i] ^ mask_) != static_cast<unsigned char>(text[i]);

    unsigned char* buffer = nullptr;
    if (length != 0) {
        // The new buffer is allocated before the old one is deleted, so if new throws the cell
        // keeps its text.
        buffer = new unsigned char[1 + length];
        buffer[0] = static_cast<unsigned char>(length);
        for (std::size_t i = 0; i < length; ++i)
            buffer[1 + i] = static_cast<unsigned char>(static_cast<unsigned char>(text[i]) ^ mask_);
    }
    delete[] old;
    SetTextBuffer(cell, buffer);
    return changed;
}

std::int64_t ListRowStore::Value(int row, int column) const
{
    return static_cast<std::int64_t>(LoadLittleEndian64(Cell(row, column)->value, mask_));
}

bool ListRowStore::SetValue(int row, int column, std::int64_t value)
{
    const bool changed = Value(row, column) != value;
    StoreLittleEndian64(Cell(row, column)->value, static_cast<std::uint64_t>(value), mask_);
    return changed;
}

std::pair<float, float> ListRowStore::Progress(int row, int column) const
{
    const std::uint64_t bits = LoadLittleEndian64(Cell(row, column)->value, mask_);
    return {BitsFloat(static_cast<std::uint32_t>(bits)), BitsFloat(static_cast<std::uint32_t>(bits >> 32))};
}

bool ListRowStore::SetProgress(int row, int column, float first, float second)
{
    const auto [old_first, old_second] = Progress(row, column);
    // Compared as floats, so NaN counts as a change even when the same bits are stored again.
    const bool changed = old_first != first || old_second != second;
    const std::uint64_t bits = (std::uint64_t{FloatBits(second)} << 32) | FloatBits(first);
    StoreLittleEndian64(Cell(row, column)->value, bits, mask_);
    return changed;
}

std::array<unsigned char, 8> ListRowStore::StoredValue(int row, int column) const
{
    std::array<unsigned char, 8> bytes{};
    std::memcpy(bytes.data(), Cell(row, column)->value, bytes.size());
    return bytes;
}

std::string ListRowStore::StoredText(int row, int column) const
{
    const unsigned char* buffer = TextBuffer(Cell(row, column));
    if (buffer == nullptr)
        return {};
    return std::string(reinterpret_cast<const char*>(buffer), 1 + std::size_t{buffer[0]});
}

int ListRowStore::CompareTexts(const ListCellRecord* a, const ListCellRecord* b, bool skip_reply_prefix) const
{
    // Stands in for a null buffer with a length byte of 0, so empty texts take the normal path and
    // sort before longer ones.
    static const unsigned char kEmpty[1] = {0};
    const unsigned char* first = TextBuffer(a);
    const unsigned char* second = TextBuffer(b);
    if (first == nullptr)
        first = kEmpty;
    if (second == nullptr)
        second = kEmpty;
    std::size_t first_length = first[0];
    std::size_t second_length = second[0];
    const unsigned char* p = first + 1;
    const unsigned char* q = second + 1;
    if (skip_reply_prefix) {
        const std::size_t skip_first = ReplyPrefixLength(p, first_length, mask_);
        const std::size_t skip_second = ReplyPrefixLength(q, second_length, mask_);
        p += skip_first;
        first_length -= skip_first;
        q += skip_second;
        second_length -= skip_second;
    }
    const std::size_t common = first_length < second_length ? first_length : second_length;
    for (std::size_t i = 0; i < common; ++i) {
        const unsigned char x = FoldAscii(static_cast<unsigned char>(p[i] ^ mask_));
        const unsigned char y = FoldAscii(static_cast<unsigned char>(q[i] ^ mask_));
        if (x != y)
            return x < y ? -1 : 1;
    }
    // When the shared part matches, the shorter text comes first: "Plan" before "plans".
    return ThreeWay(first_length, second_length);
}

int ListRowStore::CompareCells(int a, int b, int column, std::int32_t type, bool tie_break) const
{
    const ListCellRecord* first = Cell(a, column);
    const ListCellRecord* second = Cell(b, column);
    switch (type) {
    case ColumnText:
        return CompareTexts(first, second, false);
    case ColumnSubject:
        return CompareTexts(first, second, true);
    case ColumnDateTime:
    case ColumnTimeIfToday:
    case ColumnSize:
    case ColumnInteger:
        // The type comes from the sort key, not from types_, so it must suit what the column
        // really stores.
        return ThreeWay(Value(a, column), Value(b, column));
    case ColumnImage:
        return ThreeWay(first->image, second->image);
    case ColumnProgress:
        if (tie_break) // the eight bytes as one number: the second float high, the first low
            return ThreeWay(Value(a, column), Value(b, column));
        {
            const float x = Progress(a, column).first;
            const float y = Progress(b, column).first;
            return x > y ? 1 : (x < y ? -1 : 0); // unordered values compare equal
        }
    default:
        return 0; // the list control never defines another type
    }
}

int ListRowStore::CompareRows(int a, int b, const ListSortKey& key) const
{
    int result = CompareCells(a, b, key.column, key.type, false);
    // Only the sort column's result is reversed; the tie-break and user data stay ascending in a
    // descending sort.
    if (!key.ascending)
        result = -result;
    if (result != 0)
        return result;
    result = CompareCells(a, b, key.tie_break_column, key.tie_break_type, true);
    if (result != 0)
        return result;
    // User data is compared as signed, so a value with all bits set counts as -1 and comes before
    // 0.
    return ThreeWay(static_cast<std::int64_t>(UserData(a)), static_cast<std::int64_t>(UserData(b)));
}
