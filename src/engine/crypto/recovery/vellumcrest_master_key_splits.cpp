/*
 * Keeps the password reset and account recovery entries of a user in lists sorted by name, reads
 * and writes them as part of a larger record, and answers which agent or coordinator has an entry.
 * Searches by name go through one sorted lookup, and new entries go in at the position it reports,
 * so later searches depend on earlier insertions having kept the order. Account recovery nests the
 * same scheme: an agent's split is found first, then the coordinator's disclosure inside it. No
 * key is used here; encrypted buffers are stored and handed out unopened.
 */
#include "engine/crypto/recovery/vellumcrest_master_key_splits.h"

#include "engine/foundation/containers/vellumcrest_clone_owned.h"
#include "engine/foundation/containers/vellumcrest_sorted_search.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"

#include <map>

namespace {

// Arrays of owned objects may hold null entries in the format; in these lists
// a null from outside would be dereferenced by every search.
template <class T> void refuse_null_entries(const std::vector<std::unique_ptr<T>>& array, const char* message)
{
    for (const auto& element : array)
        if (!element)
            vellumcrest_serializer::fail(message);
}

// Gives the index of the entry, or a negative value when the name is absent. The list must already
// be sorted by name and hold no null. Callers that only look up pass null for insertion_index;
// callers that insert receive the position that keeps the order.
template <class T>
int find_name(const std::vector<std::unique_ptr<T>>& array, const std::string& name, int* insertion_index)
{
    // The explicit return type hands the search a reference; without it the lambda would copy a
    // string for every name it looks at.
    return vellumcrest_find_sorted_name(
        array, name, insertion_index,
        [](const T& element) -> const std::string& { return element.get_name(); });
}

// The element of a name-sorted list with that name, or null.
template <class T> T* find_named(const std::vector<std::unique_ptr<T>>& array, const std::string& name)
{
    const int index = find_name(array, name, nullptr);
    return index < 0 ? nullptr : array[static_cast<std::size_t>(index)].get();
}

// The element with that name; a new, empty one is put in its place in the
// order when the list has none.
template <class T> T* find_or_insert_named(std::vector<std::unique_ptr<T>>& array, const std::string& name)
{
    int insertion = 0;
    const int index = find_name(array, name, &insertion);
    if (index >= 0)
        return array[static_cast<std::size_t>(index)].get();
    // The new entry still has an empty name while it already sits at the place for the requested
    // one. The caller must set that name at once, before the list is searched again.
    auto created = std::make_unique<T>();
    // The pointer is taken before the move, which leaves created null. It stays good when the
    // vector grows, because only the owning pointers move and not the object.
    T* entry = created.get();
    array.insert(array.begin() + insertion, std::move(created));
    return entry;
}

} // namespace

// --- vellumcrest_distributed_other_half ---------------------------------------

void vellumcrest_distributed_other_half::bufferize(vellumcrest_serializer& serializer)
{
    serializer.bufferize(coordinator_name);
    serializer.bufferize(key_index);
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(encrypted_coordinator_key));
}

// --- vellumcrest_master_key_split ---------------------------------------------

vellumcrest_master_key_split::vellumcrest_master_key_split(const vellumcrest_master_key_split& other)
    : vellumcrest_serialized_object(other), name(other.name), key_index(other.key_index),
      encrypted_share(other.encrypted_share), disclosures(vc::clone_owned(other.disclosures))
{}

// The copy constructor and this operator list the members separately, so a new member has to be
// added to both. The base part needs its own call here, since a hand-written assignment does not
// copy it.
vellumcrest_master_key_split&
vellumcrest_master_key_split::operator=(const vellumcrest_master_key_split& other)
{
    if (this == &other)
        return *this;
    vellumcrest_serialized_object::operator=(other);
    name = other.name;
    key_index = other.key_index;
    encrypted_share = other.encrypted_share;
    // Owning pointers cannot be copied, so the entries are cloned. The previous disclosures are
    // destroyed, and pointers obtained from find_disclosure on this object must not be used
    // afterwards.
    disclosures = vc::clone_owned(other.disclosures);
    return *this;
}

// One routine serves both directions, so the order of the calls is the stored layout: changing it
// would make existing data unreadable. Null entries are looked for only after reading, when the
// list comes from outside.
void vellumcrest_master_key_split::bufferize(vellumcrest_serializer& serializer)
{
    serializer.bufferize(name);
    serializer.bufferize(key_index);
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(encrypted_share));
    serializer.bufferize(disclosures);
    if (!serializer.is_writing())
        refuse_null_entries(disclosures, "vellumcrest_master_key_split::bufferize: missing disclosure");
}

