#pragma once
// What the office lets a user do to shared objects, free of sessions and
// sockets: every function compares what a client sent with what the store
// holds and refuses with the reason. The requester's name is lower-cased;
// share-list and audit names are compared folded.
#include "engine/foundation/diagnostics/vellumcrest_status.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class vellumcrest_object;
class vellumcrest_object_share_list;
class vellumcrest_user_source;

namespace vc::office {

// A copy of an object or change for other clients: no local key, no lock
// token (the token is the locking client's own).
std::unique_ptr<vellumcrest_object> copy_for_members(const vellumcrest_object& object);

// The members of the list whose entry grants the read bit, lower-cased.
std::vector<std::string> object_readers(const vellumcrest_object& object);
// Whether the (lower-cased) user is one of them.
bool is_reader(const vellumcrest_object& object, const std::string& user);

// A new object as its creator sends it: no id yet; audits by the requester
// only, the first a Create, then at most a Lock and Create Version; a share
// list that is well formed, gives someone the read bit and is one the
// program makes (see check_changed_share_list); a well-formed unique id.
vc::Status check_new_object(const vellumcrest_object& object, const std::string& requester,
                            const vellumcrest_user_source& users);

// A change of the stored object: audits by the requester only, none a
// Create, the first numbered after the stored newest ("object changed
// meanwhile"); each audit allowed by the requester's permission bits and by
// the lock state it finds (a lock needs an unlocked object; version,
// metadata and share-list changes and an unlock need the requester's lock).
// A metadata change that keeps the unique id (notes, tasks) is allowed by
// the edit-properties bits as well.
vc::Status check_object_change(const vellumcrest_object& stored, const vellumcrest_object& change,
                               const std::string& requester);

// The share list a change leaves, against the stored one (before). A list
// the change gives the object (Modify Share List) is one the program makes:
// every entry names a user of the office, whatever its rights (a name nobody
// holds yet would hand its rights to whoever is added under it later), and
// a member holds every right (without one nobody could change the list
// again). A member who leaves may not take the last member with every right
// with him; a list that held none before stays open to leaving.
vc::Status check_changed_share_list(const vellumcrest_object_share_list& before,
                                    const vellumcrest_object& change, const vellumcrest_object& merged,
                                    const vellumcrest_user_source& users);

// A change sent with the other object changes (request 60) holds no Upload
// Version: a version's size, completion and checks reach the office only
// with the chunk of bytes they describe, where the datastream signature is
// verified.
vc::Status check_change_without_upload(const vellumcrest_object& stored, const vellumcrest_object& change);

// Whether the change gives the object a new unique id (Modify Metadata).
bool change_sets_unique_id(const vellumcrest_object& change);

// A delete by the requester: the delete bit on the stored object.
vc::Status check_object_delete(const vellumcrest_object& stored, const std::string& requester);

} // namespace vc::office
