/*
 * Copies, reads and writes a document's notes and tasks, carries out the changes of tasks and
 * keeps the document header's summary in step. Adding, replacing or removing a task ends in
 * TaskChanged, which counts the revision, notes the editor and calls UpdateHeader; new recipients
 * call UpdateHeader alone. The header pointer must therefore be set before any of these changes.
 * Task indexes are checked before use, and an index outside the list is fatal.
 */
#include "ui/documents/model/document_metadata.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "ui/documents/model/note_threads.h"
#include "ui/documents/model/vellumcrest_document.h"

namespace {

// Empty entries are copied as empty entries, not dropped: notes name their parents by position, so
// a shorter copy would attach replies to the wrong note.
template <class T> std::vector<std::unique_ptr<T>> DeepCopy(const std::vector<std::unique_ptr<T>>& list)
{
    std::vector<std::unique_ptr<T>> copy;
    copy.reserve(list.size());
    for (const std::unique_ptr<T>& entry : list)
        copy.push_back(entry ? std::make_unique<T>(*entry) : nullptr);
    return copy;
}

} // namespace

VellumcrestDocumentMetadata::VellumcrestDocumentMetadata(const VellumcrestDocumentMetadata& other)
    : vellumcrest_serialized_object(other), notes_revision_(other.notes_revision_),
      last_notes_editor_(other.last_notes_editor_), tasks_revision_(other.tasks_revision_),
      last_tasks_editor_(other.last_tasks_editor_), tasks_(DeepCopy(other.tasks_)),
      notes_(DeepCopy(other.notes_)), header_(other.header_)
{}

VellumcrestDocumentMetadata& VellumcrestDocumentMetadata::operator=(const VellumcrestDocumentMetadata& other)
{
    if (this != &other) {
        // The full copy is made before any member changes, so running out of memory while copying
        // leaves this object as it was. The swaps then hand the old lists to the copy, which frees
        // them at the end of the block.
        VellumcrestDocumentMetadata copy(other);
        vellumcrest_serialized_object::operator=(other);
        notes_revision_ = copy.notes_revision_;
        last_notes_editor_ = std::move(copy.last_notes_editor_);
        tasks_revision_ = copy.tasks_revision_;
        last_tasks_editor_ = std::move(copy.last_tasks_editor_);
        tasks_.swap(copy.tasks_);
        notes_.swap(copy.notes_);
        header_ = copy.header_;
    }
    return *this;
}

VellumcrestDocumentMetadata::~VellumcrestDocumentMetadata()
{
    // The counters are plain integers without a destructor of their own, so they are cleared by
    // hand.
    WipeValue(notes_revision_);
    WipeValue(tasks_revision_);
}

void VellumcrestDocumentMetadata::bufferize(vellumcrest_serializer& serializer)
{
    // The same calls serve reading and writing, so their order is the stored format: moving one
    // would make existing data read into the wrong fields.
    serializer.bufferize(notes_revision_);
    BufferizeText(serializer, last_notes_editor_);
    serializer.bufferize(tasks_revision_);
    BufferizeText(serializer, last_tasks_editor_);
    serializer.bufferize(tasks_);
    serializer.bufferize(notes_);
    // Threads of another client's notes are walked up and down later; a
    // parent outside the list or a loop would run off the list or never end.
    if (!serializer.is_writing() && !NoteParentsFormThreads(notes_)) {
        // Emptied before the failure is reported, so that the refused threads do not stay in the
        // object.
        notes_.clear();
        vellumcrest_serializer::fail("invalid note parent");
    }
}

void VellumcrestDocumentMetadata::UpdateHeader()
{
    if (header_ == nullptr)
        VC_FATAL_TEXT("VellumcrestDocumentMetadata::UpdateHeader", "header pointer must be set");
    VellumcrestDocument& header = *header_;
    header.has_notes_ = !notes_.empty();
    header.notes_revision_ = notes_revision_;
    header.last_notes_editor_ = last_notes_editor_;

    // An empty entry counts as neither open nor complete, but it does make the list non-empty: one
    // empty entry and one complete task give kTasksComplete, and a single open task is enough for
    // kTasksOpen.
    std::uint32_t status =
        tasks_.empty() ? VellumcrestDocument::kNoTasks : VellumcrestDocument::kTasksComplete;
    std::int64_t earliest_due_time = 0; // 0: none taken yet
    for (const std::unique_ptr<CTask>& task : tasks_) {
        if (!task || task->Complete)
            continue;
        status = VellumcrestDocument::kTasksOpen;
        if (earliest_due_time == 0 || task->DueTime < earliest_due_time)
            earliest_due_time = task->DueTime;
    }
    header.tasks_revision_ = tasks_revision_;
    header.tasks_status_ = status;
    header.last_tasks_editor_ = last_tasks_editor_;
    // Without open tasks the header keeps the time it had.
    if (status == VellumcrestDocument::kTasksOpen)
        header.earliest_due_time_ = earliest_due_time;
}

