#pragma once
// What the backup controller needs of the documents controller: the name of
// the user's backups folder, the upload of a running job's next file, and
// the file walks the documents state keeps for the runs. The program hands
// in the documents controller; tests give a fake.
#include <QString>

#include <cstdint>
#include <memory>

class VellumcrestFileIterator;

class BackupDocuments
{
public:
    virtual ~BackupDocuments() = default;

    // "<user>'s backups", the folder every job's files go below.
    virtual QString GetBackupsFolderName() const = 0;
    // Uploads the next file of the job's walk, or its report at the walk's end.
    virtual void UploadNextFile(std::int64_t job) = 0;

    // Takes the walk; its id in the documents state, 0 when there is no state.
    virtual std::int64_t AddFileIterator(std::unique_ptr<VellumcrestFileIterator> iterator) = 0;
    // The walk, still the state's; null when the state holds none of the id
    // (a walk the stored state lost, or no documents session).
    virtual VellumcrestFileIterator* GetFileIterator(std::int64_t id) = 0;
    // The walk moved on: the documents state is stored.
    virtual void FileIteratorChanged(std::int64_t id) = 0;
    virtual void RemoveFileIteratorInfo(std::int64_t id) = 0;
};
