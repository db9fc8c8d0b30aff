#pragma once
// The archive wizard's names in one place: its pages' templates and
// pictures, the controls' ids (object names are the decimal ids), the message
// its worker posts, and every text it shows.
#include <cstdint>

namespace vc::backup {

// Templates of the pages.
inline constexpr int kArchiveFileListTemplate = 115;
inline constexpr int kArchivePasswordTemplate = 116;
inline constexpr int kArchiveWaitTemplate = 117;

// Banner pictures of the pages.
inline constexpr int kArchiveFileListImage = 91;
inline constexpr int kArchivePasswordImage = 84;
inline constexpr int kArchiveWaitImage = 120;

// Controls.
inline constexpr int kIdArchiveDocuments = 1070;
inline constexpr int kIdArchiveName = 1074;
inline constexpr int kIdArchiveBrowse = 1338;
inline constexpr int kIdArchivePhrase = 1057;
inline constexpr int kIdArchiveConfirmation = 1060;
inline constexpr int kIdArchiveUnmask = 1113;
inline constexpr int kIdArchiveCapsLock = 1112;
inline constexpr int kIdArchiveReadMe = 1075;
inline constexpr int kIdArchiveStatus = 1068;
inline constexpr int kIdArchiveProgress = 1077;

// Read-me text of the secret phrase page.
inline constexpr int kArchiveReadMeWarning = 14;

// Posted by the worker to the wait page: first 1 when the archive was built.
inline constexpr std::uint32_t kArchiveCompleteMessage = 0x0400 + 1;

inline constexpr int kArchiveProgressStep = 5;
inline constexpr int kArchiveProgressMilliseconds = 250;

inline constexpr const char* kArchiveCaption = "Vellumcrest - Save Archive";
inline constexpr const char* kArchiveMessageCaption = "Vellumcrest";
inline constexpr const char* kArchiveErrorCaption = "Error";

// File list page.
inline constexpr const char* kArchiveIntroText =
    "This wizard will create a Vellumcrest Archive file containing your document(s).  The encrypted Archive "
    "will be saved to your local hard disk.";
inline constexpr const char* kArchiveNameLabel = "Archive file name:";
inline constexpr const char* kArchiveDocumentsLabel = "These documents will be included in the Archive:";
inline constexpr const char* kArchiveBrowseButton = "&Browse...";
inline constexpr const char* kArchiveDocumentColumn = "Document Name";
inline constexpr const char* kArchiveNamePattern = "%1.archive.exe";
inline constexpr const char* kArchiveChooserTitle = "New Archive File Name";
inline constexpr const char* kArchiveNameTitle = "Invalid Archive Name";
inline constexpr const char* kArchiveNameEmptyText = "The archive name cannot be empty";

// Secret phrase page.
inline constexpr const char* kArchivePhraseLabel =
    "Enter a secret phrase for the Archive (do not use your password):";
inline constexpr const char* kArchiveConfirmLabel = "Confirm Secret Phrase:";
inline constexpr const char* kArchiveUnmaskButton = "&Unmask";
inline constexpr const char* kArchiveCapsLockButton = "Caps Lock";
inline constexpr const char* kArchiveReadMeButton = "&Read Me";
inline constexpr const char* kArchiveNoPhraseQuestion =
    "Without a secret phrase, this archive is insecure.\nAre you sure you don't want to set a secret phrase?";
inline constexpr const char* kArchivePhraseTitle = "Invalid Secret Phrase";
inline constexpr const char* kArchivePhraseMismatchText = "The secret phrase did not match the confirmation";
// The extractor reads phrases of up to this many bytes (archive_format.h).
inline constexpr const char* kArchivePhraseLimitText =
    "The secret phrase can be up to 1024 bytes long; a letter beyond plain ASCII takes two to four.";
inline constexpr const char* kArchivePhraseTooLongText = "The secret phrase is longer than 1024 bytes";

// Wait page.
inline constexpr const char* kArchiveCreatingText = "Creating Archive...";
inline constexpr const char* kArchiveFinishedText = "Finished.";
inline constexpr const char* kArchiveFailedText = "Error: could not create Archive.";
inline constexpr const char* kArchiveCloseButton = "Close";
inline constexpr const char* kArchiveThreadFailedText =
    "Error: Save Archive failed. Unable to start sending thread.";
inline constexpr const char* kArchiveThreadFailedLog =
    "CArchivePageWait::SaveArchive: can't start save archive thread";
inline constexpr const char* kArchiveFailedLog =
    "CArchivePageWait::OnSendComplete - SaveArchive failed: Archive creation failed";

} // namespace vc::backup
