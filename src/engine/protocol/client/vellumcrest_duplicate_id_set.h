#pragma once
// A small fixed-size hash set of byte strings, each key with a one-byte
// value: the object requests use it to find a unique id repeated within one
// batch. The bucket count is the next prime above the requested size and
// never changes; a bucket holds its first key inline and further keys in a
// list that grows by one per insertion.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class vellumcrest_duplicate_id_set
{
public:
    using key_bytes = std::vector<std::uint8_t>;

    explicit vellumcrest_duplicate_id_set(std::size_t requested_size = 17);

    // A key already present only takes the new value.
    void insert(const std::uint8_t* bytes, std::size_t length, std::uint8_t value);
    // The key's value, or nothing when the key is absent.
    std::optional<std::uint8_t> lookup(const std::uint8_t* bytes, std::size_t length) const;
    // Every key gone; the bucket count stays.
    void clear();

    std::size_t bucket_count() const { return buckets_.size(); }
    std::size_t size() const;
    // h = h * 33 + byte over the key, unsigned 32-bit, modulo the buckets.
    std::size_t bucket_of(const std::uint8_t* bytes, std::size_t length) const;

private:
    struct entry
    {
        key_bytes key;
        std::uint8_t value = 0;
    };
    struct bucket
    {
        std::optional<entry> first;
        std::vector<entry> further;
    };
    template <class Set>
    static auto find(Set& set, const std::uint8_t* bytes, std::size_t length)
        -> decltype(&set.buckets_[0].further[0]);

    std::vector<bucket> buckets_;
};
