#pragma once
// What the versions dialog asks of the documents controller: versions
// rebuilt into clear files, the user asked to close a file before it goes,
// the comparison of two files, one version exported or archived, whether the
// document is checked out here, and the user's folders, warnings, options
// and applications. The controller implements it; the dialog tests record it.
#include <QString>
#include <QStringList>

#include <cstdint>

class Prompter;
class QWidget;

class DocumentVersionsServices
{
public:
    virtual ~DocumentVersionsServices() = default;

    virtual QString GetCurrentUserName() const = 0;
    virtual Prompter& GetPrompter() = 0;

    // Rebuilds one version into the file through the reconstruction dialog.
    // On false, aborted tells that the user stopped it, needs_download that
    // the version's content is not stored here.
    virtual bool WriteVersionFile(std::int64_t object_id, std::uint32_t version, const QString& path,
                                  bool& aborted, bool& needs_download, QWidget* parent) = 0;
    // Until the file can be opened, asks the user to close it, with the
    // reason; cancelled is the user's Cancel. False also when it does not
    // exist.
    virtual bool CanOpenVersionFile(const QString& path, const QString& reason, bool& cancelled,
                                    QWidget* parent) = 0;
    // The comparison of the older file with the newer one, to the output.
    virtual bool ShowVersionDifferences(const QString& older, const QString& newer,
                                        const QString& output) = 0;
    virtual bool ExportVersion(std::int64_t object_id, std::uint32_t version, QWidget* parent) = 0;
    virtual bool ArchiveVersion(std::int64_t object_id, std::uint32_t version, QWidget* parent) = 0;
    virtual bool IsDocumentOpenForEditing(std::int64_t object_id) const = 0;
    // The share of the document's running upload already sent, from 0 to 1;
    // 0 when none runs.
    virtual double DocumentUploadProgress(std::int64_t object_id) const = 0;

    // A path in the user's temporary folder for the file name, which names
    // no entry yet; empty when the name cannot be a file name there.
    virtual QString CreateVersionTempFileName(const QString& file_name) = 0;
    // The warning about clear copies on disk, unless the user hid it.
    virtual void WarnAboutClearCopies(QWidget* parent) = 0;
    // The files to secure deletion, without a question.
    virtual bool DeleteVersionFilesSecurely(const QStringList& files) = 0;
    // The document name's type is on the user's trust list.
    virtual bool IsTrustedVersionType(const QString& name) const = 0;
    // The file to its application, or to the chooser; false when it failed.
    virtual bool LaunchVersionFile(const QString& path, bool open_with, QWidget* owner) = 0;
};
