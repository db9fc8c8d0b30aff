#include "platform/zelt/zelt_block_table.h"

namespace vc::platform::zelt {

namespace {

constexpr std::size_t kFirstCapacity = 64;

} // namespace

std::size_t BlockTable::home(const std::uint8_t* block) const
{
    // Blocks are aligned and close together: their addresses are mixed
    // (the 64-bit finalizer of MurmurHash3) so that neighbours spread out.
    auto mixed = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(block));
    mixed ^= mixed >> 33;
    mixed *= 0xff51afd7ed558ccdull;
    mixed ^= mixed >> 33;
    return static_cast<std::size_t>(mixed) & (slots_.size() - 1);
}

std::size_t BlockTable::probe(const std::uint8_t* block) const
{
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = home(block);
    while (slots_[at].block != nullptr && slots_[at].block != block)
        at = (at + 1) & mask;
    return at;
}

void BlockTable::insert(const std::uint8_t* block, std::size_t size)
{
    if (block == nullptr)
        return;
    // At most half full, so that a probe ends soon.
    if ((count_ + 1) * 2 > slots_.size())
        grow();
    Slot& slot = slots_[probe(block)];
    if (slot.block == nullptr)
        ++count_;
    slot = Slot{block, size};
}

std::size_t BlockTable::find(const std::uint8_t* block) const
{
    if (block == nullptr || slots_.empty())
        return 0;
    return slots_[probe(block)].size;
}

void BlockTable::erase(const std::uint8_t* block)
{
    if (block == nullptr || slots_.empty())
        return;
    const std::size_t mask = slots_.size() - 1;
    std::size_t hole = probe(block);
    if (slots_[hole].block == nullptr)
        return;
    --count_;
    // Each entry after the hole, up to the next empty slot, moves into the
    // hole when its probe passes through the hole; so no entry ends up
    // behind an empty slot its probe would stop at.
    for (std::size_t at = (hole + 1) & mask; slots_[at].block != nullptr; at = (at + 1) & mask) {
        // The entry's probe went from its home to here; the hole lies on that
        // way when it is no nearer to here than the home is.
        const std::size_t travelled = (at - home(slots_[at].block)) & mask;
        if (travelled >= ((at - hole) & mask)) {
            slots_[hole] = slots_[at];
            hole = at;
        }
    }
    slots_[hole] = Slot{};
}

void BlockTable::grow()
{
    std::vector<Slot> old(slots_.empty() ? kFirstCapacity : slots_.size() * 2);
    old.swap(slots_);
    count_ = 0;
    for (const Slot& slot : old)
        if (slot.block != nullptr)
            insert(slot.block, slot.size);
}

} // namespace vc::platform::zelt