// The split keeps ownership of the result, which lasts until that disclosure is removed or the
// list is replaced.
const vellumcrest_master_key_split*
vellumcrest_master_key_split::find_disclosure(const std::string& coordinator_name) const
{
    return find_named(disclosures, coordinator_name);
}

// --- vellumcrest_password_reset_data ------------------------------------------

vellumcrest_password_reset_data::vellumcrest_password_reset_data(const vellumcrest_password_reset_data& other)
{
    *this = other;
}

// The copy constructor also goes through here, so a field left out would be lost in copies as well
// as in assignments.
vellumcrest_password_reset_data&
vellumcrest_password_reset_data::operator=(const vellumcrest_password_reset_data& other)
{
    if (this == &other)
        return *this;
    enrolled = other.enrolled;
    answers_check_salt = other.answers_check_salt;
    answers_check_round_count = other.answers_check_round_count;
    answers_check_digest = other.answers_check_digest;
    answers_package = other.answers_package;
    questions_package = other.questions_package;
    answers_key_salt = other.answers_key_salt;
    answers_key_round_count = other.answers_key_round_count;
    wrapped_user_half = other.wrapped_user_half;
    wrapped_coordinator_key = other.wrapped_coordinator_key;
    wrapped_other_half = other.wrapped_other_half;
    coordinator_questions_package = other.coordinator_questions_package;
    reset_copy = other.reset_copy;
    distributed_other_halves = vc::clone_owned(other.distributed_other_halves);
    return *this;
}

// Reading and writing share this sequence, so a field moved or added in the middle shifts all that
// follow it in the record.
void vellumcrest_password_reset_data::bufferize_fields(vellumcrest_serializer& serializer)
{
    serializer.bufferize(enrolled);
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(answers_check_salt));
    serializer.bufferize(answers_check_round_count);
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(answers_check_digest));
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(answers_package));
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(questions_package));
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(answers_key_salt));
    serializer.bufferize(answers_key_round_count);
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(wrapped_user_half));
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(wrapped_coordinator_key));
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(wrapped_other_half));
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(coordinator_questions_package));
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(reset_copy));
    serializer.bufferize(distributed_other_halves);
    if (!serializer.is_writing())
        refuse_null_entries(distributed_other_halves,
                            "vellumcrest_master_keys::bufferize: missing distributed other half");
}

// Brings the fields back to the state of a newly constructed object, with -1 marking the round
// counts as not set. Pointers to earlier entries become invalid.
void vellumcrest_password_reset_data::clear()
{
    enrolled = false;
    answers_check_salt.Empty();
    answers_check_round_count = -1;
    answers_check_digest.Empty();
    answers_package.Empty();
    questions_package.Empty();
    answers_key_salt.Empty();
    answers_key_round_count = -1;
    wrapped_user_half.Empty();
    wrapped_coordinator_key.Empty();
    wrapped_other_half.Empty();
    coordinator_questions_package.Empty();
    reset_copy.Empty();
    distributed_other_halves.clear();
}

void vellumcrest_password_reset_data::set_distributed_other_half(const std::string& coordinator_name,
                                                                 std::int32_t key_index,
                                                                 const ClearBuffer& encrypted_coordinator_key)
{
    vellumcrest_distributed_other_half* entry =
        find_or_insert_named(distributed_other_halves, coordinator_name);
    // Needed for a fresh entry, which comes back without a name; for an existing one it rewrites
    // the same name.
    entry->coordinator_name = coordinator_name;
    entry->key_index = key_index;
    entry->encrypted_coordinator_key = encrypted_coordinator_key;
}

void vellumcrest_password_reset_data::remove_distributed_other_half(const std::string& coordinator_name)
{
    // The erase below depends on the fatal error not returning, since a negative index would point
    // before the start of the list. Erasing one entry leaves the others in order.
    const int index = find_name(distributed_other_halves, coordinator_name, nullptr);
    if (index < 0)
        VC_FATAL("vellumcrest_master_keys::undistribute_other_half_for_password_reset");
    distributed_other_halves.erase(distributed_other_halves.begin() + index);
}

