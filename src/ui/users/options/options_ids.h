#pragma once
// The control ids and fixed texts of the options dialog and its pages, in one
// place for the pages and their tests. Pages find their controls by these
// ids; two pages may use the same id for the same kind of control.
namespace vc::users {

inline constexpr const char* kOptionsTitle = "Vellumcrest - Options";
inline constexpr const char* kOptionsMessageCaption = "Vellumcrest";
inline constexpr const char* kDiscardChangesText = "Are you sure you want to discard your changes?";

// Tab texts, in the tab order.
inline constexpr const char* kDocumentsTab = "Documents";
inline constexpr const char* kMessagesTab = "Messages";
inline constexpr const char* kChatTab = "Chat";
inline constexpr const char* kSecurityTab = "Security";
inline constexpr const char* kExtensionsTab = "Extensions";
inline constexpr const char* kLocalTab = "Local";
inline constexpr const char* kOtherTab = "Other";

// Local page.
inline constexpr int kIdMapi = 1119;
inline constexpr int kIdSmtp = 1142;
inline constexpr int kIdSmtpServer = 1438;
inline constexpr int kIdDocumentSoundChoice = 1205;
inline constexpr int kIdDocumentSoundPath = 1304;
inline constexpr int kIdDocumentSoundTest = 1198;
inline constexpr int kIdDocumentSoundBrowse = 1417;
inline constexpr int kIdMessageSoundChoice = 1206;
inline constexpr int kIdMessageSoundPath = 1342;
inline constexpr int kIdMessageSoundTest = 1239;
inline constexpr int kIdMessageSoundBrowse = 1422;
inline constexpr int kIdChatSoundChoice = 1494;
inline constexpr int kIdChatSoundPath = 1349;
inline constexpr int kIdChatSoundTest = 1256;
inline constexpr int kIdChatSoundBrowse = 1051;
inline constexpr const char* kUnableToPlaySoundText = "Unable to play sound.";

// Documents page.
inline constexpr int kIdDoubleClickAction = 1409;
inline constexpr int kIdOtherFilesAction = 1411;
inline constexpr int kIdRecentDocumentCount = 1315;
inline constexpr int kIdDocumentFolderDefault = 1408;
inline constexpr int kIdShowCheckInOptions = 1279;
inline constexpr int kIdShowDeletePrompt = 1204;
inline constexpr int kIdCreatedDocumentBalloons = 1492;
inline constexpr int kIdModifiedDocumentBalloons = 1483;
inline constexpr int kIdSecureDeleteImported = 1100;

// Security page.
inline constexpr int kIdInactivityTimeout = 1102;
inline constexpr int kIdInactivityMinutes = 1343;
// The warning boxes in the order of WarningShowFlag.
inline constexpr int kIdWarningBoxes[] = {1096, 1101, 1097, 1098, 1467, 1099, 1103, 1468};

// Other page.
inline constexpr int kIdAutoDownload = 1515;
inline constexpr int kIdAutoDownloadLimit = 1435;
inline constexpr int kIdAutoDownloadSpin = 1094;
inline constexpr int kIdFilterList = 1199;
inline constexpr int kIdShowFilterCounts = 1516;
inline constexpr int kIdOnlineUserBalloons = 1513;

// Extensions page.
inline constexpr int kIdTrustListEnabled = 1133;
inline constexpr int kIdAddExtensionText = 1436;
inline constexpr int kIdAddExtension = 1270;
inline constexpr int kIdRemoveExtension = 1063;
inline constexpr int kIdExtensionList = 1244;
// The policy's Trust List Warning.
inline constexpr int kTrustListWarning = 6;

// Messages page (the double-click list and the prompt box share the
// Documents page's ids).
inline constexpr int kIdMarkReadInPreview = 1144;
inline constexpr int kIdUseReplyPrefix = 1183;
inline constexpr int kIdReplyPrefix = 1433;
inline constexpr int kIdUseForwardPrefix = 1184;
inline constexpr int kIdForwardPrefix = 1443;
inline constexpr int kIdLineLengthLabel = 1185;
inline constexpr int kIdLineLength = 1314;
inline constexpr int kIdMessageBalloons = 1511;
inline constexpr int kIdMessageSpellCheck = 1512;

// Chat page.
inline constexpr int kIdChatBalloons = 1518;
inline constexpr int kIdChatSpellCheck = 1533;

} // namespace vc::users
