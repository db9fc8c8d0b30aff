/*
 * Keeps secret bytes in a secure block whose length is the capacity, with the used length counted
 * apart in size_. Replacing, resizing or attaching makes the two equal; spare room comes from
 * Preallocate, which Append calls when the block is too short. The serialized form is the size as
 * a varint and then the used bytes, so spare room does not travel. ClearString owns a block from
 * the same allocator and hands it back through ReleaseBlock.
 */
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
    Set(other.size_, other.GetData());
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
    // Without this test Empty would drop the contents and zero other.size_ before they are copied.
    if (this != &other) {
        Empty();
        Set(other.size_, other.GetData());
    }
    return *this;
}

ClearBuffer::~ClearBuffer() = default;

void ClearBuffer::Empty()
{
    block_.clear();
    size_ = 0;
}

void ClearBuffer::Set(std::uint32_t n, const void* bytes)
{
    if (n == 0) {
        Empty();
        return;
    }
    // The new block is built before the assignment replaces the old one.
    block_ = vc::platform::SecureBytes(bytes, n);
    size_ = n;
}

void ClearBuffer::Attach(std::uint32_t n, std::uint8_t* block)
{
    // Attaching the block already held only changes its recorded length.
    if (block == block_.data())
        block_.release();
    // Had the block not been released above, this assignment would free the very block being
    // adopted.
    block_ = vc::platform::SecureBytes::adopt(block, n);
    size_ = static_cast<std::uint32_t>(block_.size());
}

void ClearBuffer::SetSize(std::uint32_t n)
{
    if (n == 0) {
        Empty();
        return;
    }
    // The second argument is the number of used bytes to carry over, so it must still be the old
    // size here.
    block_.resize(n, size_);
    size_ = n;
}

void ClearBuffer::Preallocate(std::uint32_t n)
{
    if (n < size_)
        VC_FATAL("ClearBuffer::Preallocate");
    if (GetCapacity() >= n)
        return;
    block_.resize(n, size_);
}

void ClearBuffer::Append(const void* bytes, std::uint32_t n)
{
    const std::uint32_t capacity = GetCapacity();
    if (capacity < size_)
        VC_FATAL("ClearBuffer::Append");
    if (n == 0)
        return;
    // Subtracting avoids overflow, and the check above keeps the difference from going negative.
    // With capacity and size 10, appending 4 bytes asks for 10 + 4 + 256 = 270.
    if (capacity - size_ < n) {
        const std::uint64_t wanted = std::uint64_t{capacity} + n + kAppendSlack;
        if (std::uint64_t{size_} + n > std::numeric_limits<std::uint32_t>::max())
            VC_FATAL("ClearBuffer::Append");
        // Near the 32-bit limit the slack is cut rather than refused: only the bytes really
        // needed, size plus n, have to fit.
        Preallocate(static_cast<std::uint32_t>(
            std::min<std::uint64_t>(wanted, std::numeric_limits<std::uint32_t>::max())));
    }
    std::memcpy(GetData() + size_, bytes, n);
    size_ += n;
}

bool ClearBuffer::IsZero() const
{
    const std::uint8_t* bytes = GetData();
    return std::all_of(bytes, bytes + size_, [](std::uint8_t byte) { return byte == 0; });
}

bool ClearBuffer::operator!=(const ClearBuffer& other) const
{
    // Buffers hold keys, MACs and digests: the time taken must not tell where
    // two of them first differ (their sizes are not secret).
    return size_ != other.size_ || (size_ != 0 && CRYPTO_memcmp(GetData(), other.GetData(), size_) != 0);
}

std::uint8_t& ClearBuffer::operator[](std::uint32_t index)
{
    if (index >= size_)
        VC_FATAL("ClearBuffer::operator`[]'");
    return GetData()[index];
}

std::uint8_t ClearBuffer::operator[](std::uint32_t index) const
{
    if (index >= size_)
        VC_FATAL("ClearBuffer::operator`[]'");
    return GetData()[index];
}

void ClearBuffer::bufferize(vellumcrest_serializer& serializer)
{
    if (serializer.is_writing()) {
        serializer.write_varint32(size_);
        serializer.bufferize_fixed(GetData(), size_);
        return;
    }
    Empty();
    const std::uint32_t size = serializer.read_varint32();
    // The stored size must be carried by the input before it is allocated.
    serializer.buffer()->require_remaining(size);
    SetSize(size);
    serializer.bufferize_fixed(GetData(), size_);
}

ClearString::~ClearString()
{
    Release();
}

void ClearString::Attach(char* text, std::uint32_t length)
{
    Release();
    text_ = text;
    // A null text always has length 0.
    length_ = text ? length : 0;
}

void ClearString::Release()
{
    // The block is one byte longer than the text: "abc" has length 3 and gives back 4 bytes,
    // terminator included.
    if (text_)
        ClearBuffer::ReleaseBlock(reinterpret_cast<std::uint8_t*>(text_), length_ + 1);
    text_ = nullptr;
    length_ = 0;
}
