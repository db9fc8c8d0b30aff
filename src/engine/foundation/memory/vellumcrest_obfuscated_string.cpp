/*
 * Holds a text as bytes XOR-ed with one mask byte per string and decodes single characters through
 * clear_at as an operation needs them. Emptying draws a new mask, so copying and deserializing
 * decode with the source's mask and encode again with this string's own, while unpacking an array
 * takes over the stored mask with its bytes. Single insertions all go through InsertAt, which
 * grows the block as needed; Reserve is the one place that allocates it. Each packed or serialized
 * form carries the mask beside the masked bytes, as they cannot be read without it.
 */
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/memory/vellumcrest_protected_buffer.h"
#include "engine/foundation/memory/vellumcrest_secret_mask.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "engine/foundation/utilities/vellumcrest_little_endian.h"
#include "platform/vc_secure_memory.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Limits the number of strings in a packed array and, when unpacking, the length of each string.
constexpr std::uint32_t kMaxPackedLength = 0x7FFFFF;

using vc::load_le32;
using vc::store_le32;

bool is_ascii_upper(std::uint8_t c)
{
    return c >= 'A' && c <= 'Z';
}

char ascii_lower(char c)
{
    return is_ascii_upper(static_cast<std::uint8_t>(c)) ? static_cast<char>(c + 32) : c;
}

// Letters and digits survive normalisation. Text is UTF-8: bytes of multibyte
// characters (0x80 and above) are kept, so that accented and non-Latin
// letters are not stripped from answers.
bool is_letter_or_digit(std::uint8_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80;
}

} // namespace

ObfuscatedString::ObfuscatedString()
{
    Empty();
}

ObfuscatedString::ObfuscatedString(const char* text) : ObfuscatedString()
{
    Set(text);
}

ObfuscatedString::ObfuscatedString(const ObfuscatedString& other)
    : vellumcrest_serialized_object(other), characters_(nullptr)
{
    Empty();
    Set(other);
}

ObfuscatedString& ObfuscatedString::operator=(const ObfuscatedString& other)
{
    if (this != &other) {
        // Set carries over the characters only, so the version is copied separately.
        version = other.version;
        Set(other);
    }
    return *this;
}

ObfuscatedString::~ObfuscatedString()
{
    release_block();
}

void ObfuscatedString::release_block()
{
    // The block is given back by its capacity, not its length, as that is the size it was
    // allocated with. The mask is left alone: Reserve calls this in mid-move and its copied bytes
    // still depend on that mask.
    ClearBuffer::ReleaseBlock(characters_, static_cast<std::uint32_t>(capacity_));
    characters_ = nullptr;
    capacity_ = 0;
    length_ = 0;
}

void ObfuscatedString::Empty()
{
    // The first block (one growth step) is allocated by the first insertion
    // rather than here: an array of many empty strings read from hostile
    // input would otherwise cost 256 bytes per two input bytes.
    release_block();
    mask_ = DrawSecretMask();
}

void ObfuscatedString::Reserve(std::int32_t n)
{
    // A request for 0 on an empty string ends here, so an empty string gets no block.
    if (n <= length_)
        return;
    std::uint8_t* block = ClearBuffer::AllocateBlock(static_cast<std::uint32_t>(n));
    if (length_)
        std::memcpy(block, characters_, static_cast<std::size_t>(length_));
    std::memset(block + length_, 0, static_cast<std::size_t>(n - length_));
    // release_block resets length_, so the length is saved and put back. The old block may go only
    // now, after its bytes were copied; they stay masked throughout.
    const std::int32_t length = length_;
    release_block();
    characters_ = block;
    capacity_ = n;
    length_ = length;
}

