#pragma once
// A document's notes and tasks (class tag 0x10001), with their revision
// counters and last editors. Every change of notes or tasks also writes the
// summary into the document's header (UpdateHeader), so the metadata must
// know its header: whoever fetches both sets the pointer, which is neither
// owned nor stored.
//
// Stored fields, in order: notes revision (u32), last notes editor (string),
// tasks revision (u32), last tasks editor (string), tasks and notes (arrays
// of owned objects, entries may be empty). Version 2 is written, 1 and 2 are
// read.
//
// Notes form reply threads through their parent positions. Reading refuses
// ("invalid note parent") a parent outside the list or a thread that leads
// back to itself, so that every walk up or down a thread ends; removing a
// note renumbers the parents after it, so that stored threads keep their
// meaning. Empty entries of another client's lists are kept: the getters
// answer nothing for them.
//
// Fatal, for our own callers: a note or task index outside its list, a
// missing header pointer where the header is updated ("header pointer must
// be set"), a null note or task handed in, a note whose parent names no
// entry or would close a thread into a loop, a setter on an empty entry.
#include "ui/documents/model/document_note.h"
#include "ui/documents/model/document_task.h"
#include "ui/documents/model/wiped_text.h"

#include "engine/foundation/serialization/vellumcrest_serialized_object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class VellumcrestDocument;

class VellumcrestDocumentMetadata : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = 0x10001;
    static constexpr std::uint32_t kMinimumClassVersion = 1;
    static constexpr std::uint32_t kClassVersion = 2;

    VellumcrestDocumentMetadata() = default;
    // Copies every note and task; the copy names the same header.
    VellumcrestDocumentMetadata(const VellumcrestDocumentMetadata& other);
    VellumcrestDocumentMetadata& operator=(const VellumcrestDocumentMetadata& other);
    ~VellumcrestDocumentMetadata() override;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return kMinimumClassVersion; }
    std::uint32_t get_class_version() const override { return kClassVersion; }
    void bufferize(vellumcrest_serializer& serializer) override;

    void SetHeader(VellumcrestDocument* header) { header_ = header; }
    VellumcrestDocument* GetHeader() const { return header_; }
    // Writes the summary of the notes and tasks into the header.
    void UpdateHeader();

    std::uint32_t GetNotesRevision() const { return notes_revision_; }
    std::string GetLastNotesEditor() const { return last_notes_editor_.str(); }
    std::uint32_t GetTasksRevision() const { return tasks_revision_; }
    std::string GetLastTasksEditor() const { return last_tasks_editor_.str(); }

    // --- notes ---
    int GetNoteCount() const { return static_cast<int>(notes_.size()); }
    // Null for an empty entry.
    const CNote* GetNote(int index) const;
    // Appends the note and answers its index; the editor is its author.
    int AddNote(std::unique_ptr<CNote> note);
    void ReplaceNote(std::unique_ptr<CNote> note, int index);
    // With replies: the note and its whole thread below it; without: the
    // direct replies become top-level notes. The notes after each removed
    // one move down, and so do the parents naming them.
    void RemoveNote(int index, std::string_view editor, bool with_replies);
    // Appends the notes whose parent is the index, in list order; recursive:
    // then the replies of each of them, depth first.
    void FindReplies(int index, bool recursive, std::vector<int>& out) const;
    std::string GetNoteAuthor(int index) const;
    std::vector<std::string> GetNoteRecipients(int index) const;
    // No new revision.
    void SetNoteRecipients(int index, const std::vector<std::string>& recipients);

    // --- tasks ---
    int GetTaskCount() const { return static_cast<int>(tasks_.size()); }
    const CTask* GetTask(int index) const;
    // The editor is the task's assigner.
    int AddTask(std::unique_ptr<CTask> task);
    void ReplaceTask(std::unique_ptr<CTask> task, int index);
    void RemoveTask(int index, std::string_view editor);
    std::string GetTaskAssigner(int index) const;
    std::vector<std::string> GetTaskRecipients(int index) const;
    // No new revision.
    void SetTaskRecipients(int index, const std::vector<std::string>& recipients);
    // Exact comparison, case included.
    bool IsTaskRecipient(int index, std::string_view user) const;
    // False and an empty text unless the task is complete.
    bool GetTaskCompletedBy(int index, std::string& completed_by) const;

private:
    void CheckNoteIndex(int index, const char* function) const;
    void CheckTaskIndex(int index, const char* function) const;
    CNote& PresentNote(int index, const char* function);
    CTask& PresentTask(int index, const char* function);
    void NoteChanged(std::string_view editor);
    void TaskChanged(std::string_view editor);

    std::uint32_t notes_revision_ = 0;
    WipedText last_notes_editor_;
    std::uint32_t tasks_revision_ = 0;
    WipedText last_tasks_editor_;
    std::vector<std::unique_ptr<CTask>> tasks_;
    std::vector<std::unique_ptr<CNote>> notes_;
    VellumcrestDocument* header_ = nullptr;
};
