#pragma once
// The queued document steps the documents controller already takes (view
// and edit, work with documents after its downloads, versions and sharing
// after their lock, compare changes from the menu or after its download,
// export, archive and copy after their downloads, properties, notes, tasks and
// moves after their lock); the others do nothing yet. Until a
// controller with a session state is attached every step does nothing.
#include "ui/documents/controller/doc_interface.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/actions/document_steps.h"

class DocInterfaceSteps final : public vc::shell::NullDocumentSteps
{
public:
    void Attach(CDocInterface* controller) { controller_ = controller; }

    // View and Edit, from the menu or queued after a lock or a download:
    // first_flag is "with", second_flag skips the automatic work files.
    void ViewDocument(std::int64_t id, bool first_flag, bool second_flag) override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->ViewDocument(id, first_flag, second_flag);
    }
    void EditDocument(std::int64_t id, bool first_flag, bool second_flag) override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->EditDocument(id, first_flag, second_flag);
    }

    // The downloads this step waited for are done: the work files are
    // written now, with no further follow-up (the record's next ones are
    // the queue's).
    void WorkWithDocuments(const Ids& ids, std::uint32_t /*owner_id*/) override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->WorkWithDocuments(ids, nullptr);
    }

    // Versions and Sharing after their lock: keep_lock is the step's flag,
    // the flags one per document.
    void EditDocumentVersions(std::int64_t id, bool read_only, bool& keep_lock) override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->EditDocumentVersions(id, read_only, &keep_lock);
    }
    void EditDocumentShareList(const Ids& ids, std::uint32_t edit_mode, bool read_only,
                               const std::vector<bool>& keep_lock_flags) override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->EditDocumentShareList(ids, edit_mode, read_only, &keep_lock_flags);
    }

    void CompareChanges(std::int64_t id) override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->CompareChanges(id);
    }

    // Export and Archive after their downloads: the versions dialog calls
    // the controller itself, so these never suppress the prompts.
    void ExportDocument(std::int64_t id, std::int32_t version) override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->ExportDocument(id, version, nullptr, false, nullptr);
    }
    void ExportDocuments(const Ids& ids, const QStringList& folder_path,
                         const QString& target_folder) override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->ExportDocuments(ids, folder_path.isEmpty() ? nullptr : &folder_path, target_folder,
                                         nullptr, ExportMode::Export);
    }
    void ArchiveDocuments(const Ids& ids, std::int32_t version) override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->ArchiveDocuments(ids, version, nullptr, false);
    }
    // Copy after its downloads: the same folder and temporary target again.
    void CopyDocuments(const Ids& ids, const QStringList& folder_path, const QString& target_folder) override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->CopyDocuments(ids, folder_path.isEmpty() ? nullptr : &folder_path, target_folder);
    }

    // Properties, Tasks and Notes after their lock (keep_lock: the step's
    // flag), and the move after its lock with one flag per document.
    void EditDocumentProperties(std::int64_t id, int mode, const QString& text, bool read_only,
                                bool& keep_lock) override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->EditDocumentProperties(id, mode, &text, read_only, &keep_lock);
    }
    void MoveDocuments(const Ids& ids, const std::vector<bool>& keep_lock_flags,
                       const QStringList& folder_path, const QStringList& source_folder_path) override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->MoveDocuments(ids, &keep_lock_flags, folder_path,
                                       source_folder_path.isEmpty() ? nullptr : &source_folder_path);
    }

private:
    CDocInterface* controller_ = nullptr;
};
