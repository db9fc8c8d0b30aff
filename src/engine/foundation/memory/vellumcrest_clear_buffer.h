#pragma once
// A growable byte buffer for secrets: whenever it lets go of its bytes it
// overwrites them with zeros first. Serializable (class tag 89), so keys and key
// material travel as ClearBuffer fields. The bytes live in a secure block whose
// length is the capacity; a block that goes is zeroed whole, not only its used
// bytes, as bytes beyond the size may still hold secrets.
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"
#include "platform/vc_secure_bytes.h"

#include <cstdint>

class ClearBuffer : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = 89;

    ClearBuffer() = default;
    ClearBuffer(const ClearBuffer& other);
    explicit ClearBuffer(const char* text); // the characters without the terminator
    ClearBuffer(std::uint32_t n, const void* bytes);
    ClearBuffer& operator=(const ClearBuffer& other);
    ~ClearBuffer() override;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return 2; }
    std::uint32_t get_class_version() const override { return 2; }
    void bufferize(vellumcrest_serializer& serializer) override;

    // Zeroes and frees the block; size and capacity 0.
    void Empty();
    // Replaces the contents with a copy of n bytes; size = capacity = n.
    void Set(std::uint32_t n, const void* bytes);
    // Takes over a block from AllocateBlock holding n bytes.
    void Attach(std::uint32_t n, std::uint8_t* block);
    // Resizes to exactly n bytes, keeping the first min(size, n); bytes beyond
    // the old size are not initialised.
    void SetSize(std::uint32_t n);
    // Makes room for n bytes without changing the size; n below the size is fatal.
    void Preallocate(std::uint32_t n);
    // Appends n bytes, growing by the request plus 256 bytes when full.
    void Append(const void* bytes, std::uint32_t n);

    // True when empty or every byte is zero.
    bool IsZero() const;
    bool operator!=(const ClearBuffer& other) const;
    bool operator==(const ClearBuffer& other) const { return !(*this != other); }
    // The byte at an index; an index at or beyond the size is fatal.
    std::uint8_t& operator[](std::uint32_t index);
    std::uint8_t operator[](std::uint32_t index) const;

    std::uint32_t GetSize() const { return size_; }
    std::uint32_t GetCapacity() const { return static_cast<std::uint32_t>(block_.size()); }
    const std::uint8_t* GetData() const { return block_.data(); }
    std::uint8_t* GetData() { return block_.data(); }

    // The allocator whose blocks Attach accepts.
    static std::uint8_t* AllocateBlock(std::uint32_t n);
    static void ReleaseBlock(std::uint8_t* block, std::uint32_t n);

private:
    vc::platform::SecureBytes block_;
    std::uint32_t size_ = 0;
};

// A zero-terminated text that is zeroed when released.
class ClearString
{
public:
    ClearString() = default;
    ClearString(const ClearString&) = delete;
    ClearString& operator=(const ClearString&) = delete;
    virtual ~ClearString();

    // The text, or null when none is held.
    const char* GetText() const { return text_; }
    std::uint32_t GetLength() const { return length_; }
    // Releases the old text (zeroed) and takes over a block of length + 1 bytes
    // from ClearBuffer::AllocateBlock whose last byte is the terminator.
    void Attach(char* text, std::uint32_t length);
    // Zeroes and frees the text.
    void Release();

private:
    char* text_ = nullptr;
    std::uint32_t length_ = 0;
};
