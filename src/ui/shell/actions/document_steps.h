#pragma once
// The documents controller's operations that queued local steps run and
// that the documents area port does not carry yet (view, edit, export,
// archive, work with, properties, versions, sharing, move, copy, compare).
// The pump calls them on the user-interface thread with the record's fields;
// each may open modal dialogs, whose loops may re-enter the pump.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace vc::shell {

class DocumentSteps
{
public:
    using Ids = std::vector<std::int64_t>;

    virtual ~DocumentSteps() = default;

    virtual void ViewDocument(std::int64_t id, bool first_flag, bool second_flag) = 0;
    virtual void EditDocument(std::int64_t id, bool first_flag, bool second_flag) = 0;
    // version 0: the current version.
    virtual void ExportDocument(std::int64_t id, std::int32_t version) = 0;
    // Empty folder path or target folder: none.
    virtual void ExportDocuments(const Ids& ids, const QStringList& folder_path,
                                 const QString& target_folder) = 0;
    virtual void ArchiveDocuments(const Ids& ids, std::int32_t version) = 0;
    virtual void WorkWithDocuments(const Ids& ids, std::uint32_t owner_id) = 0;
    // mode 0 properties, 1 tasks, 2 notes; keep_lock may be changed by the step.
    virtual void EditDocumentProperties(std::int64_t id, int mode, const QString& text, bool read_only,
                                        bool& keep_lock) = 0;
    virtual void EditDocumentVersions(std::int64_t id, bool read_only, bool& keep_lock) = 0;
    virtual void EditDocumentShareList(const Ids& ids, std::uint32_t edit_mode, bool read_only,
                                       const std::vector<bool>& keep_lock_flags) = 0;
    virtual void MoveDocuments(const Ids& ids, const std::vector<bool>& keep_lock_flags,
                               const QStringList& folder_path, const QStringList& source_folder_path) = 0;
    virtual void CopyDocuments(const Ids& ids, const QStringList& folder_path,
                               const QString& target_folder) = 0;
    virtual void CompareChanges(std::int64_t id) = 0;
};

// Until the documents controller takes these steps, they do nothing.
class NullDocumentSteps : public DocumentSteps
{
public:
    void ViewDocument(std::int64_t, bool, bool) override {}
    void EditDocument(std::int64_t, bool, bool) override {}
    void ExportDocument(std::int64_t, std::int32_t) override {}
    void ExportDocuments(const Ids&, const QStringList&, const QString&) override {}
    void ArchiveDocuments(const Ids&, std::int32_t) override {}
    void WorkWithDocuments(const Ids&, std::uint32_t) override {}
    void EditDocumentProperties(std::int64_t, int, const QString&, bool, bool&) override {}
    void EditDocumentVersions(std::int64_t, bool, bool&) override {}
    void EditDocumentShareList(const Ids&, std::uint32_t, bool, const std::vector<bool>&) override {}
    void MoveDocuments(const Ids&, const std::vector<bool>&, const QStringList&, const QStringList&) override
    {}
    void CopyDocuments(const Ids&, const QStringList&, const QString&) override {}
    void CompareChanges(std::int64_t) override {}
};

} // namespace vc::shell
