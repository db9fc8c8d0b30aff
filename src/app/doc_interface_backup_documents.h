#pragma once
// The documents controller as the backup controller uses it: the backups
// folder, the upload step of a run and the file walks of its state. Without
// a documents session there is no walk to hand out or keep.
#include "ui/backup/controller/backup_documents.h"
#include "ui/backup/iterator/vellumcrest_file_iterator.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/state/doc_state.h"

#include <algorithm>
#include <vector>

namespace vc::app {

class DocInterfaceBackupDocuments final : public BackupDocuments
{
public:
    explicit DocInterfaceBackupDocuments(CDocInterface& documents) : documents_(documents) {}

    QString GetBackupsFolderName() const override { return documents_.GetBackupsFolderName(); }
    void UploadNextFile(std::int64_t job) override { documents_.UploadNextFile(job); }
    std::int64_t AddFileIterator(std::unique_ptr<VellumcrestFileIterator> iterator) override
    {
        return documents_.HasStateObject() ? documents_.GetStateObject().AddFileIterator(std::move(iterator))
                                           : 0;
    }
    VellumcrestFileIterator* GetFileIterator(std::int64_t id) override
    {
        if (!Holds(id))
            return nullptr;
        VellumcrestFileIterator* iterator = nullptr;
        DocumentCreateSettings* settings = nullptr;
        documents_.GetStateObject().GetFileIteratorInfo(id, iterator, settings);
        return iterator;
    }
    void FileIteratorChanged(std::int64_t id) override
    {
        if (Holds(id))
            documents_.GetStateObject().FileIteratorChanged(id);
    }
    void RemoveFileIteratorInfo(std::int64_t id) override
    {
        if (Holds(id))
            documents_.GetStateObject().RemoveFileIteratorInfo(id);
    }

private:
    bool Holds(std::int64_t id) const
    {
        if (!documents_.HasStateObject())
            return false;
        std::vector<std::int64_t> ids;
        documents_.GetStateObject().GetFileIteratorIDs(ids);
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }

    CDocInterface& documents_;
};

} // namespace vc::app
