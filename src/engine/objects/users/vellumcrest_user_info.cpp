/*
 * Keeps an owning vector of user records beside a hash map from user name to position in that
 * vector. A user taken in passes through index_name, which writes its map entry and raises the
 * newest timestamp; lookups and single-name trust queries then go through the map. Since the map
 * stores positions, they must match the vector after each change, so extraction, which closes
 * gaps, rebuilds the whole map. Users leave through extract_users_by_state and come back through
 * merge_users, both working from the last entry to the first.
 */
#include "engine/objects/users/vellumcrest_user_info.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/objects/users/vellumcrest_user_name_rules.h"

#include <utility>

std::unique_ptr<vellumcrest_user_info> vellumcrest_user_info::create_from_users(const users_type& users)
{
    auto snapshot = std::make_unique<vellumcrest_user_info>();
    for (const auto& user : users)
        if (user)
            snapshot->add(user->clone());
    return snapshot;
}

void vellumcrest_user_info::remove_all()
{
    users_.clear();
    name_index_.RemoveAll();
}

void vellumcrest_user_info::forget_all()
{
    // Gives up ownership before the vector is cleared, since clear() alone would delete records
    // that the other snapshot still owns.
    for (auto& user : users_)
        static_cast<void>(user.release());
    users_.clear();
    name_index_.RemoveAll();
    newest_user_timestamp_ = 0;
}

void vellumcrest_user_info::index_name(std::int32_t index)
{
    const vellumcrest_user& user = *users_[static_cast<std::size_t>(index)];
    name_index_.SetAt(user.get_username(), index);
    if (user.get_timestamp() > newest_user_timestamp_)
        newest_user_timestamp_ = user.get_timestamp();
}

void vellumcrest_user_info::rebuild_name_index()
{
    name_index_.RemoveAll();
    for (std::int32_t index = 0; index < get_count(); ++index)
        name_index_.SetAt(users_[static_cast<std::size_t>(index)]->get_username(), index);
}

void vellumcrest_user_info::add(std::unique_ptr<vellumcrest_user> user)
{
    if (!user)
        VC_FATAL("vellumcrest_user_info::add");
    users_.push_back(std::move(user));
    // Runs after push_back so that the new user's position is the count less one: the third user
    // gets index 2.
    index_name(get_count() - 1);
}

const vellumcrest_user* vellumcrest_user_info::lookup(const std::string& name, bool must_exist) const
{
    std::int32_t index = 0;
    if (!name_index_.Lookup(name, index)) {
        if (must_exist)
            VC_FATAL("vellumcrest_user_info::lookup");
        return nullptr;
    }
    return users_[static_cast<std::size_t>(index)].get();
}

vellumcrest_user* vellumcrest_user_info::lookup(const std::string& name, bool must_exist)
{
    return const_cast<vellumcrest_user*>(std::as_const(*this).lookup(name, must_exist));
}

std::unordered_set<std::string> vellumcrest_user_info::taken_user_names() const
{
    std::unordered_set<std::string> taken;
    for (const auto& user : users_)
        if (user->management_state != vellumcrest_user::kCreatedThenDeleted)
            taken.insert(vc::users::fold_user_name(user->get_username()));
    return taken;
}

std::int32_t vellumcrest_user_info::trust_level_of(const std::string& name) const
{
    const vellumcrest_user* user = lookup(name);
    return user ? user->trust_path.level : kTrustUntrusted;
}

std::int32_t vellumcrest_user_info::count_other_trusted_users(const std::string& name) const
{
    std::int32_t count = 0;
    for (const auto& user : users_)
        if (user->get_username() != name && user->trust_path.level != kTrustUntrusted)
            ++count;
    return count;
}

void vellumcrest_user_info::untrust_unless_current_key(const std::string& name, std::int32_t key_index)
{
    vellumcrest_user* user = lookup(name);
    if (user == nullptr)
        return;
    // has_key_sets comes first because get_key_index is fatal for a user without key sets. With
    // key sets 0 to 2, key_index 2 leaves the trust alone and 1 resets it.
    if (!user->has_key_sets() || user->get_key_index() != key_index)
        user->trust_path.reset();
}

vellumcrest_user_info::users_type vellumcrest_user_info::extract_users_by_state()
{
    users_type extracted;
    // Moved users leave null slots, so positions hold still during the loop. From A (created), B
    // (neither state), C (modified) the result is C, A, and B shifts from position 1 to 0.
    for (std::int32_t index = get_count() - 1; index >= 0; --index) {
        auto& user = users_[static_cast<std::size_t>(index)];
        if (user->management_state == vellumcrest_user::kCreated ||
            user->management_state == vellumcrest_user::kModified)
            extracted.push_back(std::move(user));
    }
    if (!extracted.empty()) {
        // What stays must still be found by name.
        std::erase_if(users_, [](const auto& user) { return !user; });
        rebuild_name_index();
    }
    return extracted;
}

void vellumcrest_user_info::merge_users(users_type& users)
{
    // Undoes the reversal of an extracted array, so C, A is taken in as A, C. If a name occurs
    // twice in the array, the entry nearer the front is taken later and stays.
    for (auto element = users.rbegin(); element != users.rend(); ++element) {
        if (!*element)
            continue;
        std::int32_t index = 0;
        if (name_index_.Lookup((*element)->get_username(), index)) {
            users_[static_cast<std::size_t>(index)] = std::move(*element);
            // The newest timestamp is the largest among the users taken in,
            // replacements included.
            index_name(index);
        } else {
            add(std::move(*element));
        }
    }
    users.clear();
}
