// The checks over the audit trail: every audit signed by the user it names,
// and every signed part of the object signed by the author of the newest
// audit that changed it. Objects come from the server and from other users,
// so each failure refuses the object with its reason; none ends the process.
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_source.h"

#include <memory>
#include <set>
#include <string>

namespace {

using action = vellumcrest_audit_action;

bool is(const vellumcrest_object_audit& audit, action wanted)
{
    return audit.get_action_code() == static_cast<std::uint32_t>(wanted);
}

// One pass over the trail. Without a verifier it is the plain pass: it
// verifies with the plain checks, skips parts whose flag the record already
// has, and remembers what it verified itself only until it ends, so the
// record's flags stay as they were. With a verifier every check is the caching
// one, which keeps its result in the record's flags.
class signature_pass
{
public:
    signature_pass(vellumcrest_object& object, vellumcrest_crypto_manager& crypto,
                   const vellumcrest_user_source& users, vellumcrest_user* verifier, const char* function)
        : object_(object), crypto_(crypto), users_(users), verifier_(verifier), function_(function)
    {}

    // The audit's author, the previous audit's record reused while the name
    // is the same; refused when the source does not hold the name.
    vc::Status fetch_author(const vellumcrest_object_audit& audit)
    {
        if (author_ != nullptr && author_->get_username() == audit.get_username())
            return vc::Status::ok();
        author_ = users_.fetch_user(audit.get_username());
        if (author_ == nullptr)
            return vc::refuse(function_, "user not found");
        return vc::Status::ok();
    }

    vc::Status check_audit(vellumcrest_object_audit& audit)
    {
        if (vc::Status status = fetch_author(audit); !status)
            return status;
        std::int32_t key_index = -1;
        bool changed = false;
        const vc::Status status =
            verifier_ != nullptr
                ? audit.verify_signature_with_caching(crypto_, *author_, *verifier_, key_index, changed)
                : audit.verify_signature(crypto_, *author_, key_index);
        return status ? status : invalid_signature();
    }

    bool share_list_verified() const
    {
        return share_list_done_ || object_.is_share_list_signature_verified();
    }
    bool header_verified() const { return header_done_ || object_.is_header_signature_verified(); }

    vc::Status check_share_list()
    {
        if (share_list_verified())
            return vc::Status::ok();
        std::int32_t key_index = -1;
        const vc::Status status =
            verifier_ != nullptr
                ? object_.verify_share_list_signature_with_caching(crypto_, *author_, *verifier_, key_index)
                : object_.verify_share_list_signature(crypto_, *author_, key_index);
        if (!status)
            return invalid_signature();
        share_list_done_ = true;
        return vc::Status::ok();
    }

    vc::Status check_header()
    {
        if (header_verified())
            return vc::Status::ok();
        std::int32_t key_index = -1;
        const vc::Status status =
            verifier_ != nullptr
                ? object_.verify_header_metadata_unique_id_signature_with_caching(crypto_, *author_,
                                                                                  *verifier_, key_index)
                : object_.verify_header_metadata_unique_id_signature(crypto_, *author_, key_index);
        if (!status)
            return invalid_signature();
        header_done_ = true;
        return vc::Status::ok();
    }

    // The version's metadata signature, unless the version was rolled back.
    vc::Status check_version_metadata(const vellumcrest_object_audit& audit)
    {
        vellumcrest_object_version* version = nullptr;
        if (vc::Status status = find_version(audit, version); !status || version == nullptr)
            return status;
        const std::uint32_t id = version->get_version_id();
        if (version->is_metadata_verified() || metadata_done_.contains(id))
            return vc::Status::ok();
        std::int32_t key_index = -1;
        const vc::Status status =
            verifier_ != nullptr
                ? version->verify_metadata_signature_with_caching(crypto_, *author_, *verifier_, key_index)
                : version->verify_metadata_signature(crypto_, *author_, key_index);
        if (!status)
            return invalid_signature();
        metadata_done_.insert(id);
        return vc::Status::ok();
    }

    // The datastream signature of a complete version that was not rolled
    // back, over its parent's as well for a delta version.
    vc::Status check_version_datastream(const vellumcrest_object_audit& audit)
    {
        vellumcrest_object_version* version = nullptr;
        if (vc::Status status = find_version(audit, version); !status || version == nullptr)
            return status;
        const std::uint32_t id = version->get_version_id();
        if (!version->is_complete() || version->is_datastream_verified() || datastream_done_.contains(id))
            return vc::Status::ok();
        const vellumcrest_object_version* parent = nullptr;
        if (version->is_delta()) {
            parent = object_.fetch_version(version->get_parent_version_id(), nullptr, true);
            if (parent == nullptr)
                return vc::refuse(function_, "invalid version id");
        }
        std::int32_t key_index = -1;
        const vc::Status status =
            verifier_ != nullptr ? version->verify_datastream_signature_with_caching(
                                       crypto_, *author_, *verifier_, parent, key_index)
                                 : version->verify_datastream_signature(crypto_, *author_, parent, key_index);
        if (!status)
            return invalid_signature();
        datastream_done_.insert(id);
        return vc::Status::ok();
    }

