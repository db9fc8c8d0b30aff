/*
 * Builds an identifier from numbers and lays it out as bytes: the constructor fixes the
 * authority's byte order, so platform_form copies it unchanged.
 */
#include "engine/foundation/security/vellumcrest_security_identifier.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"

namespace nvsec {

sid::sid(std::uint64_t authority, std::initializer_list<std::uint32_t> sub_authorities)
    : revision_(current_revision), sub_authority_count_(static_cast<std::uint32_t>(sub_authorities.size()))
{
    // Must come before the copy loop below, which has no bound of its own.
    VC_CHECK(sub_authorities.size() <= max_sub_authorities && authority >> 48 == 0, "nvsec::sid::sid");
    // Authority 5 is shifted by 40, 32 and so on down to 0, giving the bytes 0 0 0 0 0 5.
    for (std::size_t i = 0; i < authority_.size(); ++i)
        authority_[i] = static_cast<std::uint8_t>(authority >> (8 * (authority_.size() - 1 - i)));
    std::size_t next = 0;
    for (const std::uint32_t value : sub_authorities)
        sub_authorities_[next++] = value;
}

std::vector<std::uint8_t> sid::platform_form() const
{
    std::vector<std::uint8_t> bytes;
    if (empty())
        return bytes;
    // Sub-authorities 32 and 544 make 8 + 4 * 2 = 16 bytes.
    bytes.reserve(8 + 4 * sub_authority_count_);
    bytes.push_back(revision_);
    bytes.push_back(static_cast<std::uint8_t>(sub_authority_count_));
    bytes.insert(bytes.end(), authority_.begin(), authority_.end());
    for (std::uint32_t i = 0; i < sub_authority_count_; ++i)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<std::uint8_t>(sub_authorities_[i] >> shift));
    return bytes;
}

} // namespace nvsec
