/*
 * Supplies the non-template parts of the containers: the prime search that sizes a regrown bucket
 * table, and a front for the sorted search that treats the array as raw bytes.
 */
#include "engine/foundation/containers/vellumcrest_rehash_map.h"
#include "engine/foundation/containers/vellumcrest_sorted_search.h"

std::uint32_t vellumcrest_next_prime(std::uint32_t n)
{
    // Trial division up to the candidate's own square root, so that every
    // result is prime (n = 0 gives 2, not 1).
    for (std::uint64_t candidate = std::uint64_t{n} + 1;; ++candidate) {
        if (candidate < 2)
            continue;
        bool prime = true;
        // Both operands are 64-bit, so the square cannot wrap for candidates near 2^32. With n =
        // 8, 9 fails at divisor 3, 10 at 2, and 11 is returned.
        for (std::uint64_t divisor = 2; divisor * divisor <= candidate; ++divisor)
            if (candidate % divisor == 0) {
                prime = false;
                break;
            }
        if (prime)
            return static_cast<std::uint32_t>(candidate);
    }
}

int SortedArraySearch(int count, const void* key, std::size_t element_size, const void* array,
                      SortedArrayCompare compare, int* insertion_index)
{
    const auto* bytes = static_cast<const unsigned char*>(array);
    // The element goes to compare first and the key second; swapping them would flip the sign that
    // steers the search.
    return vellumcrest_sorted_search(
        count, [&](int i) { return compare(bytes + static_cast<std::size_t>(i) * element_size, key); },
        insertion_index);
}
