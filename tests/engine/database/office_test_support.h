#pragma once
// An open database whose current local user is alice, an office-level
// security officer, beside stored users of every other role a signer or a
// share-list member can have, and one user with keys who is not stored.
// Each keeps its keys open in the fixture's session, so that the tests sign
// as any of them.
#include "database_test_support.h"

#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "support/key_session.h"
#include "support/share_list_samples.h"
#include "support/status_assertions.h"
#include "support/test_users.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vc::test {

class OfficeDatabaseTest : public ::testing::Test
{
protected:
    static constexpr std::uint64_t kFillerId = 0xF111E5;

    void SetUp() override
    {
        ASSERT_TRUE(IsOk(database_.open_database(folder_.base(), kType, kOffice, kUser, false)));
        add_person(kUser, true, {});                 // the current local user
        add_person("olga", true, {});                // another officer at office level
        add_person("bob", false, {});                // no officer
        add_person("sam", true, {"sales"});          // section officer
        add_person("sue", true, {"sales", "north"}); // subsection officer
        add_person("mallory", true, {}, false);      // an officer this database never heard of
        database_.set_current_local_user(person(kUser).clone());
    }

    void TearDown() override
    {
        // The users' keys belong to the session, which outlives the database.
        database_.set_current_local_user(nullptr);
    }

    vellumcrest_user& person(const std::string& name) { return *people_.at(name); }
    vellumcrest_crypto_manager& crypto() { return session_.crypto; }

    // Stores the public copy of a user (a new or changed record).
    void store_user(const vellumcrest_user& user)
    {
        auto stored = user.clone_public();
        database_.begin_transaction();
        database_.write_user(*stored);
        database_.commit_transaction();
    }

    // An object of the type with this share list, written straight into the
    // database.
    void store_object(std::uint64_t object_id, const share_entries& members, std::uint32_t type = 1)
    {
        vellumcrest_object object;
        object.set_object_id(object_id);
        object.set_object_type(type);
        object.share_list() = make_share_list(1, members);
        store_object(object);
    }
    void store_object(vellumcrest_object& object)
    {
        database_.begin_transaction();
        database_.write_object(object);
        database_.commit_transaction();
    }

    // Compacts the data file: a large record written and removed leaves
    // more free space than the thresholds allow. The records are renumbered
    // and the singletons reloaded.
    void compact()
    {
        database_.datastore().set_compaction_thresholds(vellumcrest_datastore::compaction_thresholds{1, 1});
        vellumcrest_object filler;
        filler.set_object_id(kFillerId);
        filler.set_object_type(1);
        const std::string bytes(1 << 20, 'f');
        filler.encrypted_header() = ClearBuffer(static_cast<std::uint32_t>(bytes.size()), bytes.data());
        store_object(filler);
        database_.begin_transaction();
        database_.remove_object(kFillerId);
        database_.commit_transaction();
        database_.datastore().set_compaction_thresholds(vellumcrest_datastore::compaction_thresholds{});
        std::uint32_t records = 0;
        std::uint32_t free_blocks = 0;
        double wasted_records = 0;
        double wasted_space = 0;
        database_.datastore().get_compaction_statistics(&records, &free_blocks, &wasted_records,
                                                        &wasted_space);
        ASSERT_EQ(free_blocks, 0u) << "the data file was not compacted";
    }

    KeySession session_;
    DatabaseFolder folder_;
    vellumcrest_database database_;

private:
    void add_person(const std::string& name, bool officer, const std::vector<std::string>& section,
                    bool stored = true)
    {
        auto user = make_user_with_keys(session_.crypto, name, (name + " pass phrase").c_str());
        user->set_security_officer(officer);
        user->set_section_path(section);
        user->set_enabled(true);
        if (stored)
            store_user(*user);
        people_[name] = std::move(user);
    }

    std::map<std::string, std::unique_ptr<vellumcrest_user>> people_;
};

} // namespace vc::test
