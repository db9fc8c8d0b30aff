/*
 * Answers the dialog's calls from public fields that a test sets beforehand, and keeps what was
 * asked in other fields that the test reads afterwards. Exports, archives, launches and deletions
 * touch no file. Only WriteVersionFile creates one, at whatever path it is given, such as one from
 * CreateVersionTempFileName. The temporary folder lives as long as the recorder and is removed
 * with it, files included.
 */
#pragma once
// The documents controller as the versions dialog sees it, recording what
// the dialog asks: version files written into a temporary folder (with the
// number's text as content), files asked to be closed, comparisons, exports,
// archives, launches and the files handed to secure deletion.
#include "support/ui/scripted_prompter.h"
#include "ui/documents/versions/document_versions_services.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace vc::test {

class VersionsServicesRecorder : public DocumentVersionsServices
{
public:
    QString GetCurrentUserName() const override { return user_name; }
    Prompter& GetPrompter() override { return prompter; }

    bool WriteVersionFile(std::int64_t /*object_id*/, std::uint32_t version, const QString& path,
                          bool& aborted, bool& needs_download, QWidget* /*parent*/) override
    {
        aborted = false;
        // With missing_versions = {3}, asking for 3 returns false with needs_download set and
        // leaves no entry in writes, while 2 goes on to be written.
        needs_download = missing_versions.count(version) != 0;
        if (needs_download)
            return false;
        // Recorded before the file is opened, so an entry means an attempt. A failed open returns
        // false with both flags false, which tells it apart from a missing version.
        writes.push_back(version);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(QByteArray::number(version));
        return true;
    }
    bool CanOpenVersionFile(const QString& path, const QString& reason, bool& cancelled,
                            QWidget* /*parent*/) override
    {
        close_requests.push_back(path);
        // Paths accumulate, but only the latest reason is kept.
        close_reason = reason;
        cancelled = cancel_close;
        return !cancel_close;
    }
    bool ShowVersionDifferences(const QString& older, const QString& newer, const QString& output) override
    {
        comparisons.push_back({older, newer, output});
        return true;
    }
    bool ExportVersion(std::int64_t object_id, std::uint32_t version, QWidget* /*parent*/) override
    {
        exports.push_back({object_id, version});
        return true;
    }
    bool ArchiveVersion(std::int64_t object_id, std::uint32_t version, QWidget* /*parent*/) override
    {
        archives.push_back({object_id, version});
        return true;
    }
    bool IsDocumentOpenForEditing(std::int64_t /*object_id*/) const override { return open_for_editing; }
    double DocumentUploadProgress(std::int64_t /*object_id*/) const override { return upload_progress; }
    QString CreateVersionTempFileName(const QString& file_name) override
    {
        // Only joins folder and name: no file is created, and the same name gives the same path
        // again.
        return QDir(folder.path()).filePath(file_name);
    }
    void WarnAboutClearCopies(QWidget* /*parent*/) override { ++warnings; }
    bool DeleteVersionFilesSecurely(const QStringList& files) override
    {
        // The files stay on disk, so a test has to check this list and not whether a file is gone.
        deleted += files;
        return true;
    }
    bool IsTrustedVersionType(const QString& /*name*/) const override { return trusted; }
    bool LaunchVersionFile(const QString& path, bool open_with, QWidget* /*owner*/) override
    {
        // Recorded whatever launch_works says, so a failed launch is listed too.
        launches.push_back({path, open_with});
        return launch_works;
    }

    struct Comparison
    {
        QString older;
        QString newer;
        QString output;
    };
    struct Launch
    {
        QString path;
        bool open_with = false;
    };

    QString user_name = QStringLiteral("alice");
    ScriptedPrompter prompter;
    QTemporaryDir folder;
    std::set<std::uint32_t> missing_versions;
    bool cancel_close = false;
    bool open_for_editing = false;
    bool trusted = false;
    bool launch_works = true;
    double upload_progress = 0.0;

    std::vector<std::uint32_t> writes;
    QStringList close_requests;
    QString close_reason;
    std::vector<Comparison> comparisons;
    std::vector<std::pair<std::int64_t, std::uint32_t>> exports;
    std::vector<std::pair<std::int64_t, std::uint32_t>> archives;
    int warnings = 0;
    QStringList deleted;
    std::vector<Launch> launches;
};

} // namespace vc::test