void VellumcrestDocumentMetadata::CheckTaskIndex(int index, const char* function) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= tasks_.size())
        VC_FATAL(function);
}

// For setters, which need a task to write to: an empty entry is fatal here, while GetTask answers
// null for it.
CTask& VellumcrestDocumentMetadata::PresentTask(int index, const char* function)
{
    CheckTaskIndex(index, function);
    CTask* task = tasks_[static_cast<std::size_t>(index)].get();
    if (task == nullptr)
        VC_FATAL(function);
    return *task;
}

const CTask* VellumcrestDocumentMetadata::GetTask(int index) const
{
    CheckTaskIndex(index, "VellumcrestDocumentMetadata::GetTask");
    return tasks_[static_cast<std::size_t>(index)].get();
}

void VellumcrestDocumentMetadata::TaskChanged(std::string_view editor)
{
    // Revision and editor are set first because UpdateHeader copies both into the header.
    ++tasks_revision_;
    last_tasks_editor_.assign(editor);
    UpdateHeader();
}

int VellumcrestDocumentMetadata::AddTask(std::unique_ptr<CTask> task)
{
    if (!task)
        VC_FATAL("VellumcrestDocumentMetadata::AddTask");
    // Copied before the move, which leaves the pointer null; TaskChanged needs the name
    // afterwards.
    const WipedText editor = task->AssignedBy;
    tasks_.push_back(std::move(task));
    TaskChanged(editor.view());
    return static_cast<int>(tasks_.size() - 1);
}

void VellumcrestDocumentMetadata::ReplaceTask(std::unique_ptr<CTask> task, int index)
{
    CheckTaskIndex(index, "VellumcrestDocumentMetadata::ReplaceTask");
    if (!task)
        VC_FATAL("VellumcrestDocumentMetadata::ReplaceTask");
    // The editor is the assigner of the new task, not of the one it replaces, which is destroyed
    // by the assignment below.
    const WipedText editor = task->AssignedBy;
    tasks_[static_cast<std::size_t>(index)] = std::move(task);
    TaskChanged(editor.view());
}

void VellumcrestDocumentMetadata::RemoveTask(int index, std::string_view editor)
{
    CheckTaskIndex(index, "VellumcrestDocumentMetadata::RemoveTask");
    // Later tasks move down: after removing index 1 of four, the former 2 and 3 are 1 and 2, so
    // indexes kept by a caller go stale. The editor is read after this, so it must not point into
    // the removed task's text.
    tasks_.erase(tasks_.begin() + index);
    TaskChanged(editor);
}

std::string VellumcrestDocumentMetadata::GetTaskAssigner(int index) const
{
    const CTask* task = GetTask(index);
    return task ? task->AssignedBy.str() : std::string();
}

std::vector<std::string> VellumcrestDocumentMetadata::GetTaskRecipients(int index) const
{
    const CTask* task = GetTask(index);
    return task ? PlainTexts(task->Recipients) : std::vector<std::string>();
}

void VellumcrestDocumentMetadata::SetTaskRecipients(int index, const std::vector<std::string>& recipients)
{
    PresentTask(index, "VellumcrestDocumentMetadata::SetTaskRecipients").Recipients = WipedTexts(recipients);
    UpdateHeader();
}

bool VellumcrestDocumentMetadata::IsTaskRecipient(int index, std::string_view user) const
{
    const CTask* task = GetTask(index);
    if (task == nullptr)
        return false;
    for (const WipedText& recipient : task->Recipients)
        if (recipient == user)
            return true;
    return false;
}

bool VellumcrestDocumentMetadata::GetTaskCompletedBy(int index, std::string& completed_by) const
{
    const CTask* task = GetTask(index);
    // Wiped before the checks below, so a caller that gets false is not left with an earlier name.
    WipePlainText(completed_by);
    if (task == nullptr || !task->Complete)
        return false;
    completed_by = task->CompletedBy.str();
    return true;
}
