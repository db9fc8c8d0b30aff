// Whether a file can be opened now, asking the user to close it elsewhere.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "platform/vc_file.h"
#include "ui/components/ports/prompter.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/shell/local_folders/local_folders.h"
#include "ui/shell/ports/main_frame_port.h"
#include "ui/shell/secure_delete/open_files_look.h"

#include <cerrno>

namespace {

// %1 is the path, %2 the caller's reason.
constexpr const char* kFileOpenElsewhereText =
    "The following document is currently open in a native application:\n\n%1\n\n%2\n\nDo you wish to retry?";
constexpr const char* kNotARegularFileText =
    "The following is not a regular file (it is a folder, a link or a special file), so it cannot be used "
    "as the document's file:\n\n%1";

// True when something other than a regular file stands at path (a link is
// seen as the link): no other program closing it would make it one.
bool IsThereButNoRegularFile(const QString& path)
{
    // A failed status counts as false, so the caller goes on to its retry question instead of
    // naming a wrong cause.
    vc::platform::EntryStatus status;
    if (vc::platform::real_file_system().status(path.toStdString(), status) != 0)
        return false;
    return status.kind != vc::platform::EntryKind::file;
}

bool Probe(int mode, const QString& path, int* error, vc::shell::OpenFilesLook* look)
{
    switch (mode) {
    case CDocInterface::kOpenRead:
        return vc::shell::LocalFolders::CanOpenFileRead(path, error, look);
    case CDocInterface::kOpenWrite:
        return vc::shell::LocalFolders::CanOpenFileWrite(path, error, look);
    case CDocInterface::kOpenExclusive:
        return vc::shell::LocalFolders::CanOpenFileExclusive(path, error, look);
    // An unknown mode is a caller's mistake and ends in a fatal error, not in an answer that would
    // look like a file in use.
    default:
        VC_FATAL_TEXT("CDocInterface::CanOpenFile", "unknown open mode");
    }
}

} // namespace

// Probes the file until it opens, the user gives up or the session ends; true comes only from a
// successful probe. Without a reason there is nothing to ask, so one silent probe decides. A
// caller that passes cancelled can tell Cancel from the other ways to get false.
bool CDocInterface::CanOpenFile(int mode, const QString& path, const QString* reason, bool* cancelled,
                                QWidget* parent, vc::shell::OpenFilesLook* look)
{
    if (path.isEmpty())
        VC_FATAL_TEXT("CDocInterface::CanOpenFile", "no path");
    // Cleared before any return, so the caller never reads an old value; only the Cancel answer
    // sets it.
    if (cancelled != nullptr)
        *cancelled = false;
    int error = 0;
    if (reason == nullptr)
        return Probe(mode, path, &error, look);

    // Cancel is offered only when the caller can be told about it.
    const PromptButtons buttons = cancelled != nullptr ? PromptButtons::YesNoCancel : PromptButtons::YesNo;
    for (;;) {
        if (Probe(mode, path, &error, look))
            return true;
        // Nothing holds a file that is not there.
        if (error == ENOENT || error == ENOTDIR)
            return false;
        // Asked after the probe failed and before the retry question, because retrying could not
        // help here.
        if (IsThereButNoRegularFile(path)) {
            LogMessage("CDocInterface::CanOpenFile - the path is no regular file");
            ports_.prompter.Prompt(parent, QString::fromLatin1(kNotARegularFileText).arg(path),
                                   QStringLiteral("Vellumcrest"), PromptIcon::Warning, PromptButtons::Ok);
            return false;
        }
        // Both texts go in with one arg call, so a "%2" inside the path stays as it is and is not
        // replaced by the reason.
        const PromptAnswer answer =
            ports_.prompter.Prompt(parent, QString::fromLatin1(kFileOpenElsewhereText).arg(path, *reason),
                                   QStringLiteral("Vellumcrest"), PromptIcon::Warning, buttons);
        // Files may have been opened or closed elsewhere while the user read the question.
        if (look != nullptr)
            look->UserAnswered();
        // The session can change while the question is open. This comes before the answer is read,
        // so even Yes starts no new probe once the session is neither online nor offline, and
        // cancelled stays false.
        const vc::shell::FrameSessionState state = ports_.frame.GetSessionState();
        if (state != vc::shell::FrameSessionState::Online && state != vc::shell::FrameSessionState::Offline)
            return false;
        if (answer == PromptAnswer::Cancel && cancelled != nullptr) {
            *cancelled = true;
            return false;
        }
        // Yes goes round the loop to a fresh probe; No ends it with cancelled still false.
        if (answer != PromptAnswer::Yes)
            return false;
    }
}
