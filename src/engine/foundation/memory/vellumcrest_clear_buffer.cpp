#include "engine/foundation/memory/vellumcrest_clear_buffer.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "platform/vc_secure_memory.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <openssl/crypto.h>

namespace {
constexpr std::uint32_t kAppendSlack = 256;
} // namespace

std::uint8_t* ClearBuffer::AllocateBlock(std::uint32_t n)
{
    return static_cast<std::uint8_t*>(vc::platform::secure_allocate(n));
}

void ClearBuffer::ReleaseBlock(std::uint8_t* block, std::uint32_t n)
{
    vc::platform::secure_release(block, n);
}

ClearBuffer::ClearBuffer(const ClearBuffer& other) : vellumcrest_serialized_object(other)
{
    Set(other.size_, other.data_);
}

ClearBuffer::ClearBuffer(const char* text)
{
    const std::size_t length = text ? std::strlen(text) : 0;
    if (length > std::numeric_limits<std::uint32_t>::max())
        VC_FATAL("ClearBuffer::ClearBuffer");
    Set(static_cast<std::uint32_t>(length), text);
}

ClearBuffer::ClearBuffer(std::uint32_t n, const void* bytes)
{
    Set(n, bytes);
}

ClearBuffer& ClearBuffer::operator=(const ClearBuffer& other)
{
    if (this != &other) {
        Empty();
        Set(other.size_, other.data_);
    }
    return *this;
}

ClearBuffer::~ClearBuffer()
{
    ReleaseBlock(data_, capacity_);
}

void ClearBuffer::replace_block(std::uint8_t* block, std::uint32_t size, std::uint32_t capacity)
{
    // The whole old block is zeroed, not only its used bytes: a block grown by
    // SetSize or Preallocate may hold secrets beyond the recorded size.
    ReleaseBlock(data_, capacity_);
    data_ = block;
    size_ = size;
    capacity_ = capacity;
}

void ClearBuffer::Empty()
{
    replace_block(nullptr, 0, 0);
}

void ClearBuffer::Set(std::uint32_t n, const void* bytes)
{
    if (n == 0) {
        Empty();
        return;
    }
    std::uint8_t* block = AllocateBlock(n);
    std::memcpy(block, bytes, n);
    replace_block(block, n, n);
}

void ClearBuffer::Attach(std::uint32_t n, std::uint8_t* block)
{
    if (block == data_) {
        size_ = capacity_ = n;
        return;
    }
    replace_block(block, block ? n : 0, block ? n : 0);
}

void ClearBuffer::SetSize(std::uint32_t n)
{
    if (n == 0) {
        Empty();
        return;
    }
    std::uint8_t* block = AllocateBlock(n);
    if (size_)
        std::memcpy(block, data_, std::min(size_, n));
    replace_block(block, n, n);
}

void ClearBuffer::Preallocate(std::uint32_t n)
{
    if (n < size_)
        VC_FATAL("ClearBuffer::Preallocate");
    if (capacity_ >= n)
        return;
    std::uint8_t* block = AllocateBlock(n);
    if (size_)
        std::memcpy(block, data_, size_);
    replace_block(block, size_, n);
}

void ClearBuffer::Append(const void* bytes, std::uint32_t n)
{
    if (capacity_ < size_)
        VC_FATAL("ClearBuffer::Append");
    if (n == 0)
        return;
    if (capacity_ - size_ < n) {
        const std::uint64_t wanted = std::uint64_t{capacity_} + n + kAppendSlack;
        if (std::uint64_t{size_} + n > std::numeric_limits<std::uint32_t>::max())
            VC_FATAL("ClearBuffer::Append");
        Preallocate(static_cast<std::uint32_t>(
            std::min<std::uint64_t>(wanted, std::numeric_limits<std::uint32_t>::max())));
    }
    std::memcpy(data_ + size_, bytes, n);
    size_ += n;
}

bool ClearBuffer::IsZero() const
{
    return std::all_of(data_, data_ + size_, [](std::uint8_t byte) { return byte == 0; });
}

bool ClearBuffer::operator!=(const ClearBuffer& other) const
{
    // Buffers hold keys, MACs and digests: the time taken must not tell where
    // two of them first differ (their sizes are not secret).
    return size_ != other.size_ || (size_ != 0 && CRYPTO_memcmp(data_, other.data_, size_) != 0);
}

std::uint8_t& ClearBuffer::operator[](std::uint32_t index)
{
    if (index >= size_)
        VC_FATAL("ClearBuffer::operator`[]'");
    return data_[index];
}

std::uint8_t ClearBuffer::operator[](std::uint32_t index) const
{
    if (index >= size_)
        VC_FATAL("ClearBuffer::operator`[]'");
    return data_[index];
}

void ClearBuffer::bufferize(vellumcrest_serializer& serializer)
{
    if (serializer.is_writing()) {
        serializer.write_varint32(size_);
        serializer.bufferize_fixed(data_, size_);
        return;
    }
    Empty();
    const std::uint32_t size = serializer.read_varint32();
    // The stored size must be carried by the input before it is allocated.
    serializer.buffer()->require_remaining(size);
    SetSize(size);
    serializer.bufferize_fixed(data_, size_);
}

ClearString::~ClearString()
{
    Release();
}

void ClearString::Attach(char* text, std::uint32_t length)
{
    Release();
    text_ = text;
    length_ = text ? length : 0;
}

void ClearString::Release()
{
    if (text_)
        ClearBuffer::ReleaseBlock(reinterpret_cast<std::uint8_t*>(text_), length_ + 1);
    text_ = nullptr;
    length_ = 0;
}
