#pragma once
// The public-key verifications that have already succeeded, so that a
// signature is verified once and not again in every session.
//
// An entry is the SHA-256 of the curve index, the signer's public key, the
// signature and the hash of the signed message (each behind its 4-byte
// little-endian length): a record whose signed bytes, signature or signer's
// key changed makes another entry and is verified in full. Only successes
// are entered, so the memo can answer "verified before", never "invalid".
//
// The memo itself is memory; its owner keeps the entries where only the
// user's keys open them (the local database) and gives them back in the next
// session. vellumcrest_crypto_manager::verify consults and fills the memo of
// the scope alive on the calling thread; entries may be looked up and added
// from several threads at once.
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <unordered_set>

class vellumcrest_signature_memo
{
public:
    static constexpr std::uint32_t kEntrySize = 32;
    // Beyond this many entries verifications are still made but no longer
    // remembered, so the kept entries stay within one database record.
    static constexpr std::size_t kMaxEntries = 1'000'000;
    using entry = std::array<std::uint8_t, kEntrySize>;

    vellumcrest_signature_memo() = default;
    vellumcrest_signature_memo(const vellumcrest_signature_memo&) = delete;
    vellumcrest_signature_memo& operator=(const vellumcrest_signature_memo&) = delete;

    bool contains(const entry& verified) const;
    void insert(const entry& verified);
    std::size_t size() const;
    // Whether entries were added since the memo was filled or last kept.
    bool has_unkept_entries() const;

    // The entries one after the other (any order), and back: entries that
    // are not a whole number of entries are refused (false, memo unchanged).
    void get_entries(ClearBuffer& out) const;
    bool set_entries(const ClearBuffer& entries);
    void mark_kept();
    void clear();

    // While alive, verifications on this thread consult and fill the memo.
    // Scopes nest; the innermost one counts.
    class scope
    {
    public:
        explicit scope(vellumcrest_signature_memo& memo);
        ~scope();
        scope(const scope&) = delete;
        scope& operator=(const scope&) = delete;

        // The memo of the calling thread's innermost scope, or null.
        static vellumcrest_signature_memo* current();

    private:
        vellumcrest_signature_memo* previous_;
    };

private:
    struct entry_hash
    {
        std::size_t operator()(const entry& e) const
        {
            std::size_t h = 0;
            std::memcpy(&h, e.data(), sizeof h);
            return h;
        }
    };

    mutable std::mutex mutex_;
    std::unordered_set<entry, entry_hash> entries_;
    bool unkept_ = false;
};
