/*
 * Holds the local queries of a client as tables of calls and runs them against two contracts.
 * Before the session is ready, each call in the list from accessor_refusals must answer false and
 * leave the outputs it checks alone; expect_every_accessor_refuses walks that list. Once objects
 * are stored, expect_permissions_follow_share_words compares each permission check with the bits
 * of the share word an object holds. kPermissionQueries feeds both, so a row added there is tested
 * in both states. The caller supplies the client and the object ids, and nothing here changes
 * stored data on purpose.
 */
#pragma once
// The tables of the facade's local queries, shared by the offline tests over
// a local database and the online ones against the stand-in office: the
// share words of the permission table, the permission checks with the bits
// each needs, and every accessor that must refuse (outputs untouched) while
// the session is not ready, with the runners over any session.
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/objects/audits/vellumcrest_object_unique_id.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/snapshots/vellumcrest_object_summary.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "support/share_list_samples.h"
#include "support/test_users.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vc::test {

// The share words of the permission table: the three levels the user
// interface offers, then each right alone.
inline std::vector<std::int32_t> permission_words()
{
    // This gives 15 words: the three levels, then bits 0 to 11, that is 0x1 to 0x800. The last one
    // is the highest bit any mask in kPermissionQueries uses, so a row with a higher bit needs a
    // longer loop below.
    std::vector<std::int32_t> words = {vc::share_permission::kReader, vc::share_permission::kAuthor,
                                       vc::share_permission::kManager};
    for (int bit = 0; bit < 12; ++bit)
        words.push_back(1 << bit);
    return words;
}

using permission_query = bool (vellumcrest_client::*)(std::int64_t, bool&);

// One row of the permission table. The query is a member pointer, so the same row can be run on
// any client.
struct PermissionQuery
{
    const char* name;
    permission_query query;
    // All of these bits must be in the share word, not just one of them: with 0x30, a word of 0x10
    // alone is expected to give false.
    std::int32_t mask;
};

// No row uses bit 0, so an object whose share word is just 0x1 is expected to be denied by each
// check here.
inline const PermissionQuery kPermissionQueries[] = {
    {"lock", &vellumcrest_client::can_lock_object, 0x2},
    {"override lock", &vellumcrest_client::can_override_object_lock, 0x4},
    {"modify metadata", &vellumcrest_client::can_modify_object_metadata, 0x8},
    {"modify properties", &vellumcrest_client::can_modify_object_properties, 0x30},
    {"create versions", &vellumcrest_client::has_object_permissions_0x1c0, 0x1C0},
    {"roll back versions", &vellumcrest_client::has_object_permission_0x200, 0x200},
    {"delete", &vellumcrest_client::can_delete_object, 0x400},
    {"modify share list", &vellumcrest_client::can_modify_object_share_list, 0x800},
};

// Every accessor but the server information, called on a client whose
// session is not ready: each must answer false and leave its outputs as the
// caller set them (the outputs hold sentinels the accessor would overwrite).
struct Refusal
{
    // Only printed when a check fails; the rows use string literals, so the pointer stays good for
    // as long as the list is used.
    const char* name;
    // The sense is inverted: true means the contract was broken, because the accessor answered or
    // changed an output. A new row must join its conditions with "or" in that sense.
    std::function<bool(vellumcrest_client&)> call;
};

