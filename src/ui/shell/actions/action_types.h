#pragma once
// The 63 action types: 0 to 30 each make one engine request, 31 to 62 run a
// deferred step of an area controller on the user-interface thread. One
// table row per type holds the name shown in "%s failed." (request types
// only; 26 to 28 share theirs) and the payload the record must carry when it
// is sent or run. A record without it is the program's own bug and fatal.
#include <cstdint>

class Action;

namespace vc::shell {

// The source file name the fatal errors of the queue carry.
inline constexpr const char* kCentralInterfaceFile = "CentralInterface";

inline constexpr std::int32_t kFirstActionType = 0;
inline constexpr std::int32_t kLastRequestActionType = 30;
inline constexpr std::int32_t kLastActionType = 62;

// The types the queue and the pump name.
enum ActionType : std::int32_t {
    kModifyCurrentUser = 0,
    kChangeUserStatus = 1,
    kModifyUserOptions = 2,
    kModifyOfficeOptions = 3,
    kModifyUserAndOfficeOptions = 4,
    kManageUsers = 6,
    kSetShareGroups = 7,
    kSetPrivateData = 8,
    kCreateObjects = 9,
    kModifyMetadata = 12,
    kModifySharelist = 13,
    kCreateVersion = 16,
    kModifyVersionMetadata = 17,
    kRollbackVersion = 18,
    kUploadVersion = 19,
    kAbortUploadVersion = 20,
    kDownloadVersions = 21,
    kAbortDownloadVersions = 22,
    kDisconnectWithWarnings = 31,
    kFinishDisconnect = 32,
    kReopenUserManager = 34,
};

inline bool IsRequestActionType(std::int32_t type)
{
    return type >= kFirstActionType && type <= kLastRequestActionType;
}

inline bool IsLocalStepActionType(std::int32_t type)
{
    return type > kLastRequestActionType && type <= kLastActionType;
}

// Types 16 to 18: the requests on an object's versions, which the engine
// refuses while a transfer of the object is queued or running.
inline bool IsVersionRequestActionType(std::int32_t type)
{
    return type == kCreateVersion || type == kModifyVersionMetadata || type == kRollbackVersion;
}

// The request type's name; fatal outside 0 to 30.
const char* ActionTypeToName(std::int32_t type);

// Whether the record carries what its type needs when it is sent or run
// (types 0 to 62).
bool HasRequiredPayload(const Action& action);

} // namespace vc::shell
