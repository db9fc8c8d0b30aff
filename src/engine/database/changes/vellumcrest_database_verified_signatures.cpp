// Signature checks of many stored objects at once, on several threads, and
// the verifications every check remembers, kept across sessions. A public-key
// verification costs milliseconds on the office's curves; the first search
// of a large office would otherwise verify every signature of every document
// one after the other, and again in every session.
#include "engine/database/changes/vellumcrest_cached_verifications.h"
#include "engine/database/core/vellumcrest_database.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/users/vellumcrest_user.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>

namespace {

// The audit authors of a batch, read while the database's lock is held, so
// that checks on other threads need neither the lock nor the database.
class prefetched_users final : public vellumcrest_user_source
{
public:
    void add(const std::string& name, const vellumcrest_user_source& from)
    {
        if (!users_.contains(name))
            users_.emplace(name, from.fetch_user(name));
    }

    std::unique_ptr<vellumcrest_user> fetch_user(const std::string& name) const override
    {
        const auto found = users_.find(name);
        return found == users_.end() || !found->second ? nullptr : found->second->clone_public();
    }

private:
    std::map<std::string, std::unique_ptr<vellumcrest_user>> users_;
};

struct ahead_check
{
    vellumcrest_record_pointer<vellumcrest_object> stored;
    std::unique_ptr<vellumcrest_object> copy;
    bool passed = false;
    bool gained = false;
};

} // namespace

void vellumcrest_database::check_object_signatures_ahead(vellumcrest_crypto_manager& crypto,
                                                         std::int32_t key_lifetime,
                                                         const std::vector<std::uint64_t>& object_ids,
                                                         unsigned threads)
{
    CriticalSectionLock held(&critical_section_);
    load_verified_signatures(crypto);
    std::vector<ahead_check> checks;
    prefetched_users authors;
    for (const std::uint64_t id : object_ids) {
        if (checked_objects_.contains(id))
            continue;
        auto stored = fetch_object(id);
        if (!stored)
            continue;
        for (const auto& audit : stored->audits())
            authors.add(audit->get_username(), users());
        auto copy = stored->clone();
        checks.push_back({std::move(stored), std::move(copy)});
    }
    if (checks.empty())
        return;
    vellumcrest_user& current_user = fetch_current_local_user();
    const bool caching = current_user.has_valid_key(key_lifetime);
    const std::size_t workers = std::clamp<std::size_t>(threads, 1, checks.size());
    // Each thread verifies for a copy of the current user of its own: the
    // caching checks open the user's keys into the user object.
    std::vector<std::unique_ptr<vellumcrest_user>> verifiers(workers);
    const auto verifier_for = [&](std::size_t worker) -> vellumcrest_user& {
        if (!verifiers[worker])
            verifiers[worker] = current_user.clone();
        return *verifiers[worker];
    };

    std::atomic<std::size_t> next{0};
    const auto check_one = [&](std::size_t worker, ahead_check& check) {
        check.passed = caching ? static_cast<bool>(vc::database::check_caching_copy(
                                     *check.copy, crypto, authors, verifier_for(worker), check.gained))
                               : static_cast<bool>(check.copy->check_signatures(crypto, authors, nullptr));
    };
    const auto work = [&](std::size_t worker) {
        const vellumcrest_signature_memo::scope remembered(signature_memo_);
        for (std::size_t i = next++; i < checks.size(); i = next++)
            check_one(worker, checks[i]);
    };
    // Once every signature has been verified in an earlier session, the kept
    // verifications answer a whole batch in far less time than starting the
    // threads and copying the user for each would take: the calling thread
    // goes on alone until a check needs a verification of its own.
    {
        const vellumcrest_signature_memo::scope remembered(signature_memo_);
        while (next < checks.size()) {
            const std::size_t remembered_before = signature_memo_.size();
            check_one(0, checks[next++]);
            if (workers > 1 && signature_memo_.size() != remembered_before)
                break;
        }
    }
    if (next < checks.size()) {
        // Copied before the threads start: a copy is made from the one user.
        if (caching)
            for (std::size_t worker = 1; worker < workers; ++worker)
                verifier_for(worker);
        std::vector<std::thread> pool;
        for (std::size_t worker = 1; worker < workers; ++worker)
            pool.emplace_back(work, worker);
        work(0);
        for (std::thread& thread : pool)
            thread.join();
    }

    // What did not pass is refused, with its reason, by the check of its use.
    for (ahead_check& check : checks)
        if (check.passed)
            adopt_checked_object(*check.stored, check.gained ? std::move(check.copy) : nullptr);
}

void vellumcrest_database::load_verified_signatures(vellumcrest_crypto_manager& crypto)
{
    static constexpr const char* kFunction = "vellumcrest_database::load_verified_signatures";
    CriticalSectionLock held(&critical_section_);
    const std::string user = fetch_current_local_user().get_username();
    if (signature_memo_user_ == user)
        return;
    signature_memo_.clear();
    signature_memo_user_ = user;
    bool found = false;
    std::unique_ptr<vellumcrest_serialized_object> kept;
    ClearBuffer check_value;
    symmetric_key stream_key;
    ClearBuffer stream_iv;
    std::uint64_t stream_size = 0;
    if (vc::Status read = read_local_persistent_state_object(
            crypto, kVerifiedSignaturesStateId, &vellumcrest_engine_serializer::object_builder,
            ClearBuffer::kClassTag, found, kept, check_value, stream_key, stream_iv, stream_size);
        !read) {
        LogMessage(std::string(kFunction) + ": kept verifications left out: " + read.reason());
        return;
    }
    if (found && !signature_memo_.set_entries(static_cast<const ClearBuffer&>(*kept)))
        LogMessage(std::string(kFunction) + ": kept verifications left out: not whole entries");
}

void vellumcrest_database::keep_verified_signatures(vellumcrest_crypto_manager& crypto)
{
    CriticalSectionLock held(&critical_section_);
    if (!current_local_user_ || current_local_user_->get_username() != signature_memo_user_ ||
        !signature_memo_.has_unkept_entries())
        return;
    ClearBuffer entries;
    signature_memo_.get_entries(entries);
    store_persistent_state_record(crypto, kVerifiedSignaturesStateId, &entries);
    signature_memo_.mark_kept();
}

std::size_t vellumcrest_database::verified_signature_count()
{
    CriticalSectionLock held(&critical_section_);
    return signature_memo_.size();
}

vellumcrest_signature_memo::scope
vellumcrest_database::remember_own_signatures(vellumcrest_crypto_manager& crypto)
{
    CriticalSectionLock held(&critical_section_);
    // Loaded first: loading replaces what the memo holds.
    load_verified_signatures(crypto);
    return vellumcrest_signature_memo::scope(signature_memo_);
}
