#pragma once
// How the main window turns an engine code (window message 3025 + code)
// into the index the central interface's dispatch takes: response indexes
// 0 to 13 for codes 17 to 31, notification indexes 0 to 9 for codes 34 to
// 38 and 41 to 45. Other codes have none.
#include <cstdint>
#include <optional>

namespace vc::shell {

inline constexpr std::int32_t kResponseIndexCount = 14;
enum ResponseIndex : std::int32_t {
    kSucceededIndex = 0,
    kFailedIndex = 1,
    kDuplicateIndex = 2,
    kRefusedForSomeUsersIndex = 3,
    kUploadStartedIndex = 4,
    kUploadStartedAgainIndex = 5,
    kUploadAbortedIndex = 6,
    kUploadMismatchIndex = 7,
    kUploadProgressIndex = 8,
    kUploadCompleteIndex = 9,
    kDownloadStartedIndex = 10,
    kDownloadAbortedIndex = 11,
    kDownloadProgressIndex = 12,
    kDownloadCompleteIndex = 13,
};

inline constexpr std::int32_t kNotificationIndexCount = 10;
enum NotificationIndex : std::int32_t {
    kUserActivityIndex = 0,
    kUserModifiedIndex = 1,
    kOfficeDataChangedIndex = 2,
    kShareGroupsChangedIndex = 3,
    kObjectsCreatedIndex = 4,
    kObjectsModifiedIndex = 5,
    kObjectsRemovedIndex = 6,
    kChatOpenedIndex = 7,
    kChatMessageIndex = 8,
    kChatLeftIndex = 9,
};

std::optional<std::int32_t> ResponseIndexOfCode(std::int32_t code);
std::optional<std::int32_t> NotificationIndexOfCode(std::int32_t code);

} // namespace vc::shell
