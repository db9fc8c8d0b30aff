#pragma once
// Objects whose every part is signed the way the actions sign them, built by
// hand for the signature tests: users with real keys in one session (ann with
// two key sets, bob and carol with one), a user source that holds ann and bob
// but not carol, and steps that change an object and append the audit its
// author signs.
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "support/key_session.h"
#include "support/share_list_samples.h"
#include "support/test_user_source.h"
#include "support/test_users.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vc::test {

struct SignedObjects
{
    using symmetric_key = vellumcrest_object::symmetric_key;

    SignedObjects()
    {
        users.add(*ann);
        users.add(*bob);
        crypto.make_symmetric_key(ann->get_local_database_symmetric_key(crypto), object_key);
    }

    vellumcrest_user& user(const std::string& name)
    {
        if (name == "ann")
            return *ann;
        if (name == "bob")
            return *bob;
        return *carol;
    }

    // Appends an audit of the action by the user, with the object's next
    // sequence number, signed by that user.
    vellumcrest_object_audit& audit(vellumcrest_object& object, vellumcrest_audit_action action,
                                    const std::string& author,
                                    std::int32_t version_id = vellumcrest_object_audit::kNoVersion)
    {
        auto audit = std::make_unique<vellumcrest_object_audit>();
        audit->set(action, author, version_id, object.get_next_audit_sequence());
        audit->sign(crypto, user(author));
        object.set_next_audit_sequence(object.get_next_audit_sequence() + 1);
        object.audits().push_back(std::move(audit));
        return *object.audits().back();
    }

    // New header and metadata bytes (their content is not read here) and a
    // unique id, signed by the author.
    void set_header(vellumcrest_object& object, const std::string& author, const std::string& text)
    {
        object.encrypted_header() = ClearBuffer(("header: " + text).c_str());
        object.encrypted_metadata() = ClearBuffer(("metadata: " + text).c_str());
        object.unique_id().calculate(user(author).get_security_level(), crypto, {text});
        object.sign_header_metadata_unique_id(crypto, user(author));
    }

    // A new object by the creator: a share list of ann and bob, header and
    // metadata, both signatures and the Create audit by the creator.
    std::unique_ptr<vellumcrest_object> created(const std::string& creator = "ann")
    {
        auto object = std::make_unique<vellumcrest_object>();
        object->set_object_id(77);
        object->share_list() = make_share_list(5, {{"ann", 4095}, {"bob", 4095}});
        object->sign_share_list(crypto, user(creator));
        set_header(*object, creator, "created by " + creator);
        audit(*object, vellumcrest_audit_action::create, creator);
        return object;
    }

    void modify_metadata(vellumcrest_object& object, const std::string& author)
    {
        set_header(object, author, "changed by " + author);
        audit(object, vellumcrest_audit_action::modify_metadata, author);
    }

    void modify_share_list(vellumcrest_object& object, const std::string& author, std::int32_t bob_word)
    {
        object.share_list().set_share("bob", bob_word);
        object.sign_share_list(crypto, user(author));
        audit(object, vellumcrest_audit_action::modify_share_list, author);
    }

    // Metadata encrypted under the object key, not signed.
    void set_version_metadata(vellumcrest_object_version& version, const std::string& comment)
    {
        vellumcrest_user_activity metadata;
        metadata.username = "ann";
        metadata.status_text = comment;
        version.set_metadata(crypto, &metadata, object_key);
    }

    // A Create Version by the author, then the upload of all its bytes by
    // the uploader: the metadata signed by the author, the datastream (over
    // the parent's as well when parent is not 0) by the uploader.
    vellumcrest_object_version& add_version(vellumcrest_object& object, const std::string& author,
                                            const std::string& uploader, std::uint32_t parent = 0)
    {
        const std::uint32_t id = object.get_next_version_id();
        auto version = std::make_unique<vellumcrest_object_version>();
        version->set_metadata_type(7);
        version->set_version_id(id);
        version->set_parent_version_id(parent);
        set_version_metadata(*version, "version " + std::to_string(id));
        version->set_create_time(45000.5 + id);
        version->sign_metadata(crypto, user(author));
        object.versions().push_back(std::move(version));
        object.set_next_version_id(id + 1);
        audit(object, vellumcrest_audit_action::create_version, author, static_cast<std::int32_t>(id));

        vellumcrest_object_version& added = *object.versions().back();
        added.set_datastream_size(1000);
        added.set_synchronized_datastream_size(1000);
        added.set_complete(true);
        added.set_datastream_check_a(ClearBuffer(("check A " + std::to_string(id)).c_str()));
        added.set_datastream_check_b(ClearBuffer(("check B " + std::to_string(id)).c_str()));
        added.sign_datastream(crypto, parent != 0 ? object.fetch_version(parent, nullptr, false) : nullptr,
                              user(uploader));
        audit(object, vellumcrest_audit_action::upload_version, uploader, static_cast<std::int32_t>(id));
        return added;
    }

    KeySession session;
    vellumcrest_crypto_manager& crypto = session.crypto;
    std::unique_ptr<vellumcrest_user> ann = make_user_with_keys(crypto, "ann", "ann's pass phrase", 2);
    std::unique_ptr<vellumcrest_user> bob = make_user_with_keys(crypto, "bob", "bob's pass phrase");
    std::unique_ptr<vellumcrest_user> carol = make_user_with_keys(crypto, "carol", "carol's pass phrase");
    TestUserSource users;
    symmetric_key object_key;
};

} // namespace vc::test
