#pragma once
// The callbacks the engine is given when the main window creates it: the
// class tags of the user interface's serialized objects by object kind and
// state kind, their default objects, the key-expiry period of a policy, the
// unique id of an object, the user-manager log message, the transfer
// tuning, the notification sink and the session-end hook.
//
// Kinds and state kinds come from stored objects, so a kind a callback does
// not serve answers "none" (tag 0, no object) with a log line, and the
// engine refuses that object. Object kinds: 1 documents, 2 messages, 3
// backup jobs. State kinds: 1 documents, 2 messages, 3 backup, 5 chat (4
// has none).
#include "engine/protocol/client/vellumcrest_client_callbacks.h"

#include <cstdint>
#include <memory>

namespace vc::shell {

// The tag the class callbacks answer for a kind they do not serve.
inline constexpr std::uint32_t kNoClassTag = 0;
// What the key-expiry callback answers for an object that is no policy.
inline constexpr std::int32_t kDefaultKeyExpiryMonths = 24;

std::uint32_t GetHeaderObjectClassCallback(std::uint32_t kind);
std::uint32_t GetMetadataObjectClassCallback(std::uint32_t kind);
std::uint32_t GetVersionMetadataObjectClassCallback(std::uint32_t kind, std::uint32_t metadata_kind);
std::uint32_t GetPrivateDataObjectClassCallback(std::uint32_t kind);
std::uint32_t GetPersistentStateObjectClassCallback(std::uint32_t state_kind);
std::uint32_t GetChatClassTag();
// Built through the front-end object builder; none while the area's class
// has not registered.
std::unique_ptr<vellumcrest_serialized_object> GetPrivateDataDefaultObjectCallback(std::uint32_t kind);
std::unique_ptr<vellumcrest_serialized_object>
GetPersistentStateDefaultObjectCallback(std::uint32_t state_kind);
std::int32_t GetKeyExpiryMonthsCallback(const vellumcrest_serialized_object& office_options);
// Whether the received office policy weakens any security setting of the
// stored one (LoweredOfficeOptions), logging which; a policy of another class
// counts as weaker.
bool OfficePolicyLoweredCallback(const vellumcrest_serialized_object& stored,
                                 const vellumcrest_serialized_object& received);
void GetUniqueIDCallback(std::uint32_t kind, const vellumcrest_serialized_object& header,
                         vellumcrest_object_unique_id& unique_id);
// The log of a user-manager change as a message (kind 2) from the user to
// himself: subject "User Manager Log (user) YYYY-MM-DD hh:mm:ss" in local
// time, the log text as its body, no unique id, the user's full share.
void UserManagerLogCallback(const std::string& user_name, std::int64_t time, const std::string& log_text,
                            std::uint32_t& kind, std::unique_ptr<vellumcrest_serialized_object>& header,
                            std::unique_ptr<vellumcrest_serialized_object>& metadata,
                            vellumcrest_object_unique_id& unique_id,
                            vellumcrest_object_share_list& share_list);
// Runs the session end of the one central interface (none: nothing to store).
void StoreStateCallback(bool flag);

// All 19 callbacks in the engine's order; notifications go to the window
// named by user_data (0 drops them).
vellumcrest_client_callbacks MakeEngineCallbacks(std::uintptr_t user_data);

} // namespace vc::shell
