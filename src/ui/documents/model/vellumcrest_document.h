#pragma once
// The document header (class tag 0x10000): name, folder path, status text,
// description and a summary of the notes and tasks, small enough for the
// document list. Every document carries it encrypted; it also yields the
// document's unique-id key, from which the engine derives the unique id that
// keeps two documents of an office from sharing folders and name.
//
// Stored fields, in order: name, status, description (strings), notes
// revision (u32), last notes editor (string), tasks status (u32: 0 no tasks,
// 1 all complete, 2 open tasks), earliest due time (signed seconds since 1970
// as u64), tasks revision (u32), last tasks editor (string), folders (string
// array, top folder first), has notes (bool). Version 2 is written, 1 and 2
// are read, with no difference between them. The summary fields are written
// only by VellumcrestDocumentMetadata::UpdateHeader.
//
// A header is another user's data: a stored tasks status above 2 is refused
// ("invalid tasks status"). Fatal, for our own callers: an empty name or
// folder list given to the setters, a path text of fewer than two pieces
// given to MakeUniqueID.
#include "ui/documents/model/wiped_text.h"

#include "engine/foundation/serialization/vellumcrest_serialized_object.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class Clock;
class VellumcrestDocumentMetadata;

class VellumcrestDocument : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = 0x10000;
    static constexpr std::uint32_t kMinimumClassVersion = 1;
    static constexpr std::uint32_t kClassVersion = 2;

    // The tasks status: 0 to 2 as stored, 3 only as GetTasksStatus answers.
    enum TasksStatus : std::uint32_t { kNoTasks = 0, kTasksComplete = 1, kTasksOpen = 2, kTasksOverdue = 3 };

    VellumcrestDocument() = default;
    VellumcrestDocument(const VellumcrestDocument&) = default;
    VellumcrestDocument& operator=(const VellumcrestDocument&) = default;
    ~VellumcrestDocument() override;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return kMinimumClassVersion; }
    std::uint32_t get_class_version() const override { return kClassVersion; }
    void bufferize(vellumcrest_serializer& serializer) override;

    std::string GetDocumentName() const { return name_.str(); }
    void SetDocumentName(std::string_view name);
    std::vector<std::string> GetPathFolders() const { return PlainTexts(folders_); }
    void SetPathFolders(const std::vector<std::string>& folders);
    // The text after the last "." of the name; empty without one.
    std::string GetExtension() const;
    // The name up to the last ".", or the whole name.
    std::string GetNameWithoutExtension() const;
    // The folders joined by the separator, none before the first or after the last.
    std::string GetFullPathText(std::string_view separator) const;
    std::string GetStatus() const { return status_.str(); }
    void SetStatus(std::string_view status) { status_.assign(status); }
    std::string GetDescription() const { return description_.str(); }
    void SetDescription(std::string_view description) { description_.assign(description); }

    // The texts where they lie, for comparisons that must leave no plain
    // copy of another user's words behind; valid while the document lives.
    std::string_view DocumentNameText() const { return name_.view(); }
    const WipedTextList& PathFolderTexts() const { return folders_; }
    std::string_view StatusText() const { return status_.view(); }
    std::string_view DescriptionText() const { return description_.view(); }

    // The summary of the notes and tasks, as UpdateHeader last wrote it.
    std::uint32_t GetNotesRevision() const { return notes_revision_; }
    std::string GetLastNotesEditor() const { return last_notes_editor_.str(); }
    bool HasNotes() const { return has_notes_; }
    std::uint32_t GetTasksRevision() const { return tasks_revision_; }
    std::string GetLastTasksEditor() const { return last_tasks_editor_.str(); }
    // Meaningful only while the stored tasks status is 2.
    std::int64_t GetEarliestDueTime() const { return earliest_due_time_; }
    // 0 no tasks, 1 all complete, 2 open tasks none overdue, 3 an open task
    // whose due time the clock's "now" has passed.
    TasksStatus GetTasksStatus(const Clock& clock) const;

    // The unique-id key: the name (left out when empty), then the folders
    // from the top, each lower-cased (ASCII letters only, like every case
    // fold of the program, so that every client of an office agrees).
    static void BuildUniqueIDFolders(std::string_view name, const std::vector<std::string>& folders,
                                     std::vector<std::string>& out);
    // The key of a path text "\Folder\...\Name": split at each "\" (one
    // leading "\" ignored), the last piece the name, at least one folder.
    static void MakeUniqueID(std::string_view path_text, std::vector<std::string>& out);

    // How this document, found by the unique id of the folders and name,
    // stands to them. The key folds case and runs its parts together, so
    // other paths share it: "Notes.txt" beside "notes.txt" differs only in
    // case, "x\ab\c.txt" beside "xa\b\c.txt" is another path. The first
    // folders_without_case folders may differ in case and still count as
    // the same.
    enum class PathMatch {
        kSame,
        kCaseOnly,
        kOtherPath,
    };
    PathMatch MatchPath(const std::vector<std::string>& folders, std::string_view name,
                        std::size_t folders_without_case = 0) const;

private:
    friend class VellumcrestDocumentMetadata;

    WipedText name_;
    WipedText status_;
    WipedText description_;
    std::uint32_t notes_revision_ = 0;
    WipedText last_notes_editor_;
    std::uint32_t tasks_status_ = kNoTasks;
    std::int64_t earliest_due_time_ = 0;
    std::uint32_t tasks_revision_ = 0;
    WipedText last_tasks_editor_;
    WipedTextList folders_;
    bool has_notes_ = false;
};
