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
// list that is well formed and gives someone the read bit; a well-formed
// unique id.
vc::Status check_new_object(const vellumcrest_object& object, const std::string& requester);

// A change of the stored object: audits by the requester only, none a
// Create, the first numbered after the stored newest ("object changed
// meanwhile"); each audit allowed by the requester's permission bits and by
// the lock state it finds (a lock needs an unlocked object; version,
// metadata and share-list changes and an unlock need the requester's lock).
// A metadata change that keeps the unique id (notes, tasks) is allowed by
// the edit-properties bits as well.
vc::Status check_object_change(const vellumcrest_object& stored, const vellumcrest_object& change,
                               const std::string& requester);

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
