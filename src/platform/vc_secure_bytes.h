#pragma once
// An owned heap block for secrets. It allocates with secure_allocate and lets
// go of every block only through secure_release, so the whole block is zeroed
// (and seen by the release observer of the tests) whenever it is freed,
// replaced or resized. The block is exactly size() bytes: callers that grow
// step by step choose their own growth and keep their own fill count.
// Move-only, so that no secret is copied without the caller saying so.
#include <cstddef>
#include <cstdint>
#include <utility>

namespace vc::platform {

class SecureBytes
{
public:
    SecureBytes() noexcept = default;
    // A block of `size` bytes, not initialised: every user writes before it
    // reads, and a fresh block holds nothing of ours. Size 0 holds no block.
    explicit SecureBytes(std::size_t size);
    // A copy of `size` bytes.
    SecureBytes(const void* bytes, std::size_t size);
    SecureBytes(SecureBytes&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0))
    {}
    SecureBytes& operator=(SecureBytes&& other) noexcept
    {
        if (this != &other) {
            clear();
            data_ = std::exchange(other.data_, nullptr);
            size_ = std::exchange(other.size_, 0);
        }
        return *this;
    }
    SecureBytes(const SecureBytes&) = delete;
    SecureBytes& operator=(const SecureBytes&) = delete;
    ~SecureBytes() { clear(); }

    // Takes over a block from secure_allocate that holds `size` bytes (a null
    // block gives an empty object).
    static SecureBytes adopt(void* block, std::size_t size) noexcept;
    // Hands the block to the caller, who releases it with secure_release and
    // the size it had; this object is empty afterwards.
    std::uint8_t* release() noexcept
    {
        size_ = 0;
        return std::exchange(data_, nullptr);
    }

    std::uint8_t* data() noexcept { return data_; }
    const std::uint8_t* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }

    // Zeroes and frees the block.
    void clear() noexcept;
    // Makes the block `size` bytes long, keeping the first min(keep, size,
    // old size) bytes; the rest is not initialised. A new block is taken
    // unless the size stays; the old one is zeroed and freed.
    void resize(std::size_t size, std::size_t keep);

private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace vc::platform
