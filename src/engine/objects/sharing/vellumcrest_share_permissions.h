#pragma once
// The permission word of one share-list entry, read by every permission check
// of the system. It is a signed 32-bit value: the low twelve bits are the
// rights, bits 29 and 30 exist only in the combined view of several lists that
// the share-list editor shows, and the sign bit marks an entry that stays in
// the list but is no longer a share. Groups of rights that belong together
// (edit properties, create versions) are always tested as one mask.
#include <cstdint>

namespace vc::share_permission {

inline constexpr std::int32_t kRead = 0x1; // only members with this bit receive the object key
inline constexpr std::int32_t kLock = 0x2;
inline constexpr std::int32_t kOverrideLock = 0x4;
inline constexpr std::int32_t kModifyMetadata = 0x8; // change the metadata and move the object
inline constexpr std::int32_t kEditProperties = 0x10 | 0x20;
inline constexpr std::int32_t kCreateVersion = 0x40 | 0x80 | 0x100;
inline constexpr std::int32_t kRollbackVersion = 0x200;
// Delete for everybody; a member without it who deletes only leaves the list.
inline constexpr std::int32_t kDelete = 0x400;
inline constexpr std::int32_t kModifyShareList = 0x800;

// Every right.
inline constexpr std::int32_t kMask = 0xFFF;

// The three levels the user interface offers.
inline constexpr std::int32_t kReader = kRead;
inline constexpr std::int32_t kAuthor = kRead | kLock | kEditProperties | kCreateVersion; // 499
inline constexpr std::int32_t kManager = kMask;                                           // 4095

// Combined view only: the permissions differ between the combined lists (the
// low bits then hold the lowest of them).
inline constexpr std::int32_t kCombinedDiffers = 0x20000000;
// Combined view only: the name is not on every combined list.
inline constexpr std::int32_t kCombinedMissing = 0x40000000;
inline constexpr std::int32_t kCombinedMarkers = kCombinedDiffers | kCombinedMissing;
// The entry is no longer a share; such a word is negative.
inline constexpr std::int32_t kRemoved = INT32_MIN;
// The bits below the combined-view markers.
inline constexpr std::int32_t kLowBits = 0x1FFFFFFF;

static_assert(kAuthor == 499 && kManager == 4095);

// An entry whose word is not negative is a share.
constexpr bool is_share(std::int32_t word)
{
    return word >= 0;
}

// A share holding every bit of the mask.
constexpr bool grants(std::int32_t word, std::int32_t mask)
{
    return is_share(word) && (word & mask) == mask;
}

// The word without the removed bit, as digests and change readers see it.
constexpr std::int32_t without_removed(std::int32_t word)
{
    return word & ~kRemoved;
}

} // namespace vc::share_permission
