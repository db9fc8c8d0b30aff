#pragma once
// A snapshot of users handed to the user interface: copies of user records,
// each with its trust path and, while the client is online, its live
// activity, indexed by user name, and the newest user timestamp among them.
// The snapshot owns its copies; it is built for one request and deleted
// after use.
//
// Share lists and chats come from outside and may name users that have not
// been synchronised yet: the trust queries count such a name as Untrusted
// instead of ending the process. Only lookup with must_exist is fatal for a
// missing name.
#include "engine/foundation/containers/vellumcrest_rehash_map.h"
#include "engine/objects/users/vellumcrest_user.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class vellumcrest_object_share_list;

class vellumcrest_user_info
{
public:
    using users_type = std::vector<std::unique_ptr<vellumcrest_user>>;

    vellumcrest_user_info() = default;
    vellumcrest_user_info(const vellumcrest_user_info&) = delete;
    vellumcrest_user_info& operator=(const vellumcrest_user_info&) = delete;
    virtual ~vellumcrest_user_info() = default;

    // A snapshot of clones of the users, in their order (null entries skipped).
    static std::unique_ptr<vellumcrest_user_info> create_from_users(const users_type& users);

    void remove_all();
    // Empties the snapshot without deleting its users: for a snapshot that
    // borrowed the records another snapshot owns, which keeps them.
    void forget_all();
    // Takes the user (required), indexes its name and raises the newest user
    // timestamp when the user's is larger (signed comparison).
    void add(std::unique_ptr<vellumcrest_user> user);
    // The copy of that name; null when absent, or fatal when must_exist.
    vellumcrest_user* lookup(const std::string& name, bool must_exist = false);
    const vellumcrest_user* lookup(const std::string& name, bool must_exist = false) const;

    // The user names the office counts as taken, folded as it keys them
    // (vc::users::fold_user_name). It never frees a name, so every user of
    // the snapshot counts but one created and removed again before anything
    // was sent (management state 4), which never reached it.
    std::unordered_set<std::string> taken_user_names() const;

    const users_type& get_users() const { return users_; }
    std::int32_t get_count() const { return static_cast<std::int32_t>(users_.size()); }
    std::int64_t get_newest_user_timestamp() const { return newest_user_timestamp_; }

    // The users other than `name` whose trust level is not Untrusted.
    std::int32_t count_other_trusted_users(const std::string& name) const;
    // Makes the user Untrusted (no path entries) unless key_index is its
    // current key index; for checks of signatures made with an older key.
    // A name the snapshot lacks is Untrusted already: nothing changes.
    void untrust_unless_current_key(const std::string& name, std::int32_t key_index);
    // Moves every user in management state 2 or 3 out of the snapshot, last
    // first (so in reverse order); empty when there is none.
    users_type extract_users_by_state();
    // Takes every user of the array, last first: one whose name is present
    // replaces that copy in place, any other is added. The array is emptied.
    void merge_users(users_type& users);

    // The weakest trust among the share list's names (removed entries
    // included): 1 when any is Untrusted or unknown to the snapshot, else 2
    // when any is Indirectly trusted, else 3 (Unknown counts as Fully
    // trusted, and so does an empty list).
    std::int32_t get_share_list_trust_level(const vellumcrest_object_share_list& share_list) const;
    // The share list's names that are Untrusted or unknown to the snapshot,
    // last entry first.
    void get_untrusted_users(const vellumcrest_object_share_list& share_list,
                             std::vector<std::string>& names) const;

private:
    // An unknown name counts as Untrusted.
    std::int32_t trust_level_of(const std::string& name) const;
    void index_name(std::int32_t index);
    void rebuild_name_index();

    users_type users_;
    CRehashMap<std::string, const std::string&, std::int32_t, std::int32_t> name_index_{17, 10};
    std::int64_t newest_user_timestamp_ = 0;
};
