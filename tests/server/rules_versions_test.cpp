// Version state without its bytes, sent as a hostile author's client would
// send it: a new version, a version metadata change, a new object's first
// version and a log of managing users, each made on the sender's own copy
// and then given a size, a completion, checks, another parent or another
// type. A new version arrives empty; a metadata change leaves what the bytes
// decide as stored; only the upload of the bytes completes a version.
#include "engine/objects/audits/vellumcrest_audit_action.h"
#include "office_rules_fixture.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using vc::test::alice_manages_with;
using vc::test::IsOk;
namespace permission = vc::share_permission;
using Self = vc::test::ObjectRequestsTest;

// What a hostile client does to the first version of the change it sends.
using version_tamper = std::function<void(vellumcrest_object_version&)>;

void as_uploaded(vellumcrest_object_version& v)
{
    v.set_datastream_size(4096);
    v.set_complete(true);
    v.set_datastream_check_a(ClearBuffer("check A"));
    v.set_datastream_check_b(ClearBuffer("check B"));
}
void with_size(vellumcrest_object_version& v)
{
    v.set_datastream_size(4096);
}
void with_checks(vellumcrest_object_version& v)
{
    v.set_datastream_check_a(ClearBuffer("check A"));
    v.set_datastream_check_b(ClearBuffer("check B"));
}
void marked_complete(vellumcrest_object_version& v)
{
    v.set_complete(true);
}
void retyped(vellumcrest_object_version& v)
{
    v.set_metadata_type(v.get_metadata_type() + 1);
}
void reparented(vellumcrest_object_version& v)
{
    v.set_parent_version_id(7);
}
void moved_bytes(vellumcrest_object_version& v)
{
    v.set_datastream_offset(4096);
}

void lock_as_author(Self& t, vellumcrest_object& o, vellumcrest_user& u)
{
    o.action_lock(t.keys_.crypto, u);
}
enum class sent_as { change, creation, log };

struct VersionStateRow
{
    const char* name;
    sent_as request;
    // Bob's change (request 60) after he locked and, with `versioned`, added
    // version 1 in accepted requests of their own.
    bool versioned;
    Self::action act;
    version_tamper tamper; // null: sent as made
    const char* refusal;   // null: accepted
};

class VersionStateRules : public vc::test::MembersTable<VersionStateRow>
{
public:
    void tamper(vellumcrest_object& sent)
    {
        if (GetParam().tamper) {
            ASSERT_FALSE(sent.versions().empty());
            GetParam().tamper(*sent.versions().front());
        }
    }

    // The answer's success and error text for the row's request.
    std::pair<bool, std::string> send_row(std::uint64_t document)
    {
        const VersionStateRow& row = GetParam();
        if (row.request == sent_as::change) {
            std::unique_ptr<vellumcrest_object> change = change_by("bob", document, row.act);
            tamper(*change);
            auto response = modify_one(bob, std::move(change));
            return {response && response->success, response ? response->error_text : "no answer"};
        }
        vc::test::front::VersionMetadata first("first draft");
        std::unique_ptr<vellumcrest_object> made =
            row.request == sent_as::creation
                ? new_document_with_version("alice", &first)
                : log_object(*alice_, {{"alice", permission::kManager}, {"dave", permission::kReader}},
                             &first);
        tamper(*made);
        if (row.request == sent_as::creation) {
            std::vector<std::unique_ptr<vellumcrest_object>> objects;
            objects.push_back(std::move(made));
            auto response = create(alice, std::move(objects));
            return {response && response->success, response ? response->error_text : "no answer"};
        }
        std::vector<std::unique_ptr<vellumcrest_user>> users;
        users.push_back(changed_user("dave", "Dave D."));
        while (has_notice(alice)) {
        }
        auto response = manage_with_log(alice, std::move(users), std::move(made));
        return {response && response->success, response ? response->error_text : "no answer"};
    }

    // A document by the author with its first version, as the create request carries it.
    std::unique_ptr<vellumcrest_object> new_document_with_version(const std::string& author,
                                                                  vellumcrest_serialized_object* first)
    {
        vc::test::front::Header header("header");
        vc::test::front::Metadata metadata("metadata");
        vellumcrest_object made;
        const vc::office::store_user_source users(*store_);
        EXPECT_TRUE(IsOk(made.action_create(
            keys_.crypto, user(author), key_time(), users,
            vc::test::make_share_list(alice_manages_with(-1, permission::kReader)), vc::test::kDocumentType,
            &header, &metadata, unique_id(keys_.crypto, ""), vc::test::kDocumentType, first, true)));
        return made.get_change(0);
    }
};

