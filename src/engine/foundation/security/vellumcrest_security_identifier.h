#pragma once
// A security identifier (SID) as a value: revision, 48-bit identifier
// authority and up to 15 sub-authorities. The platform's binary form is made
// on demand. Linux reads none of these; they keep the security-descriptor
// model whole for the code that carries it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace nvsec {

class sid
{
public:
    static constexpr std::size_t max_sub_authorities = 15;
    static constexpr std::uint8_t current_revision = 1;

    // The empty identifier: revision 0, no authority, no sub-authorities.
    sid() = default;
    // S-1-authority-sub-authorities... More than 15 sub-authorities, or an
    // authority beyond 48 bits, is fatal.
    sid(std::uint64_t authority, std::initializer_list<std::uint32_t> sub_authorities);
    virtual ~sid() = default;
    sid(const sid&) = default;
    sid& operator=(const sid&) = default;

    bool empty() const { return revision_ == 0; }

    // The platform's binary layout: revision (1 byte), sub-authority count
    // (1 byte), identifier authority (6 bytes, big-endian), then each
    // sub-authority as 32 bits little-endian. Empty for the empty identifier.
    std::vector<std::uint8_t> platform_form() const;

private:
    std::uint8_t revision_ = 0;
    std::array<std::uint8_t, 6> authority_{}; // big-endian
    std::uint32_t sub_authority_count_ = 0;
    std::array<std::uint32_t, max_sub_authorities> sub_authorities_{};
};

} // namespace nvsec