const vellumcrest_distributed_other_half*
vellumcrest_password_reset_data::find_distributed_other_half(const std::string& coordinator_name) const
{
    return find_named(distributed_other_halves, coordinator_name);
}

// key_index is written only when the result is true; otherwise the caller's variable keeps its
// value.
bool vellumcrest_password_reset_data::is_coordinator(const std::string& coordinator_name,
                                                     std::int32_t& key_index) const
{
    const vellumcrest_distributed_other_half* entry = find_distributed_other_half(coordinator_name);
    if (entry == nullptr)
        return false;
    key_index = entry->key_index;
    return true;
}

// --- vellumcrest_account_recovery_data ----------------------------------------

vellumcrest_account_recovery_data::vellumcrest_account_recovery_data(
    const vellumcrest_account_recovery_data& other)
{
    *this = other;
}

vellumcrest_account_recovery_data&
vellumcrest_account_recovery_data::operator=(const vellumcrest_account_recovery_data& other)
{
    if (this == &other)
        return *this;
    enrolled = other.enrolled;
    threshold = other.threshold;
    agent_count = other.agent_count;
    recovery_copy = other.recovery_copy;
    splits = vc::clone_owned(other.splits);
    return *this;
}

// The splits carry their disclosures with them through the split's own bufferize, so this list is
// the outer level of the nesting.
void vellumcrest_account_recovery_data::bufferize_fields(vellumcrest_serializer& serializer)
{
    serializer.bufferize(enrolled);
    serializer.bufferize(threshold);
    serializer.bufferize(agent_count);
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(recovery_copy));
    serializer.bufferize(splits);
    if (!serializer.is_writing())
        refuse_null_entries(splits, "vellumcrest_master_keys::bufferize: missing split");
}

// As after construction, -1 marks the threshold and agent count as not set. Destroying the splits
// destroys the disclosures they own.
void vellumcrest_account_recovery_data::clear()
{
    enrolled = false;
    threshold = -1;
    agent_count = -1;
    recovery_copy.Empty();
    splits.clear();
}

// Although the method is const, the split it returns can be changed, and set_disclosure and
// remove_disclosures_by_agent rely on that. Callers must leave the name alone, because the list is
// ordered by it.
vellumcrest_master_key_split*
vellumcrest_account_recovery_data::find_split(const std::string& agent_name) const
{
    return find_named(splits, agent_name);
}

// The split must not be null, as its name is read at once. Ownership passes in either case: when
// the agent already has a split, the one passed in is destroyed and the existing one stays.
// agent_count is not adjusted, so the caller has to keep it in step.
bool vellumcrest_account_recovery_data::insert_split(std::unique_ptr<vellumcrest_master_key_split> split)
{
    int insertion = 0;
    // With splits for ann and carl, a search for bert finds nothing and sets insertion to 1, which
    // puts bert between them.
    if (find_name(splits, split->name, &insertion) >= 0)
        return false;
    splits.insert(splits.begin() + insertion, std::move(split));
    return true;
}

// Replaces whatever names held. The order is that of the splits, the same order in which
// collect_shares goes through the agents.
void vellumcrest_account_recovery_data::get_agents(std::vector<std::string>& names) const
{
    names.clear();
    for (const auto& split : splits)
        names.push_back(split->name);
}

bool vellumcrest_account_recovery_data::is_agent(const std::string& agent_name, std::int32_t& key_index) const
{
    const vellumcrest_master_key_split* split = find_split(agent_name);
    if (split == nullptr)
        return false;
    key_index = split->key_index;
    return true;
}

// Works on two levels: the agent's split must exist already, while the coordinator's disclosure
// inside it is created on first use and overwritten afterwards.
void vellumcrest_account_recovery_data::set_disclosure(const std::string& agent_name,
                                                       const std::string& coordinator_name,
                                                       std::int32_t coordinator_key_index,
                                                       const ClearBuffer& encrypted_share)
{
    vellumcrest_master_key_split* split = find_split(agent_name);
    if (split == nullptr)
        VC_FATAL("vellumcrest_master_keys::disclose_account_recovery_split");
    vellumcrest_master_key_split* disclosure = find_or_insert_named(split->disclosures, coordinator_name);
    disclosure->name = coordinator_name;
    disclosure->key_index = coordinator_key_index;
    disclosure->encrypted_share = encrypted_share;
    // An existing entry may have been read with disclosures of its own; clearing them keeps the
    // nesting at one level.
    disclosure->disclosures.clear();
}

