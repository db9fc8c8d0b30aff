#pragma once
// A secret kept encrypted while it sits in memory, handed out only as a
// ClearBuffer. Uses the process's memory protection (blocks rounded up to 16
// bytes); where that is unavailable, a per-instance mask byte.
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"

#include <cstdint>

class ProtectedBuffer
{
public:
    ProtectedBuffer();
    explicit ProtectedBuffer(const ClearBuffer& clear);
    ProtectedBuffer(const ProtectedBuffer&) = delete;
    ProtectedBuffer& operator=(const ProtectedBuffer&) = delete;
    virtual ~ProtectedBuffer();

    // Stores a secret of n bytes, replacing the old one; n == 0 leaves it empty.
    void Set(std::uint32_t n, const void* bytes);
    // The secret in clear (empty when nothing is stored). The block is opened
    // only for the copy and protected again before the call returns.
    void GetClearBuffer(ClearBuffer& out) const;
    // Gives the target a copy of the protected bytes; both can open it.
    void CopyTo(ProtectedBuffer& target) const;

    bool IsEmpty() const { return block_ == nullptr; }
    std::uint32_t GetLength() const { return length_; }
    std::uint32_t GetPadding() const { return padding_; }

private:
    void Release();

    std::uint8_t* block_ = nullptr;
    std::uint32_t length_ = 0;
    std::uint32_t padding_ = 0;
    std::uint8_t mask_ = 0;
    bool use_memory_protection_ = false; // chosen at construction
};