    // What the audit's author signed, by the audit's action.
    vc::Status check_signed_parts(const vellumcrest_object_audit& audit)
    {
        if (is(audit, action::create)) {
            if (vc::Status status = check_share_list(); !status)
                return status;
            return check_header();
        }
        if (is(audit, action::modify_metadata))
            return check_header();
        if (is(audit, action::modify_share_list))
            return check_share_list();
        if (is(audit, action::create_version) || is(audit, action::modify_version_metadata))
            return check_version_metadata(audit);
        if (is(audit, action::upload_version))
            return check_version_datastream(audit);
        // Locks, unlocks, unshare lists and rollbacks sign nothing but the audit.
        return vc::Status::ok();
    }

    vc::Status invalid_signature() const { return vc::refuse(function_, "invalid signature"); }
    vc::Status missing_audit() const { return vc::refuse(function_, "missing audit"); }

private:
    // The audit's version, or null (accepted) when a rollback removed it; a
    // version neither present nor rolled back is refused. A version that is
    // present is always checked, whatever rollback audits claim: a rollback
    // removes the versions it names, so one that is still there was not.
    vc::Status find_version(const vellumcrest_object_audit& audit, vellumcrest_object_version*& version)
    {
        const auto id = static_cast<std::uint32_t>(audit.get_version_id());
        version = object_.fetch_version(id, nullptr, true);
        if (version == nullptr && !object_.is_version_rolled_back(id))
            return vc::refuse(function_, "invalid version id");
        return vc::Status::ok();
    }

    vellumcrest_object& object_;
    vellumcrest_crypto_manager& crypto_;
    const vellumcrest_user_source& users_;
    vellumcrest_user* verifier_;
    const char* function_;
    std::unique_ptr<vellumcrest_user> author_;
    bool share_list_done_ = false;
    bool header_done_ = false;
    std::set<std::uint32_t> metadata_done_;
    std::set<std::uint32_t> datastream_done_;
};

// The full check, newest audit first, down to the change's first audit (the
// whole trail without a change, or when no audit carries that number).
vc::Status check_trail(vellumcrest_object& object, signature_pass& pass, const vellumcrest_object* change)
{
    const bool bounded = change != nullptr && !change->audits().empty();
    const std::uint32_t first_sequence = bounded ? change->audits().front()->get_sequence_number() : 0;
    for (auto audit = object.audits().rbegin(); audit != object.audits().rend(); ++audit) {
        if (vc::Status status = pass.check_audit(**audit); !status)
            return status;
        if (vc::Status status = pass.check_signed_parts(**audit); !status)
            return status;
        if (bounded && (*audit)->get_sequence_number() == first_sequence)
            return vc::Status::ok();
    }
    // Every object begins with its Create, which no action rewrites; a whole
    // trail without it has lost the history that vouches for the object.
    if (object.audits().empty() || !is(*object.audits().front(), action::create))
        return pass.missing_audit();
    return vc::Status::ok();
}

// The share-list view's check: the audits from the newest down to the first
// Create or Modify Share List, whose author must have signed the share list.
vc::Status check_share_list_trail(vellumcrest_object& object, signature_pass& pass)
{
    for (auto audit = object.audits().rbegin(); audit != object.audits().rend(); ++audit) {
        if (vc::Status status = pass.check_audit(**audit); !status)
            return status;
        if (is(**audit, action::create) || is(**audit, action::modify_share_list))
            return pass.check_share_list();
    }
    return pass.missing_audit();
}

} // namespace

vc::Status vellumcrest_object::check_signatures(vellumcrest_crypto_manager& crypto,
                                                const vellumcrest_user_source& users,
                                                const vellumcrest_object* change)
{
    signature_pass pass(*this, crypto, users, nullptr, "vellumcrest_object::check_signatures");
    return check_trail(*this, pass, change);
}

vc::Status vellumcrest_object::check_signatures_with_caching(vellumcrest_crypto_manager& crypto,
                                                             const vellumcrest_user_source& users,
                                                             vellumcrest_user& verifier,
                                                             const vellumcrest_object* change)
{
    signature_pass pass(*this, crypto, users, &verifier, "vellumcrest_object::check_signatures_with_caching");
    return check_trail(*this, pass, change);
}

vc::Status vellumcrest_object::check_share_list_signature(vellumcrest_crypto_manager& crypto,
                                                          const vellumcrest_user_source& users)
{
    signature_pass pass(*this, crypto, users, nullptr, "vellumcrest_object::check_share_list_signature");
    return check_share_list_trail(*this, pass);
}

vc::Status vellumcrest_object::check_share_list_signature_with_caching(vellumcrest_crypto_manager& crypto,
                                                                       const vellumcrest_user_source& users,
                                                                       vellumcrest_user& verifier)
{
    signature_pass pass(*this, crypto, users, &verifier,
                        "vellumcrest_object::check_share_list_signature_with_caching");
    return check_share_list_trail(*this, pass);
}
