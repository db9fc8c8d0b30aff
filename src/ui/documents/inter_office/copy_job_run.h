#pragma once
// One call of CopyNextFile: the job's position as stored, the step it moves
// to, and the requests of that step. A call queues at most one step and
// stores the position before it answers.
//
// What comes from the package (version file names, empty folder lists, an
// entry without versions, document states at the office) never ends the
// process: such an entry is skipped with a status line and the job goes on
// with the next one. Nor does the stored state: a job stored without its
// package folder, or at a version of no document, is dropped with a log
// line.
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/inter_office/package_version_file.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

class VellumcrestInterOfficeDocument;
class VellumcrestInterOfficeDocuments;

inline constexpr std::int32_t kCopyNextFileStep = 52;
inline constexpr std::int64_t kCopyDocumentKind = 1;

class CDocInterface::CopyJobRun
{
public:
    CopyJobRun(CDocInterface& doc, std::int64_t job_id);
    bool Next(bool resume);

private:
    enum class Step { kCreate, kVersion };
    enum class Outcome {
        // Requests went out; the position is stored.
        kQueued,
        // The entry cannot be copied: the job goes on with the next one.
        kSkip,
        // Cannot go on now: the job stays where it was.
        kStop,
    };
    // What the resume check decided.
    enum class Resume { kMove, kRedoCreate, kRedoVersion, kStop };

    std::int32_t EntryCount() const;
    std::int32_t VersionCount(std::int32_t entry) const;
    Resume CheckResume();
    void Move(Step& step);
    void Finish();
    Outcome CreateStep();
    Outcome VersionStep();
    Outcome QueueExistingDocument(std::int64_t id);
    // The target folders of entry d: the settings' folders, "Users" when
    // the entry's first folder is a user's own, then the entry's folders.
    // False when the entry has no folders.
    bool TargetFolders(std::vector<std::string>& folders) const;
    // The document of the entry's name in the folders; false when the
    // engine cannot tell.
    bool FindDocument(const std::vector<std::string>& folders, std::int64_t& id,
                      vellumcrest_object_unique_id* unique_id) const;
    // Opens version v of entry d; on failure the status names the file.
    bool OpenVersionFile(vc::platform::File& file, QString& path);
    QString VersionPath(std::int32_t entry, std::int32_t version) const;
    bool Queued();
    bool Skip();
    void Status(const QString& text) const;

    CDocInterface& doc_;
    const std::int64_t job_id_;
    std::string folder_;
    VellumcrestInterOfficeDocuments* package_ = nullptr;
    DocumentCreateSettings* settings_ = nullptr;
    std::int32_t d_ = -1;
    std::int32_t v_ = -1;
    std::int64_t document_id_ = 0;
};
