/*
 * Keeps a mutex-guarded set of fixed-size entries, and for each thread a pointer to the memo its
 * innermost scope named. An owner loads saved bytes with set_entries, lets verifications run
 * inside a scope, then saves what get_entries returns and calls mark_kept. The unkept flag follows
 * additions only, so it tells the owner whether saving is worthwhile.
 */
#include "engine/crypto/manager/vellumcrest_signature_memo.h"

namespace {

thread_local vellumcrest_signature_memo* t_current = nullptr;

} // namespace

bool vellumcrest_signature_memo::contains(const entry& verified) const
{
    std::lock_guard held(mutex_);
    return entries_.contains(verified);
}

void vellumcrest_signature_memo::insert(const entry& verified)
{
    std::lock_guard held(mutex_);
    // At the limit the entry is dropped silently. A duplicate leaves the flag alone, since nothing
    // new needs saving.
    if (entries_.size() < kMaxEntries && entries_.insert(verified).second)
        unkept_ = true;
}

std::size_t vellumcrest_signature_memo::size() const
{
    std::lock_guard held(mutex_);
    return entries_.size();
}

bool vellumcrest_signature_memo::has_unkept_entries() const
{
    std::lock_guard held(mutex_);
    return unkept_;
}

void vellumcrest_signature_memo::get_entries(ClearBuffer& out) const
{
    std::lock_guard held(mutex_);
    out.Empty();
    out.Preallocate(static_cast<std::uint32_t>(entries_.size() * kEntrySize));
    for (const entry& e : entries_)
        out.Append(e.data(), kEntrySize);
}

bool vellumcrest_signature_memo::set_entries(const ClearBuffer& entries)
{
    // Tested before the set is cleared: 70 bytes leave a remainder of 6 and are refused with the
    // old entries intact.
    if (entries.GetSize() % kEntrySize != 0)
        return false;
    std::lock_guard held(mutex_);
    entries_.clear();
    entries_.reserve(entries.GetSize() / kEntrySize);
    for (std::uint32_t offset = 0; offset < entries.GetSize(); offset += kEntrySize) {
        entry e;
        std::memcpy(e.data(), entries.GetData() + offset, kEntrySize);
        entries_.insert(e);
    }
    unkept_ = false;
    return true;
}

void vellumcrest_signature_memo::mark_kept()
{
    std::lock_guard held(mutex_);
    unkept_ = false;
}

void vellumcrest_signature_memo::clear()
{
    std::lock_guard held(mutex_);
    entries_.clear();
    unkept_ = false;
}

vellumcrest_signature_memo::scope::scope(vellumcrest_signature_memo& memo) : previous_(t_current)
{
    t_current = &memo;
}

vellumcrest_signature_memo::scope::~scope()
{
    // Restores the enclosing scope's memo, so scopes must end in reverse order on the thread that
    // opened them.
    t_current = previous_;
}

vellumcrest_signature_memo* vellumcrest_signature_memo::scope::current()
{
    return t_current;
}
