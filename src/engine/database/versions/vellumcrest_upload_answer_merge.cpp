// Until the object model merges whole changes, the answer to an uploaded
// chunk is merged here for the audits such an answer holds: new versions,
// their uploads and rollbacks. Any other audit is refused, never guessed at.
#include "engine/database/versions/vellumcrest_upload_answer_merge.h"

#include "engine/objects/stored/vellumcrest_object.h"

#include <algorithm>

namespace vc::database {
namespace {

constexpr const char* kFunction = "vc::database::merge_upload_answer";

bool already_known(const vellumcrest_object& target, const vellumcrest_object_audit& audit)
{
    return !target.audits().empty() &&
           target.audits().back()->get_sequence_number() >= audit.get_sequence_number();
}

// The newest audit is rewritten by a further upload of the same version by
// the same user, so that a whole upload leaves one entry.
void record_audit(vellumcrest_object& target, const vellumcrest_object_audit& audit)
{
    const auto upload = static_cast<std::uint32_t>(vellumcrest_audit_action::upload_version);
    auto& audits = target.audits();
    if (!audits.empty() && audit.get_action_code() == upload && audits.back()->get_action_code() == upload &&
        audits.back()->get_username() == audit.get_username() &&
        audits.back()->get_version_id() == audit.get_version_id()) {
        audit.copy(*audits.back());
        return;
    }
    auto copy = std::make_unique<vellumcrest_object_audit>();
    audit.copy(*copy);
    audits.push_back(std::move(copy));
}

Status apply_audit(vellumcrest_object& target, const vellumcrest_object& answer,
                   const vellumcrest_object_audit& audit, bool& versions_removed)
{
    const auto id = static_cast<std::uint32_t>(audit.get_version_id());
    switch (static_cast<vellumcrest_audit_action>(audit.get_action_code())) {
    case vellumcrest_audit_action::create_version: {
        if (answer.is_version_rolled_back(id))
            return Status::ok();
        const vellumcrest_object_version* version = answer.fetch_version(id, nullptr, true);
        if (version == nullptr)
            return refuse(kFunction, "missing version");
        if (target.fetch_version(id, nullptr, true) != nullptr)
            return refuse(kFunction, "duplicate version id");
        if (!target.versions().empty() &&
            static_cast<std::int32_t>(target.versions().back()->get_version_id()) >=
                static_cast<std::int32_t>(id))
            return refuse(kFunction, "invalid version id");
        auto copy = std::make_unique<vellumcrest_object_version>();
        version->copy(*copy);
        target.versions().push_back(std::move(copy));
        return Status::ok();
    }
    case vellumcrest_audit_action::upload_version: {
        if (answer.is_version_rolled_back(id))
            return Status::ok();
        const vellumcrest_object_version* version = answer.fetch_version(id, nullptr, true);
        vellumcrest_object_version* stored = target.fetch_version(id, nullptr, true);
        if (version == nullptr || stored == nullptr)
            return refuse(kFunction, "missing version");
        if (version->get_synchronized_datastream_size() > version->get_datastream_size())
            return refuse(kFunction, "invalid size");
        version->copy_upload_state(*stored, true);
        return Status::ok();
    }
    case vellumcrest_audit_action::rollback_version: {
        auto& versions = target.versions();
        const auto first = std::find_if(versions.begin(), versions.end(), [&](const auto& version) {
            return static_cast<std::int32_t>(version->get_version_id()) >= audit.get_version_id();
        });
        versions_removed = versions_removed || first != versions.end();
        versions.erase(first, versions.end());
        return Status::ok();
    }
    default:
        return refuse(kFunction, "not the answer to an uploaded chunk");
    }
}

} // namespace

Status merge_upload_answer(vellumcrest_database&, vellumcrest_crypto_manager&, vellumcrest_object& target,
                           const vellumcrest_object& answer, bool& versions_removed)
{
    versions_removed = false;
    if (target.audits().empty())
        return refuse(kFunction, "missing audit");
    for (const auto& audit : answer.audits()) {
        if (already_known(target, *audit))
            continue;
        if (Status applied = apply_audit(target, answer, *audit, versions_removed); !applied)
            return applied;
        record_audit(target, *audit);
    }
    target.set_timestamp(answer.get_timestamp());
    target.set_next_audit_sequence(answer.get_next_audit_sequence());
    target.set_next_version_id(answer.get_next_version_id());
    return Status::ok();
}

} // namespace vc::database
