#pragma once
// A text for pass phrases and answers whose characters are never held in
// clear: each is stored XOR-ed with a per-instance mask byte (1 to 254).
// Serializable (class tag 19). Index errors are fatal program errors.
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"

#include <cstdint>
#include <vector>

class ProtectedBuffer;

class ObfuscatedString : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = 19;
    static constexpr std::int32_t kGrowthStep = 256;

    ObfuscatedString();
    explicit ObfuscatedString(const char* text);
    ObfuscatedString(const ObfuscatedString& other);
    ObfuscatedString& operator=(const ObfuscatedString& other);
    ~ObfuscatedString() override;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return 2; }
    std::uint32_t get_class_version() const override { return 2; }
    void bufferize(vellumcrest_serializer& serializer) override;

    // Zeroes and frees the characters and draws a new mask.
    void Empty();
    // Grows (or trims) the block to exactly n when n is above the length.
    void Reserve(std::int32_t n);
    void Set(const char* text);
    void Set(const ObfuscatedString& other);

    std::int32_t GetLength() const { return length_; }
    bool IsEmpty() const { return length_ == 0; }
    std::uint8_t GetMask() const { return mask_; }
    // The stored (masked) characters (null while nothing was ever stored).
    const std::uint8_t* GetMaskedCharacters() const { return characters_; }

    char GetAt(std::int32_t index) const;
    void SetAt(std::int32_t index, char character);
    void InsertAt(std::int32_t index, char character);
    void AppendChar(char character);
    void Append(const ObfuscatedString& other);
    // Removes and returns the character at index.
    char RemoveAt(std::int32_t index);
    // This string becomes count characters of source from start; a range that
    // leaves the source is fatal.
    void GetSubstring(std::int32_t count, const ObfuscatedString& source, std::int32_t start);

    // ASCII upper-case letters become lower case.
    void MakeLower();
    void MakeReverse();
    // MakeLower, then drops every character that is not a letter or digit.
    void Normalize();

    // 1, 0 or -1 comparing the characters as signed 8-bit values; a proper
    // prefix is the smaller.
    int Compare(const ObfuscatedString& other) const;
    int Compare(const char* text) const;
    bool Contains(const ObfuscatedString& pattern) const;
    bool ContainsNoCase(const ObfuscatedString& pattern) const;
    bool ContainsNoCase(const char* pattern) const;

    // The text in clear, zero-terminated, in a block that is zeroed on release.
    void GetClearString(ClearString& out) const;

    // The string travels through a ProtectedBuffer as [mask][length u32 LE][masked characters].
    void SetToProtectedBuffer(ProtectedBuffer& target) const;
    void GetFromProtectedBuffer(const ProtectedBuffer& source);

    // Packs strings as [count u32 LE] then per string [length u32 LE][mask][masked characters];
    // an empty array, or more than 0x7FFFFF strings, is fatal.
    static void BufferizeObfuscatedStringArray(const std::vector<ObfuscatedString>& array, ClearBuffer& out);
    // Unpacks them; false when the bytes end before count strings were read
    // (the strings read so far stay in the array). The bytes may come from
    // outside: a count of 0 or above 0x7FFFFF, or a string longer than
    // 0x7FFFFF, is refused (false, logged).
    [[nodiscard]] static bool DebufferizeObfuscatedStringArray(const ClearBuffer& packed,
                                                               std::vector<ObfuscatedString>& out);

private:
    char clear_at(std::int32_t index) const { return static_cast<char>(characters_[index] ^ mask_); }
    void release_block();

    std::uint8_t* characters_ = nullptr;
    std::uint8_t mask_ = 0;
    std::int32_t length_ = 0;
    std::int32_t capacity_ = 0;
};
