#pragma once
// The growable byte block a serializer appends to or reads from. It may hold
// secrets, so every block it lets go of is zeroed first.
#include <cstdint>

class vellumcrest_serialization_buffer
{
public:
    vellumcrest_serialization_buffer() = default;
    ~vellumcrest_serialization_buffer();
    vellumcrest_serialization_buffer(const vellumcrest_serialization_buffer&) = delete;
    vellumcrest_serialization_buffer& operator=(const vellumcrest_serialization_buffer&) = delete;

    // Copies n bytes after the used ones; returns the offset where they start.
    std::uint32_t append(const void* bytes, std::uint32_t n);
    // Copies n bytes into an empty buffer that holds exactly them: a buffer
    // read from, not written field by field, needs no room to grow.
    void assign(const void* bytes, std::uint32_t n);

    // Returns a pointer to the next n bytes and moves the read position past
    // them; n == 0 returns null and changes nothing. Too few bytes left is
    // malformed input: logged, then vellumcrest_serialization_exception.
    const std::uint8_t* advance_position(std::uint32_t n);

    // Throws like advance_position when fewer than n bytes are left to read,
    // without moving. Readers call it before allocating for a stored length.
    void require_remaining(std::uint32_t n) const;

    const std::uint8_t* data() const { return data_; }
    std::uint8_t* mutable_data() { return data_; }
    std::uint32_t used_length() const { return used_; }
    std::uint32_t capacity() const { return capacity_; }
    std::uint32_t read_position() const { return read_position_; }
    std::uint32_t remaining() const { return read_position_ < used_ ? used_ - read_position_ : 0; }

private:
    [[noreturn]] static void underflow();
    void grow(std::uint32_t needed);

    std::uint8_t* data_ = nullptr;
    std::uint32_t used_ = 0;
    std::uint32_t capacity_ = 0;
    std::uint32_t read_position_ = 0;
};