TEST_P(VersionStateRules, OnlyTheUploadOfItsBytesGivesAVersionSizeCompletionOrChecks)
{
    const VersionStateRow& row = GetParam();
    const std::uint64_t document =
        stored_document(alice, alice_manages_with(permission::kAuthor, permission::kReader));
    ASSERT_TRUE(modify_one(bob, change_by("bob", document, lock_as_author))->success);
    if (row.versioned) {
        auto added = modify_one(bob, change_by("bob", document, Self::add_version));
        ASSERT_TRUE(added && added->success) << (added ? added->error_text : "");
    }
    std::unique_ptr<vellumcrest_object> before;
    ASSERT_TRUE(IsOk(store_->find_object(document, before)));
    const std::uint64_t newest = store_->newest_timestamp();
    while (has_notice(alice) || has_notice(dave)) {
    }

    const auto [accepted, error_text] = send_row(document);
    if (row.refusal == nullptr) {
        EXPECT_TRUE(accepted) << error_text;
    } else {
        EXPECT_FALSE(accepted);
        EXPECT_NE(error_text.find(row.refusal), std::string::npos) << error_text;
        EXPECT_EQ(store_->newest_timestamp(), newest) << "nothing stored";
        EXPECT_FALSE(has_notice(alice));
        EXPECT_FALSE(has_notice(dave)) << "nobody told";
    }
    // Whatever was accepted, document's version 1 holds no bytes.
    std::unique_ptr<vellumcrest_object> after;
    ASSERT_TRUE(IsOk(store_->find_object(document, after)));
    ASSERT_EQ(after->versions().size(),
              before->versions().size() + (accepted && row.request == sent_as::change && !row.versioned));
    for (const auto& version : after->versions()) {
        EXPECT_EQ(version->get_datastream_size(), 0);
        EXPECT_FALSE(version->is_complete());
        EXPECT_EQ(version->get_datastream_check_a().GetSize(), 0u);
    }
}

const VersionStateRow kVersionStates[] = {
    {"NewVersionAsMade", sent_as::change, false, Self::add_version, nullptr, nullptr},
    {"NewVersionMarkedUploaded", sent_as::change, false, Self::add_version, as_uploaded,
     "a new version arrives empty"},
    {"NewVersionMarkedComplete", sent_as::change, false, Self::add_version, marked_complete,
     "a new version arrives empty"},
    {"NewVersionWithASize", sent_as::change, false, Self::add_version, with_size,
     "a new version arrives empty"},
    {"NewVersionWithChecks", sent_as::change, false, Self::add_version, with_checks,
     "a new version arrives empty"},
    {"VersionMetadataAsMade", sent_as::change, true, Self::describe_version, nullptr, nullptr},
    {"VersionMetadataMarkingUploaded", sent_as::change, true, Self::describe_version, as_uploaded,
     "only the upload of its bytes"},
    {"VersionMetadataMarkingComplete", sent_as::change, true, Self::describe_version, marked_complete,
     "only the upload of its bytes"},
    {"VersionMetadataChangingType", sent_as::change, true, Self::describe_version, retyped,
     "only the upload of its bytes"},
    // No version 7 to be a delta of: the merge itself refuses the parent.
    {"VersionMetadataChangingParent", sent_as::change, true, Self::describe_version, reparented,
     "invalid parent version id"},
    // The merge takes no size or place from a metadata change: they stay as stored.
    {"VersionMetadataCountingBytes", sent_as::change, true, Self::describe_version, with_size, nullptr},
    {"VersionMetadataMovingTheBytes", sent_as::change, true, Self::describe_version, moved_bytes, nullptr},
    {"NewObjectsFirstVersionAsMade", sent_as::creation, false, nullptr, nullptr, nullptr},
    {"NewObjectsFirstVersionMarkedUploaded", sent_as::creation, false, nullptr, as_uploaded,
     "a new version arrives empty"},
    {"ManagedUsersLogWithAnUploadedVersion", sent_as::log, false, nullptr, as_uploaded,
     "a new version arrives empty"},
};
INSTANTIATE_TEST_SUITE_P(Rows, VersionStateRules, ::testing::ValuesIn(kVersionStates),
                         vc::test::row_name<VersionStateRow>);

} // namespace
