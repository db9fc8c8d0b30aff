// What the versions dialog asks of the controller, over the controller's own
// services and the user's folders, warnings, options and applications.
#include "ui/components/shell/launch_native_app.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/local_folders/local_folders.h"
#include "ui/shell/options/user_options.h"

namespace {

// The warning about clear copies of versions written to disk.
constexpr int kClearCopiesWarning = 1;

} // namespace

bool CDocInterface::WriteVersionFile(std::int64_t object_id, std::uint32_t version, const QString& path,
                                     bool& aborted, bool& needs_download, QWidget* parent)
{
    return WriteVersionsToDisk(nullptr, object_id, version, path, false, true, aborted, needs_download,
                               parent);
}

bool CDocInterface::CanOpenVersionFile(const QString& path, const QString& reason, bool& cancelled,
                                       QWidget* parent)
{
    return CanOpenFile(kOpenExclusive, path, &reason, &cancelled, parent);
}

bool CDocInterface::ShowVersionDifferences(const QString& older, const QString& newer, const QString& output)
{
    return ShowDifferences(older, newer, output);
}

// A version chosen in the dialog is written without marking the document
// read or asking about receipts: the user reviews versions there, and an
// older version is not the one a receipt speaks of.
bool CDocInterface::ExportVersion(std::int64_t object_id, std::uint32_t version, QWidget* parent)
{
    return ExportDocument(object_id, static_cast<std::int32_t>(version), parent, true, nullptr);
}

bool CDocInterface::ArchiveVersion(std::int64_t object_id, std::uint32_t version, QWidget* parent)
{
    return ArchiveDocuments({object_id}, static_cast<std::int32_t>(version), parent, true);
}

bool CDocInterface::IsDocumentOpenForEditing(std::int64_t object_id) const
{
    return HasStateObject() && IsOpenForEditing(object_id);
}

double CDocInterface::DocumentUploadProgress(std::int64_t object_id) const
{
    double progress = 0.0;
    if (!HasStateObject() || !GetStateObject().GetUploadProgress(object_id, progress) || progress < 0.0)
        return 0.0;
    return progress;
}

QString CDocInterface::CreateVersionTempFileName(const QString& file_name)
{
    return ports_.folders.CreateTempFileName(file_name);
}

void CDocInterface::WarnAboutClearCopies(QWidget* parent)
{
    ports_.central.DoWarning(kClearCopiesWarning, parent);
}

bool CDocInterface::DeleteVersionFilesSecurely(const QStringList& files)
{
    return ports_.folders.DeleteFilesSecurely(files, false);
}

bool CDocInterface::IsTrustedVersionType(const QString& name) const
{
    return ports_.central.GetUserOptions().IsTrustedFileType(name.toStdString());
}

bool CDocInterface::LaunchVersionFile(const QString& path, bool open_with, QWidget* owner)
{
    return LaunchNativeApp(path, owner, open_with, QString(), ports_.launcher);
}