// user names a stored user, object an object with a signed share list and
// permission_object one the permission checks would answer for.
inline std::vector<Refusal> accessor_refusals(const std::string& user, std::int64_t object,
                                              std::int64_t permission_object)
{
    // Wraps an accessor that hands out a user. The pointer starts at a sentinel record and its
    // address is compared afterwards, so both a replacement and a reset to null count as touching
    // the output.
    auto untouched_user = [](std::function<bool(vellumcrest_client&, std::unique_ptr<vellumcrest_user>&)> f) {
        return [f](vellumcrest_client& c) {
            auto user = make_user("sentinel");
            vellumcrest_user* before = user.get();
            return f(c, user) || user.get() != before;
        };
    };
    // Wraps an accessor that hands out a flag. Both presets are needed: an accessor that wrongly
    // writes false would go unseen with a preset of false, but changes the preset of true.
    auto untouched_flag = [](std::function<bool(vellumcrest_client&, bool&)> f) {
        return [f](vellumcrest_client& c) {
            for (const bool preset : {false, true}) {
                bool answer = preset;
                if (f(c, answer) || answer != preset)
                    return true;
            }
            return false;
        };
    };
    // The lambdas capture the user name and the ids by value, since the list outlives this
    // function's parameters.
    std::vector<Refusal> out = {
        {"get_current_user",
         untouched_user([](vellumcrest_client& c, auto& u) { return c.get_current_user(u); })},
        {"get_local_user_info",
         untouched_user([user](vellumcrest_client& c, auto& u) { return c.get_local_user_info(user, u); })},
        {"get_local_users_info",
         [](vellumcrest_client& c) {
             // Here null is the sentinel: a refusal must not even leave an empty object behind.
             std::unique_ptr<vellumcrest_user_info> users;
             return c.get_local_users_info(users) || users != nullptr;
         }},
        {"get_current_user_private_data",
         [](vellumcrest_client& c) {
             std::unique_ptr<vellumcrest_serialized_object> options;
             return c.get_current_user_private_data(options) || options != nullptr;
         }},
        {"get_local_office_data",
         [](vellumcrest_client& c) {
             std::int32_t level = 77;
             std::unique_ptr<vellumcrest_serialized_object> policy;
             vellumcrest_digital_signature signature;
             return c.get_local_office_data(level, policy, signature) || level != 77 || policy != nullptr;
         }},
        {"lookup_username",
         [user](vellumcrest_client& c) {
             std::string full = "sentinel";
             return c.lookup_username(user, full) || full != "sentinel";
         }},
        {"get_usernames",
         [](vellumcrest_client& c) {
             std::vector<std::string> names = {"sentinel"};
             return c.get_usernames(names) || names != std::vector<std::string>{"sentinel"};
         }},
        {"get_online_usernames",
         [](vellumcrest_client& c) {
             std::vector<std::string> names = {"sentinel"};
             return c.get_online_usernames(names) || names != std::vector<std::string>{"sentinel"};
         }},
        {"calculate_trust",
         [](vellumcrest_client& c) {
             vellumcrest_user_info users;
             return c.calculate_trust(users, false);
         }},
        {"get_local_share_groups",
         [](vellumcrest_client& c) {
             std::unique_ptr<vellumcrest_share_groups> groups;
             return c.get_local_share_groups(groups) || groups != nullptr;
         }},
        {"sign_user_key_set",
         [](vellumcrest_client& c) {
             auto user = make_user("bob");
             std::unique_ptr<vellumcrest_user_key_signature> signature;
             return c.sign_user_key_set(*user, 1, signature) || signature != nullptr;
         }},
        {"make_object_unique_id",
         [](vellumcrest_client& c) {
             // The null state is noted before the call instead of being assumed, so the row asks
             // only that the call did not change it and that the value is still empty.
             vellumcrest_object_unique_id id;
             const bool was_null = id.is_null();
             return c.make_object_unique_id(id, {"text"}) || id.is_null() != was_null ||
                    id.get_value().GetSize() != 0;
         }},
        {"fetch_matching_object_unique_id",
         [](vellumcrest_client& c) {
             std::int64_t id = 77;
             return c.fetch_matching_object_unique_id(vellumcrest_object_unique_id(), id) || id != 77;
         }},
        {"get_object_info",
         [object](vellumcrest_client& c) {
             // The sentinel is 77, so the object id passed in must be another number, or an
             // overwritten id would look untouched.
             vellumcrest_object_info info;
             info.object_id = 77;
             return c.get_object_info(object, vellumcrest_object_info::kAll, info) || info.object_id != 77;
         }},
        {"get_unverified_object_summaries",
         [object](vellumcrest_client& c) {
             // One element is preset because one object is asked for: a filled answer could also
             // have size 1, and then only the changed id would give it away.
             std::vector<vellumcrest_object_summary> summaries(1);
             summaries[0].object_id = 77;
             return c.get_unverified_object_summaries({object}, summaries) || summaries.size() != 1 ||
                    summaries[0].object_id != 77;
         }},
        {"get_combined_share_list",
         [](vellumcrest_client& c) {
             // The list is compared as text through describe(), which gives "sentinel 1" for the
             // single entry with permission word 1, so an added, removed or altered entry shows.
             auto list = make_share_list(5, {{"sentinel", 1}});
             return c.get_combined_share_list({1}, list) || describe(list) != "sentinel 1";
         }},
        {"get_united_share_list",
         [](vellumcrest_client& c) {
             auto list = make_share_list(5, {{"sentinel", 1}});
             return c.get_united_share_list({1}, list) || describe(list) != "sentinel 1";
         }},
        {"get_object_ids",
         [](vellumcrest_client& c) {
             std::vector<std::int64_t> ids = {77};
             return c.get_object_ids(1, ids) || ids != std::vector<std::int64_t>{77};
         }},
        {"get_last_known_timestamps",
         [](vellumcrest_client& c) {
             // The two sentinels differ, so that swapped outputs, or one value written to both,
             // are noticed as well.
             std::uint64_t objects = 77;
             std::uint64_t private_data = 78;
             return c.get_last_known_timestamps(objects, private_data) || objects != 77 || private_data != 78;
         }},
        {"user_has_null_key",
         untouched_flag([](vellumcrest_client& c, bool& a) { return c.user_has_null_key(a); })},
        {"user_has_recovered_key",
         untouched_flag([](vellumcrest_client& c, bool& a) { return c.user_has_recovered_key(a); })},
        {"is_user_account_recovery_threshold_exceeded", untouched_flag([](vellumcrest_client& c, bool& a) {
             return c.is_user_account_recovery_threshold_exceeded(a);
         })},
        {"user_has_expired_key",
         untouched_flag([](vellumcrest_client& c, bool& a) { return c.user_has_expired_key(0, a); })},
        {"user_has_obsolete_passphrase", untouched_flag([](vellumcrest_client& c, bool& a) {
             return c.user_has_obsolete_passphrase(ClearBuffer(), a);
         })},
        {"user_has_expired_passphrase",
         untouched_flag([](vellumcrest_client& c, bool& a) { return c.user_has_expired_passphrase(0, a); })},
        {"user_requires_password_reset_enrollment", untouched_flag([](vellumcrest_client& c, bool& a) {
             return c.user_requires_password_reset_enrollment(true, a);
         })},
        {"user_requires_account_recovery_enrollment", untouched_flag([](vellumcrest_client& c, bool& a) {
             return c.user_requires_account_recovery_enrollment(true, 1, 1, a);
         })},
    };
    // The permission checks are appended from the table, so a new row there needs no second entry
    // here.
    for (const PermissionQuery& q : kPermissionQueries) {
        // Copied out of the row so that the lambda can hold the member pointer by value and does
        // not depend on the loop's reference.
        const permission_query query = q.query;
        out.push_back({q.name, untouched_flag([query, permission_object](vellumcrest_client& c, bool& a) {
                           return (c.*query)(permission_object, a);
                       })});
    }
    return out;
}