// Only disclosures are looked at, so a coordinator who is also an agent is not found through its
// own split.
bool vellumcrest_account_recovery_data::has_disclosure(const std::string& coordinator_name) const
{
    for (const auto& split : splits)
        if (split->find_disclosure(coordinator_name) != nullptr)
            return true;
    return false;
}

bool vellumcrest_account_recovery_data::get_disclosure(const std::string& coordinator_name,
                                                       const std::string& agent_name,
                                                       std::int32_t& key_index) const
{
    const vellumcrest_master_key_split* split = find_split(agent_name);
    if (split == nullptr)
        return false;
    // An agent acting as coordinator can use its own split, which is already encrypted for its
    // key, so no disclosure is needed. This comes after the split lookup, so a coordinator without
    // a split still gets false.
    if (agent_name == coordinator_name) {
        key_index = split->key_index;
        return true;
    }
    const vellumcrest_master_key_split* disclosure = split->find_disclosure(coordinator_name);
    if (disclosure == nullptr)
        return false;
    key_index = disclosure->key_index;
    return true;
}

// Drops what the agent disclosed to others; the agent's own encrypted share stays.
void vellumcrest_account_recovery_data::remove_disclosures_by_agent(const std::string& agent_name)
{
    vellumcrest_master_key_split* split = find_split(agent_name);
    if (split == nullptr)
        VC_FATAL("vellumcrest_master_keys::remove_disclosed_account_recovery_splits_by_agent");
    split->disclosures.clear();
}

// Visits all agents, and a split without a disclosure for the coordinator is left as it is. The
// name passed in must not be a reference to the name inside a disclosure, because the erase would
// destroy it while later splits are still searched with it.
void vellumcrest_account_recovery_data::remove_disclosures_by_coordinator(const std::string& coordinator_name)
{
    for (const auto& split : splits) {
        const int index = find_name(split->disclosures, coordinator_name, nullptr);
        if (index >= 0)
            split->disclosures.erase(split->disclosures.begin() + index);
    }
}

// Counts per coordinator how many agents have disclosed to it and stops at the first to reach the
// threshold. With threshold 2, if ann disclosed to dora and emil, and bert to emil, the counts go
// dora 1, emil 1, emil 2, and the result is true.
bool vellumcrest_account_recovery_data::count_disclosures() const
{
    // Without this, the unset threshold of -1 would be met by the first disclosure, as 1 >= -1.
    if (threshold < 1)
        return false;
    std::map<std::string, std::int32_t> counts;
    for (const auto& split : splits) {
        // A list read from outside may name one coordinator twice; it still
        // counts once per agent.
        std::string previous;
        // Until one disclosure has been counted, previous holds no real name, so the first is
        // counted without a comparison.
        bool first = true;
        for (const auto& disclosure : split->disclosures) {
            // Comparing with the previous name is enough because sorting puts equal names side by
            // side. If ann's list holds dora twice, dora gains 1 from ann and not 2.
            if (!first && disclosure->name == previous)
                continue;
            first = false;
            previous = disclosure->name;
            if (++counts[disclosure->name] >= threshold)
                return true;
        }
    }
    return false;
}

void vellumcrest_account_recovery_data::collect_shares(const std::string& coordinator_name,
                                                       std::vector<ClearBuffer>& shares) const
{
    std::vector<std::string> agents;
    collect_shares(coordinator_name, shares, agents);
}

// The two results run in parallel: shares[i] comes from agents[i]. For coordinator bert, with
// splits for ann, bert and carl where only ann has disclosed to bert, shares holds ann's
// disclosure and then bert's own share, and agents holds ann and bert.
void vellumcrest_account_recovery_data::collect_shares(const std::string& coordinator_name,
                                                       std::vector<ClearBuffer>& shares,
                                                       std::vector<std::string>& agents) const
{
    shares.clear();
    agents.clear();
    for (const auto& split : splits) {
        if (split->name == coordinator_name) {
            shares.push_back(split->encrypted_share);
            agents.push_back(split->name);
            // Keeps it to one share per agent: a disclosure stored under the agent's own name is
            // passed over in favour of its split.
            continue;
        }
        if (const vellumcrest_master_key_split* disclosure = split->find_disclosure(coordinator_name)) {
            shares.push_back(disclosure->encrypted_share);
            // The agent's name is recorded, not the disclosure's, which is the coordinator's.
            agents.push_back(split->name);
        }
    }
}
