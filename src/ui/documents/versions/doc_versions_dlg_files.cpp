// The versions dialog's clear files: written once per version for View and
// Compare, read-only, and handed to secure deletion when the dialog closes.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/utilities/vellumcrest_path_names.h"
#include "engine/foundation/utilities/vellumcrest_utilities_files.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/snapshots/vellumcrest_object_version_info.h"
#include "ui/components/ports/prompter.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/ports/document_edit_dialog_params.h"
#include "ui/documents/versions/doc_versions_dlg.h"
#include "ui/documents/versions/document_versions_services.h"
#include "ui/documents/versions/versions_list_ctrl.h"

#include <QGuiApplication>

#include <algorithm>
#include <vector>

namespace {

// The name before its extension and the extension of the document.
struct VersionsNameParts
{
    // The part that VersionsFileName lets shrink; the extension and the version text are never
    // cut.
    QString base;
    QString extension;
};

// Both parts come from the decrypted header object. A null header or one of another type makes the
// cast null, and the result is false with the parts left untouched.
bool VersionsNamePartsOf(const vellumcrest_object_info& info, VersionsNameParts& parts)
{
    const auto* document = dynamic_cast<const VellumcrestDocument*>(info.header_object.get());
    if (document == nullptr)
        return false;
    parts.base = QString::fromStdString(document->GetNameWithoutExtension());
    parts.extension = QString::fromStdString(document->GetExtension());
    return true;
}

// "<base> <middle>.<extension>", without the dot when there is no extension;
// the base shortened so a long document name with the middle added is
// still one file name.
QString VersionsFileName(const VersionsNameParts& parts, const QString& middle)
{
    // Everything that must survive shortening goes into the tail. With base "Plan", middle
    // "(version 3)" and extension "docx" the tail is " (version 3).docx" and the name "Plan
    // (version 3).docx".
    QString tail = QLatin1Char(' ') + middle;
    if (!parts.extension.isEmpty())
        tail += QLatin1Char('.') + parts.extension;
    return QString::fromStdString(vc::FittedFileName(parts.base.toStdString(), tail.toStdString()));
}

// Qt keeps override cursors on a stack, so each set needs exactly one restore. Copying is deleted
// because a copy's destructor would restore a second time.
class VersionsWaitCursor
{
public:
    VersionsWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~VersionsWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    VersionsWaitCursor(const VersionsWaitCursor&) = delete;
    VersionsWaitCursor& operator=(const VersionsWaitCursor&) = delete;
};

} // namespace

bool CDocVersionsDlg::PrepareVersionFile(std::uint32_t version, QString& path, bool warn)
{
    QString written;
    // An entry in the map is not enough: the file may have been removed since it was written, and
    // then it is built again.
    if (version_files_.Lookup(version, written) && FileExists(written.toStdString())) {
        path = written;
        return true;
    }
    // Reached only when a new clear copy is about to be written; reusing one does not warn again.
    if (warn)
        services_.WarnAboutClearCopies(this);
    VersionsNameParts parts;
    if (!VersionsNamePartsOf(*params_.info, parts)) {
        LogMessage("CDocVersionsDlg::PrepareVersionFile - the document's header did not read");
        return false;
    }
    const QString target = services_.CreateVersionTempFileName(
        VersionsFileName(parts, QStringLiteral("(version %1)").arg(version)));
    if (target.isEmpty())
        return false;
    bool aborted = false;
    bool needs_download = false;
    if (services_.WriteVersionFile(static_cast<std::int64_t>(params_.info->object_id), version, target,
                                   aborted, needs_download, this)) {
        // A failure here is only logged: the copy is complete and still has to be recorded below,
        // or closing the dialog would not delete it.
        if (!SetFileReadOnly(target.toStdString(), true))
            LogMessage("CDocVersionsDlg::PrepareVersionFile - the file could not be made read-only");
        version_files_.SetAt(version, target);
        path = target;
        return true;
    }
    // A user who stopped the rebuild gets no message.
    if (!aborted && needs_download)
        prompter().Prompt(this, QString::fromLatin1(kVersionsNeedsDownload), windowTitle(),
                          PromptIcon::Information, PromptButtons::Ok);
    return false;
}

void CDocVersionsDlg::OnView()
{
    // With several rows selected only the first is viewed.
    const QList<int> rows = List().SelectedRows();
    if (rows.isEmpty() || !IsReady(VersionAt(rows.front())))
        return;
    QString path;
    if (!PrepareVersionFile(VersionAt(rows.front()).version_id, path, true))
        return;
    bool launched = false;
    {
        // The inner block ends the wait cursor before the failure prompt appears.
        const VersionsWaitCursor wait;
        const bool trusted = services_.IsTrustedVersionType(DocumentName());
        // A reused copy skipped this step in PrepareVersionFile, so it is repeated before every
        // launch.
        SetFileReadOnly(path.toStdString(), true);
        // A type that is not on the trust list goes to the application chooser instead of straight
        // to its application.
        launched = services_.LaunchVersionFile(path, !trusted, this);
    }
    if (!launched)
        prompter().Prompt(this, QString::fromLatin1(kVersionsLaunchFailed), windowTitle(),
                          PromptIcon::Warning, PromptButtons::Ok);
}

void CDocVersionsDlg::OnCompare()
{
    const QList<int> rows = List().SelectedRows();
    if (rows.size() != 2)
        return;
    const vellumcrest_object_version_info* older = &VersionAt(rows.at(0));
    const vellumcrest_object_version_info* newer = &VersionAt(rows.at(1));
    // Order follows the version numbers, not the rows: a selection of versions 5 and 2 compares 2
    // as older with 5 as newer.
    if (older->version_id > newer->version_id)
        std::swap(older, newer);
    if (!IsReady(*older) || !IsReady(*newer))
        return;
    QString older_path;
    QString newer_path;
    // Only the first call may warn, so one comparison does not show the warning twice. If the
    // older version fails, the newer is not built.
    if (!PrepareVersionFile(older->version_id, older_path, true) ||
        !PrepareVersionFile(newer->version_id, newer_path, false))
        return;
    VersionsNameParts parts;
    if (!VersionsNamePartsOf(*params_.info, parts))
        return;
    // Versions 2 and 5 give the middle "(version 2 to version 5)", which keeps the output's name
    // apart from those of the two inputs.
    const QString output = services_.CreateVersionTempFileName(VersionsFileName(
        parts, QStringLiteral("(version %1 to version %2)").arg(older->version_id).arg(newer->version_id)));
    if (output.isEmpty())
        return;
    services_.ShowVersionDifferences(older_path, newer_path, output);
}

bool CDocVersionsDlg::DeleteVersionFiles()
{
    // The paths are copied out first, so the map is not being walked while a prompt waits for the
    // user.
    std::vector<QString> written;
    version_files_.ForEach([&written](std::uint32_t, const QString& path) { written.push_back(path); });
    QStringList deletable;
    const QString reason = QString::fromLatin1(kVersionsCloseToDelete);
    for (const QString& path : written) {
        if (!FileExists(path.toStdString()))
            continue;
        bool cancelled = false;
        // Files are only collected here. A Cancel at a later file returns with nothing deleted and
        // the map whole, so the next close goes through all of them again.
        if (services_.CanOpenVersionFile(path, reason, cancelled, this))
            deletable << path;
        else if (cancelled)
            return false;
    }
    // Forgotten only once no prompt can cancel any more; a later PrepareVersionFile would write
    // afresh.
    version_files_.RemoveAll();
    if (!deletable.isEmpty())
        services_.DeleteVersionFilesSecurely(deletable);
    return true;
}