// Every refusal holds on this client (its session not ready).
inline void expect_every_accessor_refuses(vellumcrest_client& client, const std::vector<Refusal>& refusals)
{
    // On a ready session the rows would prove nothing, so this ends the function at once. It
    // returns only from here; the caller's test carries on.
    ASSERT_FALSE(client.is_session_ready());
    // A failed row does not stop the loop, so one run names each accessor that broke the contract.
    for (const Refusal& r : refusals)
        EXPECT_FALSE(r.call(client)) << r.name << " answered or touched its outputs";
}

// Each check on the object holding each share word answers whether the word
// has every bit of the check's mask; an object not stored gives false with
// the answer as the caller set it.
inline void expect_permissions_follow_share_words(vellumcrest_client& client,
                                                  const std::map<std::int32_t, std::int64_t>& object_of_word,
                                                  std::int64_t not_stored)
{
    // The client must be ready for this part. With an empty map the loop does nothing and only the
    // checks on the missing object remain.
    for (const auto& [word, id] : object_of_word) {
        for (const PermissionQuery& q : kPermissionQueries) {
            SCOPED_TRACE(std::string(q.name) + " with word " + std::to_string(word));
            // With the mask 0x1C0, the word 0x40 leaves 0x40 after the "and", which is not the
            // whole mask, so false is expected; the word 0x200 against the mask 0x200 gives true.
            const bool expected = (word & q.mask) == q.mask;
            // Running from both presets shows that the check really writes its answer: one that
            // left the flag alone would match the expected value for one preset only.
            for (const bool preset : {false, true}) {
                bool allowed = preset;
                // The return value says that the object was found, while the permission itself is
                // in the flag. A denied right must therefore still return true here.
                ASSERT_TRUE((client.*q.query)(id, allowed));
                EXPECT_EQ(allowed, expected);
            }
        }
    }
    // The id must belong to no stored object. The preset has to survive in this case, so a caller
    // can tell "not stored" from "not allowed" by the return value alone.
    for (const PermissionQuery& q : kPermissionQueries) {
        for (const bool preset : {false, true}) {
            bool allowed = preset;
            EXPECT_FALSE((client.*q.query)(not_stored, allowed)) << q.name;
            EXPECT_EQ(allowed, preset) << q.name;
        }
    }
}

} // namespace vc::test
