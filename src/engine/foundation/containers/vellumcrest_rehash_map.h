#pragma once
// CRehashMap<K, ARG_K, V, ARG_V>: a chained hash map that regrows its bucket
// table when an insertion through SetAt leaves more than four elements per
// bucket on average. The map does not own pointer values: their owners do.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// Hash values of keys. 32-bit keys hash to the key shifted right by 4.
template <class K> std::uint32_t vellumcrest_hash_key(const K& key)
{
    if constexpr (std::is_integral_v<K> || std::is_enum_v<K>) {
        const auto value = static_cast<std::uint64_t>(key);
        if constexpr (sizeof(K) <= 4)
            return static_cast<std::uint32_t>(value >> 4);
        else
            return static_cast<std::uint32_t>((value >> 4) ^ (value >> 32));
    } else if constexpr (std::is_convertible_v<const K&, std::string_view>) {
        std::uint32_t hash = 0;
        for (const unsigned char c : std::string_view(key))
            hash = (hash << 5) + hash + c;
        return hash;
    } else {
        return static_cast<std::uint32_t>(std::hash<K>{}(key));
    }
}

// The next prime above n.
std::uint32_t vellumcrest_next_prime(std::uint32_t n);

template <class K, class ARG_K = const K&, class V = K, class ARG_V = const V&> class CRehashMap
{
public:
    static constexpr std::uint32_t kDefaultHashTableSize = 17;

    explicit CRehashMap(std::uint32_t hash_table_size = kDefaultHashTableSize, int /*block_size*/ = 10)
        : bucket_count_(hash_table_size ? hash_table_size : kDefaultHashTableSize)
    {}
    CRehashMap(const CRehashMap&) = delete;
    CRehashMap& operator=(const CRehashMap&) = delete;
    virtual ~CRehashMap() { RemoveAll(); }

    int GetCount() const { return static_cast<int>(count_); }
    int GetSize() const { return GetCount(); }
    bool IsEmpty() const { return count_ == 0; }
    std::uint32_t GetHashTableSize() const { return bucket_count_; }

    // Sets the bucket count; only while the map is empty.
    void InitHashTable(std::uint32_t hash_table_size)
    {
        if (count_ != 0 || hash_table_size == 0)
            VC_FATAL("CRehashMap::InitHashTable");
        buckets_.clear();
        bucket_count_ = hash_table_size;
    }

    bool Lookup(ARG_K key, V& value) const
    {
        if (const V* found = PLookup(key)) {
            value = *found;
            return true;
        }
        return false;
    }
    const V* PLookup(ARG_K key) const
    {
        const node* found = find(key, vellumcrest_hash_key<K>(key));
        return found ? &found->value : nullptr;
    }
    V* PLookup(ARG_K key)
    {
        node* found = find(key, vellumcrest_hash_key<K>(key));
        return found ? &found->value : nullptr;
    }

    // The value under key, created empty (at the head of its chain) when
    // missing. Does not regrow the table.
    V& operator[](ARG_K key)
    {
        const std::uint32_t hash = vellumcrest_hash_key<K>(key);
        if (node* found = find(key, hash))
            return found->value;
        if (buckets_.empty())
            buckets_.resize(bucket_count_);
        auto& head = buckets_[hash % bucket_count_];
        head = std::make_unique<node>(K(key), hash, std::move(head));
        ++count_;
        return head->value;
    }

    // Sets the value under key, then regrows when the chains got too long.
    void SetAt(ARG_K key, ARG_V value)
    {
        (*this)[key] = value;
        if (count_ > std::uint64_t{4} * bucket_count_)
            Rehash();
    }

    bool RemoveKey(ARG_K key)
    {
        if (buckets_.empty())
            return false;
        const std::uint32_t hash = vellumcrest_hash_key<K>(key);
        for (auto* link = &buckets_[hash % bucket_count_]; *link; link = &(*link)->next) {
            if ((*link)->hash == hash && (*link)->key == key) {
                *link = std::move((*link)->next);
                --count_;
                return true;
            }
        }
        return false;
    }

    // Removes every element and frees the bucket table (the size is kept).
    void RemoveAll()
    {
        // Chains are unlinked iteratively: a long chain must not recurse.
        for (auto& head : buckets_)
            while (head)
                head = std::move(head->next);
        buckets_.clear();
        count_ = 0;
    }

    // Calls visit(key, value) for every element.
    template <class Visit> void ForEach(Visit&& visit) const
    {
        for (const auto& head : buckets_)
            for (const node* n = head.get(); n; n = n->next.get())
                visit(n->key, n->value);
    }
    template <class Visit> void ForEach(Visit&& visit)
    {
        for (auto& head : buckets_)
            for (node* n = head.get(); n; n = n->next.get())
                visit(n->key, n->value);
    }

    // Regrows the bucket table to the next prime above twice the count and
    // inserts every element again in the order it was found.
    void Rehash()
    {
        std::vector<K> keys;
        std::vector<V> values;
        keys.reserve(count_);
        values.reserve(count_);
        ForEach([&](const K& key, V& value) {
            keys.push_back(key);
            values.push_back(std::move(value));
        });
        const std::uint64_t doubled = std::uint64_t{count_} * 2;
        const std::uint32_t new_size =
            NextPrime(doubled > 0xFFFFFFF0u ? 0xFFFFFFF0u : static_cast<std::uint32_t>(doubled));
        RemoveAll();
        bucket_count_ = new_size;
        buckets_.resize(bucket_count_);
        for (std::size_t i = 0; i < keys.size(); ++i)
            SetAt(keys[i], std::move(values[i]));
    }

    static std::uint32_t NextPrime(std::uint32_t n) { return vellumcrest_next_prime(n); }

private:
    struct node
    {
        node(K k, std::uint32_t h, std::unique_ptr<node> n) : key(std::move(k)), hash(h), next(std::move(n))
        {}
        K key;
        V value{};
        std::uint32_t hash;
        std::unique_ptr<node> next;
    };

    node* find(ARG_K key, std::uint32_t hash) const
    {
        if (buckets_.empty())
            return nullptr;
        for (node* n = buckets_[hash % bucket_count_].get(); n; n = n->next.get())
            if (n->hash == hash && n->key == key)
                return n;
        return nullptr;
    }

    std::vector<std::unique_ptr<node>> buckets_;
    std::uint32_t bucket_count_;
    std::uint64_t count_ = 0;
};
