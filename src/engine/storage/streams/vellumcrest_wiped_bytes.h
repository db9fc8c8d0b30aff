#pragma once
// An owned byte block that is overwritten with zeros whenever it is freed or
// resized. Stream buffers hold decrypted document content and metadata, so no
// block leaves memory without being wiped first.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

class WipedBytes
{
public:
    WipedBytes() = default;
    explicit WipedBytes(std::size_t size) { allocate(size); }
    WipedBytes(const std::uint8_t* data, std::size_t size)
    {
        allocate(size);
        if (size > 0)
            std::memcpy(data_.get(), data, size);
    }
    ~WipedBytes() { clear(); }

    WipedBytes(const WipedBytes&) = delete;
    WipedBytes& operator=(const WipedBytes&) = delete;
    WipedBytes(WipedBytes&& other) noexcept
        : data_(std::move(other.data_)), size_(std::exchange(other.size_, 0))
    {}
    WipedBytes& operator=(WipedBytes&& other) noexcept
    {
        if (this != &other) {
            clear();
            data_ = std::move(other.data_);
            size_ = std::exchange(other.size_, 0);
        }
        return *this;
    }

    std::uint8_t* data() { return data_.get(); }
    const std::uint8_t* data() const { return data_.get(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // Wipes and frees the block.
    void clear()
    {
        if (data_)
            wipe(data_.get(), size_);
        data_.reset();
        size_ = 0;
    }

    // Makes the block `size` bytes long, keeping the first `keep` bytes; the
    // old block is wiped before it is freed.
    void resize(std::size_t size, std::size_t keep)
    {
        WipedBytes grown(size);
        if (keep > size)
            keep = size;
        if (keep > size_)
            keep = size_;
        if (keep > 0)
            std::memcpy(grown.data(), data_.get(), keep);
        *this = std::move(grown);
    }

    // Overwrites memory with zeros in a way the optimiser cannot drop.
    static void wipe(void* memory, std::size_t size)
    {
        if (size == 0)
            return;
        std::memset(memory, 0, size);
        asm volatile("" : : "r"(memory) : "memory");
    }

private:
    void allocate(std::size_t size)
    {
        // Not zero-filled: every user writes before it reads, and a fresh
        // block holds nothing of ours.
        if (size > 0)
            data_.reset(new std::uint8_t[size]);
        size_ = size;
    }

    std::unique_ptr<std::uint8_t[]> data_;
    std::size_t size_ = 0;
};
