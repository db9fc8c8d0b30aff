#pragma once
// The live secret blocks by address, with their sizes: an open-addressing
// table (linear probing, removal by shifting the entries that follow back),
// so that listing a block and taking it out allocate nothing. Every key,
// subkey and unwrapped payload of the library is listed while it lives, a
// dozen of them for each document a search opens; a node-based map made and
// freed a node for each. The table grows by doubling and never shrinks.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vc::platform::zelt {

class BlockTable
{
public:
    // Lists a block (a block listed already takes the new size).
    void insert(const std::uint8_t* block, std::size_t size);
    // Takes a block out; a block not listed is ignored.
    void erase(const std::uint8_t* block);
    std::size_t size() const { return count_; }
    // The size listed for a block, 0 when it is not listed.
    std::size_t find(const std::uint8_t* block) const;

    template <class Visit> void for_each(Visit visit) const
    {
        for (const Slot& slot : slots_)
            if (slot.block != nullptr)
                visit(slot.block, slot.size);
    }

private:
    struct Slot
    {
        const std::uint8_t* block = nullptr;
        std::size_t size = 0;
    };

    std::size_t home(const std::uint8_t* block) const;
    // The slot holding block, or the empty slot where it would go.
    std::size_t probe(const std::uint8_t* block) const;
    void grow();

    std::vector<Slot> slots_; // a power of two long, or empty
    std::size_t count_ = 0;
};

} // namespace vc::platform::zelt
