#pragma once
// Small document objects the model tests share: a metadata with two notes
// (the second replying to the first) and two tasks (one open, one complete),
// the header it summarises into, and filled objects of the other classes.
#include "ui/documents/model/document_metadata.h"
#include "ui/documents/model/document_note.h"
#include "ui/documents/model/document_private_data.h"
#include "ui/documents/model/document_task.h"
#include "ui/documents/model/document_version_metadata.h"
#include "ui/documents/model/vellumcrest_document.h"

#include <memory>
#include <string>
#include <vector>

namespace vc::test {

inline constexpr std::int64_t kOpenTaskDue = 1'160'000'000;

inline CNote QuestionNote()
{
    CNote note;
    note.Type = CNote::kQuestion;
    note.Time = 1'150'000'000;
    note.Subject = "Figures?";
    note.Text = "Are the figures final?";
    note.Author = "alice";
    note.Recipients = {"bob", "carol"};
    return note;
}

inline CNote ReplyNote()
{
    CNote note;
    note.Type = CNote::kInfo;
    note.Time = 1'150'003'600;
    note.Subject = "Re: Figures?";
    note.Text = "Not yet.";
    note.Author = "bob";
    note.Parent = 0;
    note.Recipients = {"alice"};
    return note;
}

inline CTask OpenTask()
{
    CTask task;
    task.DueTime = kOpenTaskDue;
    task.DueTimeOfDayGiven = 1;
    task.Description = "Check totals";
    task.Details = "Rows 4 to 9";
    task.AssignedBy = "alice";
    task.Recipients = {"bob"};
    return task;
}

inline CTask CompleteTask()
{
    CTask task;
    task.Complete = true;
    task.DueTime = 1'155'000'000;
    task.CompletionTime = 1'154'000'000;
    task.CompletionTimeOfDayGiven = 1;
    task.CompletedBy = "Bob Smith";
    task.Description = "Collect receipts";
    task.AssignedBy = "carol";
    task.Recipients = {"bob", "dave"};
    return task;
}

// A header named and placed, and its metadata with the two notes and the
// two tasks added in order (the header carries their summary).
struct DocumentWithNotesAndTasks
{
    DocumentWithNotesAndTasks()
    {
        header.SetDocumentName("Plan 2006.doc");
        header.SetPathFolders({"Projects", "2006"});
        header.SetStatus("Draft");
        header.SetDescription("Budget plan for the year");
        metadata.SetHeader(&header);
        metadata.AddNote(std::make_unique<CNote>(QuestionNote()));
        metadata.AddNote(std::make_unique<CNote>(ReplyNote()));
        metadata.AddTask(std::make_unique<CTask>(OpenTask()));
        metadata.AddTask(std::make_unique<CTask>(CompleteTask()));
    }
    VellumcrestDocument header;
    VellumcrestDocumentMetadata metadata;
};

inline VellumcrestDocumentVersionMetadata FilledVersionMetadata()
{
    VellumcrestDocumentVersionMetadata metadata;
    metadata.Description = "Second draft with totals";
    metadata.ReceiptRequested = 1;
    metadata.Size = 48213;
    return metadata;
}

inline VellumcrestDocumentPrivateData FilledPrivateData()
{
    VellumcrestDocumentPrivateData data;
    data.LastReadVersion = 3;
    data.FlagColour = VellumcrestDocumentPrivateData::kGreen;
    data.FlagText = "Ask Bob";
    data.FurtherNumbers = {7, 0, 9};
    data.NotesSeen = 2;
    data.TasksSeen = 1;
    data.ShareListSeen = 5;
    data.Hidden = true;
    data.ReceiptsSent = {2, 3};
    return data;
}

// A note list of bare notes replying as the parents say (-1: to none).
inline std::unique_ptr<VellumcrestDocumentMetadata> MetadataWithThreads(const std::vector<int>& parents,
                                                                        VellumcrestDocument& header)
{
    auto metadata = std::make_unique<VellumcrestDocumentMetadata>();
    metadata->SetHeader(&header);
    for (std::size_t i = 0; i < parents.size(); ++i) {
        auto note = std::make_unique<CNote>();
        note->Subject = std::string(1, static_cast<char>('a' + i));
        note->Author = "alice";
        note->Parent = parents[i];
        metadata->AddNote(std::move(note));
    }
    return metadata;
}

} // namespace vc::test