void ObfuscatedString::Set(const char* text)
{
    Empty();
    const std::size_t length = text ? std::strlen(text) : 0;
    // Lengths are kept as signed 32-bit numbers, so a longer text could not be counted.
    if (length >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        VC_FATAL("ObfuscatedString::Set");
    // Saves repeated growth while appending. The last character still triggers one step, because
    // InsertAt wants a spare byte: 10 characters reserve 10 bytes and end with a capacity of 266.
    Reserve(static_cast<std::int32_t>(length));
    for (std::size_t i = 0; i < length; ++i)
        AppendChar(text[i]);
}

void ObfuscatedString::Set(const ObfuscatedString& other)
{
    // Emptying this string would destroy the characters about to be copied.
    if (&other == this)
        return;
    Empty();
    Reserve(other.length_);
    for (std::int32_t i = 0; i < other.length_; ++i)
        AppendChar(other.clear_at(i));
}

char ObfuscatedString::GetAt(std::int32_t index) const
{
    if (index < 0 || index >= length_)
        VC_FATAL("ObfuscatedString::GetAt");
    return clear_at(index);
}

void ObfuscatedString::SetAt(std::int32_t index, char character)
{
    if (index < 0 || index >= length_)
        VC_FATAL("ObfuscatedString::SetAt");
    characters_[index] = static_cast<std::uint8_t>(character) ^ mask_;
}

void ObfuscatedString::InsertAt(std::int32_t index, char character)
{
    // An index equal to the length is valid and appends.
    if (index < 0 || index > length_)
        VC_FATAL("ObfuscatedString::InsertAt");
    // The block grows before it would become full: at capacity 256, the insertion made at length
    // 255 enlarges it to 512. A string without a block gets its first 256 bytes here.
    if (length_ + 1 >= capacity_) {
        if (capacity_ > std::numeric_limits<std::int32_t>::max() - kGrowthStep)
            VC_FATAL("ObfuscatedString::InsertAt");
        Reserve(capacity_ + kGrowthStep);
    }
    // The mask is the same at every position, so the masked bytes can be shifted without decoding
    // them.
    std::memmove(characters_ + index + 1, characters_ + index, static_cast<std::size_t>(length_ - index));
    characters_[index] = static_cast<std::uint8_t>(character) ^ mask_;
    ++length_;
}

void ObfuscatedString::AppendChar(char character)
{
    InsertAt(length_, character);
}

void ObfuscatedString::Append(const ObfuscatedString& other)
{
    const std::int32_t count = other.length_; // fixed first: other may be this string
    // This grows by one step at most; InsertAt adds the rest. Appending 600 characters to an empty
    // string takes the capacity from 0 to 256, 512 and then 768.
    if (length_ + count >= capacity_)
        Reserve(capacity_ + kGrowthStep);
    // Appending a string to itself works: insertion at the end leaves the first count characters
    // in place, and clear_at reads through the current block even after growth.
    for (std::int32_t i = 0; i < count; ++i)
        AppendChar(other.clear_at(i));
}

char ObfuscatedString::RemoveAt(std::int32_t index)
{
    if (index < 0 || index >= length_)
        VC_FATAL("ObfuscatedString::RemoveAt");
    const char removed = clear_at(index);
    std::memmove(characters_ + index, characters_ + index + 1, static_cast<std::size_t>(length_ - index - 1));
    --length_;
    // After the shift the last character would otherwise remain stored a second time beyond the
    // length.
    characters_[length_] = 0;
    return removed;
}

void ObfuscatedString::GetSubstring(std::int32_t count, const ObfuscatedString& source, std::int32_t start)
{
    // Comparing count with what is left after start avoids the sum start + count, which could
    // overflow. An empty piece is fatal too.
    if (start < 0 || count <= 0 || start >= source.length_ || count > source.length_ - start)
        VC_FATAL("ObfuscatedString::GetSubstring");
    if (&source == this) {
        // The wipe below would erase the source, so the piece is cut from a temporary copy; the
        // nested call then sees two different strings.
        const ObfuscatedString copy(source);
        GetSubstring(count, copy, start);
        return;
    }
    // The block is reused when it has room (the old characters are wiped
    // first), so that cutting many pieces into one string costs no
    // allocation each.
    if (characters_ != nullptr)
        vc::platform::secure_zero(characters_, static_cast<std::size_t>(length_));
    // With the length at 0, Reserve carries nothing over from the wiped text.
    length_ = 0;
    // One byte is kept spare: a piece of 255 characters fits a block of 256, one of 256 characters
    // reserves 257.
    if (count >= capacity_)
        Reserve(count + 1);
    // The present mask is kept, as the block is filled again without a call to Empty.
    for (std::int32_t i = 0; i < count; ++i)
        characters_[i] = static_cast<std::uint8_t>(source.clear_at(start + i)) ^ mask_;
    length_ = count;
}

void ObfuscatedString::MakeLower()
{
    for (std::int32_t i = 0; i < length_; ++i) {
        // The range test and the addition of 32 work only on the clear value, which is masked
        // again before it is stored ('A' is 65, 'a' is 97).
        const auto clear = static_cast<std::uint8_t>(clear_at(i));
        if (is_ascii_upper(clear))
            characters_[i] = static_cast<std::uint8_t>(clear + 32) ^ mask_;
    }
}

void ObfuscatedString::MakeReverse()
{
    // As all bytes share one mask, they can be reversed in their stored form.
    std::reverse(characters_, characters_ + length_);
}

void ObfuscatedString::Normalize()
{
    MakeLower();
    // Going from the end to the start, a removal shifts only characters already examined, so none
    // is skipped. "St. John's" ends as "stjohns".
    for (std::int32_t i = length_ - 1; i >= 0; --i)
        if (!is_letter_or_digit(static_cast<std::uint8_t>(clear_at(i))))
            RemoveAt(i);
}

int ObfuscatedString::Compare(const ObfuscatedString& other) const
{
    // The two strings usually have different masks, so the clear characters must be compared, not
    // the stored bytes.
    const std::int32_t common = std::min(length_, other.length_);
    for (std::int32_t i = 0; i < common; ++i) {
        // Signed comparison puts bytes from 0x80 up before ASCII: 0xC3 counts as -61 and is
        // smaller than 'a', which is 97.
        const auto mine = static_cast<signed char>(clear_at(i));
        const auto theirs = static_cast<signed char>(other.clear_at(i));
        if (mine != theirs)
            return mine > theirs ? 1 : -1;
    }
    if (length_ == other.length_)
        return 0;
    return length_ > other.length_ ? 1 : -1;
}

int ObfuscatedString::Compare(const char* text) const
{
    // A null text compares as an empty string, since Set gives it length 0.
    return Compare(ObfuscatedString(text));
}

bool ObfuscatedString::Contains(const ObfuscatedString& pattern) const
{
    // An empty pattern is never found, even in an empty string.
    if (pattern.length_ == 0 || pattern.length_ > length_)
        return false;
    for (std::int32_t start = 0; start + pattern.length_ <= length_; ++start) {
        // The search starts afresh at each position: "abd" is found in "abcabd" at start 3, after
        // start 0 failed on its third character. The loop bound keeps start + matched inside this
        // string.
        std::int32_t matched = 0;
        while (matched < pattern.length_ && clear_at(start + matched) == pattern.clear_at(matched))
            ++matched;
        if (matched == pattern.length_)
            return true;
    }
    return false;
}

bool ObfuscatedString::ContainsNoCase(const ObfuscatedString& pattern) const
{
    // Folded one character at a time: no lower-cased copy of either string.
    if (pattern.length_ == 0 || pattern.length_ > length_)
        return false;
    for (std::int32_t start = 0; start + pattern.length_ <= length_; ++start) {
        std::int32_t matched = 0;
        // Only ASCII letters are folded; bytes of multibyte characters must match exactly.
        while (matched < pattern.length_ &&
               ascii_lower(clear_at(start + matched)) == ascii_lower(pattern.clear_at(matched)))
            ++matched;
        if (matched == pattern.length_)
            return true;
    }
    return false;
}

bool ObfuscatedString::ContainsNoCase(const char* pattern) const
{
    return ContainsNoCase(ObfuscatedString(pattern));
}

void ObfuscatedString::GetClearString(ClearString& out) const
{
    const auto length = static_cast<std::uint32_t>(length_);
    // The block passes to out, which frees it later by length + 1. An empty string still yields a
    // block holding just the terminator, so the text is not null.
    auto* text = reinterpret_cast<char*>(ClearBuffer::AllocateBlock(length + 1));
    for (std::int32_t i = 0; i < length_; ++i)
        text[i] = clear_at(i);
    text[length] = '\0';
    out.Attach(text, length);
}

void ObfuscatedString::SetToProtectedBuffer(ProtectedBuffer& target) const
{
    // Cleared first, so that an empty string leaves an empty buffer, which GetFromProtectedBuffer
    // reads back as an empty string.
    target.Set(0, nullptr);
    if (length_ == 0)
        return;
    const auto length = static_cast<std::uint32_t>(length_);
    ClearBuffer record;
    // The 5 extra bytes are the mask and the four length bytes; 3 characters make a record of 8
    // bytes.
    record.SetSize(length + 5);
    std::uint8_t* bytes = record.GetData();
    bytes[0] = mask_;
    store_le32(bytes + 1, length);
    std::memcpy(bytes + 5, characters_, length);
    if (static_cast<std::uint32_t>(length_) != length)
        VC_FATAL("ObfuscatedString::SetToProtectedBuffer");
    target.Set(record.GetSize(), record.GetData());
}

void ObfuscatedString::GetFromProtectedBuffer(const ProtectedBuffer& source)
{
    Empty();
    if (source.IsEmpty())
        return;
    ClearBuffer record;
    source.GetClearBuffer(record);
    if (record.GetSize() < 5)
        VC_FATAL("ObfuscatedString::GetFromProtectedBuffer");
    const std::uint8_t* bytes = record.GetData();
    const std::uint8_t stored_mask = bytes[0];
    const std::uint32_t length = load_le32(bytes + 1);
    // The sum is formed in 64 bits so that a huge stored length cannot wrap round and match the
    // record size. A mismatch is fatal here, unlike in the array unpacker, which returns false.
    if (std::uint64_t{length} + 5 != record.GetSize() ||
        length >= std::numeric_limits<std::int32_t>::max() / 2)
        VC_FATAL("ObfuscatedString::GetFromProtectedBuffer");
    Reserve(static_cast<std::int32_t>(length));
    // Each character passes from the stored mask to the one Empty has just drawn.
    for (std::uint32_t i = 0; i < length; ++i)
        AppendChar(static_cast<char>(bytes[5 + i] ^ stored_mask));
}

void ObfuscatedString::BufferizeObfuscatedStringArray(const std::vector<ObfuscatedString>& array,
                                                      ClearBuffer& out)
{
    if (array.empty() || array.size() > kMaxPackedLength)
        VC_FATAL("ObfuscatedString::BufferizeObfuscatedStringArray");
    // Each string costs its length plus 5 bytes: "ab" and an empty string pack to 4 + 7 + 5 = 16.
    // The 64-bit total lets the limit be tested before it is narrowed.
    std::uint64_t size = 4;
    for (const auto& text : array)
        size += static_cast<std::uint64_t>(text.length_) + 5;
    if (size > std::numeric_limits<std::uint32_t>::max())
        VC_FATAL("ObfuscatedString::BufferizeObfuscatedStringArray");
    out.SetSize(static_cast<std::uint32_t>(size));
    std::uint8_t* bytes = out.GetData();
    store_le32(bytes, static_cast<std::uint32_t>(array.size()));
    bytes += 4;
    for (const auto& text : array) {
        const auto length = static_cast<std::uint32_t>(text.length_);
        store_le32(bytes, length);
        // The mask follows the length here, while in the protected-buffer record it comes first.
        bytes[4] = text.mask_;
        if (length)
            std::memcpy(bytes + 5, text.characters_, length);
        bytes += 5 + length;
    }
}

bool ObfuscatedString::DebufferizeObfuscatedStringArray(const ClearBuffer& packed,
                                                        std::vector<ObfuscatedString>& out)
{
    out.clear();
    const std::uint32_t size = packed.GetSize();
    if (size < 4)
        return false;
    const std::uint8_t* bytes = packed.GetData();
    const std::uint32_t count = load_le32(bytes);
    // The packed bytes may come from another user's record: bounds the packer
    // never writes are refused, not fatal.
    if (count < 1 || count > kMaxPackedLength) {
        LogMessageFormat("ObfuscatedString::DebufferizeObfuscatedStringArray: invalid count %u", count);
        return false;
    }
    std::uint32_t position = 4;
    // position never passes size, so the subtraction cannot wrap. For the 16 bytes of "ab" and an
    // empty string it stands at 4, then 11, then 16, where the count of 2 is reached. Bytes after
    // the last counted string are ignored.
    while (size - position >= 4) {
        const std::uint32_t length = load_le32(bytes + position);
        // An empty string packs to length 0; it reads back as one.
        if (length > kMaxPackedLength) {
            LogMessageFormat("ObfuscatedString::DebufferizeObfuscatedStringArray: invalid length %u", length);
            return false;
        }
        position += 4;
        if (size - position < 1 + std::uint64_t{length})
            return false;
        ObfuscatedString& text = out.emplace_back();
        // Taking over the stored mask allows the characters to be copied below without decoding.
        text.mask_ = bytes[position];
        text.Reserve(static_cast<std::int32_t>(length));
        if (length)
            std::memcpy(text.characters_, bytes + position + 1, length);
        // Reserve leaves the length alone, so it is set by hand. The block is exactly full; the
        // next insertion enlarges it.
        text.length_ = static_cast<std::int32_t>(length);
        position += 1 + length;
        if (out.size() == count)
            return true;
    }
    return false;
}

void ObfuscatedString::bufferize(vellumcrest_serializer& serializer)
{
    if (serializer.is_writing()) {
        serializer.bufferize(mask_);
        auto length = static_cast<std::uint32_t>(length_);
        serializer.bufferize(length);
        for (std::int32_t i = 0; i < length_; ++i)
            serializer.bufferize(characters_[i]);
        return;
    }
    Empty();
    std::uint8_t stored_mask = 0;
    serializer.bufferize(stored_mask);
    std::uint32_t length = 0;
    serializer.bufferize(length);
    // The characters must be in the input before room is made for them.
    const std::uint8_t* bytes = serializer.buffer()->advance_position(length);
    // The margin of one growth step matters because appending the last character adds 256 to the
    // reserved capacity. An excessive length thus fails in the serializer and does not reach the
    // fatal check in InsertAt.
    if (length >= static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max() - kGrowthStep))
        vellumcrest_serializer::fail("vellumcrest_serializer::bufferize: failed sanity check");
    Reserve(static_cast<std::int32_t>(length));
    for (std::uint32_t i = 0; i < length; ++i)
        AppendChar(static_cast<char>(bytes[i] ^ stored_mask));
}
