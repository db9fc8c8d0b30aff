/*
 * Carries the header's fields through the serializer in one fixed order and answers what is
 * derived from them: the parts of the name, the joined path and the tasks status at a given time.
 * The setters insist on a non-empty name or folder list, but a header that was read may hold
 * either empty, so the getters work on empty texts too.
 */
#include "ui/documents/model/vellumcrest_document.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "ui/components/ports/clock.h"

VellumcrestDocument::~VellumcrestDocument()
{
    // The texts and folders wipe themselves as members; plain numbers and flags do not, so a new
    // one needs its own line here.
    WipeValue(notes_revision_);
    WipeValue(tasks_status_);
    WipeValue(earliest_due_time_);
    WipeValue(tasks_revision_);
    WipeValue(has_notes_);
}

void VellumcrestDocument::bufferize(vellumcrest_serializer& serializer)
{
    BufferizeText(serializer, name_);
    BufferizeText(serializer, status_);
    BufferizeText(serializer, description_);
    serializer.bufferize(notes_revision_);
    BufferizeText(serializer, last_notes_editor_);
    serializer.bufferize(tasks_status_);
    serializer.bufferize(earliest_due_time_);
    serializer.bufferize(tasks_revision_);
    BufferizeText(serializer, last_tasks_editor_);
    BufferizeTexts(serializer, folders_);
    serializer.bufferize(has_notes_);
    // Our writers store 0 to 2 only; another value would end the program
    // where the status is shown.
    if (!serializer.is_writing() && tasks_status_ > kTasksOpen)
        vellumcrest_serializer::fail("invalid tasks status");
}

void VellumcrestDocument::SetDocumentName(std::string_view name)
{
    if (name.empty())
        VC_FATAL("VellumcrestDocument::SetDocumentName");
    name_.assign(name);
}

void VellumcrestDocument::SetPathFolders(const std::vector<std::string>& folders)
{
    if (folders.empty())
        VC_FATAL("VellumcrestDocument::SetPathFolders");
    folders_ = WipedTexts(folders);
}

std::string VellumcrestDocument::GetExtension() const
{
    const std::string_view name = name_.view();
    const std::size_t dot = name.rfind('.');
    // "a.tar.gz" gives "gz"; "notes." gives an empty text, just as a name without a dot does.
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
}

std::string VellumcrestDocument::GetNameWithoutExtension() const
{
    const std::string_view name = name_.view();
    // Without a dot, rfind gives npos, which substr takes as the whole length; ".txt" gives an
    // empty text.
    return std::string(name.substr(0, name.rfind('.')));
}

std::string VellumcrestDocument::GetFullPathText(std::string_view separator) const
{
    std::string text;
    for (std::size_t i = 0; i < folders_.size(); ++i) {
        if (i != 0)
            text.append(separator);
        text.append(folders_[i].view());
    }
    return text;
}

VellumcrestDocument::TasksStatus VellumcrestDocument::GetTasksStatus(const Clock& clock) const
{
    switch (tasks_status_) {
    case kNoTasks:
        return kNoTasks;
    case kTasksComplete:
        return kTasksComplete;
    case kTasksOpen:
        // A task due at exactly the clock's second is still open; it is overdue one second later.
        return clock.Now() > earliest_due_time_ ? kTasksOverdue : kTasksOpen;
    default:
        VC_FATAL("VellumcrestDocument::GetTasksStatus");
    }
}
