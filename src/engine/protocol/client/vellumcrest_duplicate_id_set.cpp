/*
 * Stores byte strings in a bucket array whose size is fixed at construction. Insertion and lookup
 * share one search, which hashes the key to its bucket and compares whole keys there, so keys with
 * equal hashes stay distinct. Because the array never grows, more keys only make the buckets
 * longer.
 */
#include "engine/protocol/client/vellumcrest_duplicate_id_set.h"

#include <algorithm>

namespace {

bool is_prime(std::size_t value)
{
    if (value < 2)
        return false;
    for (std::size_t divisor = 2; divisor * divisor <= value; ++divisor)
        if (value % divisor == 0)
            return false;
    return true;
}

// Strictly above the value: 17 gives 19, not 17. Zero gives 2, so there is always a bucket and the
// modulo never divides by zero.
std::size_t next_prime_above(std::size_t value)
{
    std::size_t candidate = value + 1;
    while (!is_prime(candidate))
        ++candidate;
    return candidate;
}

bool same_key(const std::vector<std::uint8_t>& key, const std::uint8_t* bytes, std::size_t length)
{
    return key.size() == length && std::equal(key.begin(), key.end(), bytes);
}

} // namespace

vellumcrest_duplicate_id_set::vellumcrest_duplicate_id_set(std::size_t requested_size)
    : buckets_(next_prime_above(requested_size))
{}

// For the bytes 97, 98 the hash is 97 * 33 + 98 = 3299, which lands in bucket 12 of 19. Overflow
// wraps, as the hash is unsigned.
std::size_t vellumcrest_duplicate_id_set::bucket_of(const std::uint8_t* bytes, std::size_t length) const
{
    std::uint32_t hash = 0;
    for (std::size_t i = 0; i < length; ++i)
        hash = hash * 33u + bytes[i];
    return hash % buckets_.size();
}

// A template so that insert gets a writable entry and lookup a const one from the same code.
template <class Set>
auto vellumcrest_duplicate_id_set::find(Set& set, const std::uint8_t* bytes, std::size_t length)
    -> decltype(&set.buckets_[0].further[0])
{
    auto& slot = set.buckets_[set.bucket_of(bytes, length)];
    if (slot.first && same_key(slot.first->key, bytes, length))
        return &*slot.first;
    for (auto& further : slot.further)
        if (same_key(further.key, bytes, length))
            return &further;
    return nullptr;
}

void vellumcrest_duplicate_id_set::insert(const std::uint8_t* bytes, std::size_t length, std::uint8_t value)
{
    if (entry* present = find(*this, bytes, length)) {
        present->value = value;
        return;
    }
    bucket& slot = buckets_[bucket_of(bytes, length)];
    entry added{key_bytes(bytes, bytes + length), value};
    // The inline place is filled first; only colliding keys go to the list.
    if (!slot.first)
        slot.first = std::move(added);
    else
        slot.further.push_back(std::move(added));
}

std::optional<std::uint8_t> vellumcrest_duplicate_id_set::lookup(const std::uint8_t* bytes,
                                                                 std::size_t length) const
{
    if (const entry* present = find(*this, bytes, length))
        return present->value;
    return std::nullopt;
}

void vellumcrest_duplicate_id_set::clear()
{
    for (bucket& slot : buckets_) {
        slot.first.reset();
        slot.further.clear();
    }
}

std::size_t vellumcrest_duplicate_id_set::size() const
{
    std::size_t count = 0;
    for (const bucket& slot : buckets_)
        count += (slot.first ? 1 : 0) + slot.further.size();
    return count;
}
