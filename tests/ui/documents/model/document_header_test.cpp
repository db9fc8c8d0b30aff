// The document header: its name parts, the summary the metadata writes into
// it with the tasks status a clock reads, the unique-id key, the refusal of
// a stored tasks status the program cannot show, and the zeroing of texts a
// setter replaces.
#include "document_fixtures.h"
#include "support/log_capture.h"
#include "support/secure_release_recorder.h"
#include "support/serializable_test_objects.h"
#include "support/ui/front_end_objects.h"
#include "support/ui/manual_clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace vc::test {
namespace {

using Strings = std::vector<std::string>;

// Checks the document header alone and together with the metadata that feeds it. Metadata attached
// by SetHeader writes its notes and tasks summary into the header, and GetTasksStatus then judges
// that summary against a clock. Other tests serialize a header and read it back, once with a byte
// altered by hand, or compare the keys and path matches built from folders and a name. The last
// one watches the memory that the setters release.
TEST(DocumentHeader, NameExtensionAndPath)
{
    struct Case
    {
        const char* name;
        const char* extension;
        const char* without_extension;
    };
    // The split is at the last dot, so "Plan.2006.doc" keeps its first dot in the name. A trailing
    // dot belongs to neither part, and a leading dot counts too, which leaves ".profile" with an
    // empty name.
    const Case cases[] = {
        {"Plan.2006.doc", "doc", "Plan.2006"},
        {"README", "", "README"},
        {"notes.", "", "notes"},
        {".profile", "profile", ""},
    };
    VellumcrestDocument header;
    for (const Case& c : cases) {
        header.SetDocumentName(c.name);
        EXPECT_EQ(header.GetExtension(), c.extension) << c.name;
        EXPECT_EQ(header.GetNameWithoutExtension(), c.without_extension) << c.name;
    }
    header.SetPathFolders({"Projects", "2006", "Q1"});
    // The separator goes only between folders, and the document name, still ".profile" here, is
    // not part of the text.
    EXPECT_EQ(header.GetFullPathText("\\"), "Projects\\2006\\Q1");
    EXPECT_EQ(header.GetFullPathText(" / "), "Projects / 2006 / Q1");
    header.SetPathFolders({"Projects"});
    EXPECT_EQ(header.GetFullPathText("\\"), "Projects");
}

// A due of 0 means the task has no due time.
struct TaskSpec
{
    bool complete;
    std::int64_t due;
};

TEST(DocumentHeader, SummaryOfTheTasksAndTheStatusNowReads)
{
    constexpr std::int64_t T = 1'200'000'000;
    // The summary leaves the earliest due time alone when no open task has one, so the "no tasks"
    // and "all complete" cases still expect this value.
    constexpr std::int64_t kEarlierDue = 777; // what the header held before
    struct Case
    {
        const char* what;
        std::vector<TaskSpec> tasks;
        std::int64_t earliest_due;
        std::int64_t now;
        VellumcrestDocument::TasksStatus status_now;
    };
    // A task is overdue only once its due time has passed: at now = T it is still open, at T + 1
    // it is overdue.
    const Case cases[] = {
        {"no tasks", {}, kEarlierDue, T, VellumcrestDocument::kNoTasks},
        {"one open task, due now", {{false, T}}, T, T, VellumcrestDocument::kTasksOpen},
        {"one open task, overdue", {{false, T}}, T, T + 1, VellumcrestDocument::kTasksOverdue},
        {"two open tasks due at once", {{false, T}, {false, T}}, T, T - 5, VellumcrestDocument::kTasksOpen},
        {"the earlier of two open tasks",
         {{false, T + 60}, {false, T}},
         T,
         T,
         VellumcrestDocument::kTasksOpen},
        {"an open task without a due time counts as none taken",
         {{false, 0}, {false, T}},
         T,
         T,
         VellumcrestDocument::kTasksOpen},
        {"complete tasks are ignored",
         {{true, T - 100}, {false, T}, {true, T - 50}},
         T,
         T,
         VellumcrestDocument::kTasksOpen},
        {"all complete",
         {{true, T - 100}, {true, T}},
         kEarlierDue,
         T + 1000,
         VellumcrestDocument::kTasksComplete},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VellumcrestDocument header;
        // Fills the header through another metadata object first, so that the cases start from a
        // used header and show which old values survive.
        VellumcrestDocumentMetadata before;
        before.SetHeader(&header);
        auto earlier = std::make_unique<CTask>();
        earlier->DueTime = kEarlierDue;
        before.AddTask(std::move(earlier));

        VellumcrestDocumentMetadata metadata;
        metadata.SetHeader(&header);
        for (const TaskSpec& spec : c.tasks) {
            auto task = std::make_unique<CTask>();
            task->Complete = spec.complete;
            task->DueTime = spec.due;
            task->AssignedBy = "carol";
            metadata.AddTask(std::move(task));
        }
        // Needed for the case without tasks: AddTask never ran there, so the header would still
        // carry the summary of the earlier task.
        metadata.UpdateHeader();
        ManualClock clock;
        clock.SetNow(c.now);
        EXPECT_EQ(header.GetEarliestDueTime(), c.earliest_due);
        EXPECT_EQ(header.GetTasksStatus(clock), c.status_now);
        // Every AddTask raises the revision by one, and the count belongs to the metadata: with no
        // tasks the header goes back to 0 although the earlier metadata had added one.
        EXPECT_EQ(header.GetTasksRevision(), c.tasks.size());
        // Read back, the header keeps the stored status.
        const auto read = read_front_end_object<VellumcrestDocument>(serialize_to_bytes(header));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->GetTasksStatus(clock), c.status_now);
        EXPECT_EQ(read->GetEarliestDueTime(), c.earliest_due);
    }
}

// The last editors are the author of the last note added, "bob", and the assigner of the last task
// added, "carol".
TEST(DocumentHeader, TheMetadataCopiesItsRevisionsAndEditors)
{
    const DocumentWithNotesAndTasks document;
    const VellumcrestDocument& header = document.header;
    EXPECT_TRUE(header.HasNotes());
    EXPECT_EQ(header.GetNotesRevision(), 2u);
    EXPECT_EQ(header.GetLastNotesEditor(), "bob");
    EXPECT_EQ(header.GetTasksRevision(), 2u);
    EXPECT_EQ(header.GetLastTasksEditor(), "carol");
    // The complete task was due earlier, at 1'155'000'000, but only open tasks count.
    EXPECT_EQ(header.GetEarliestDueTime(), kOpenTaskDue);
}

TEST(DocumentHeader, AStoredTasksStatusAboveTwoIsRefused)
{
    VellumcrestDocument header;
    std::vector<std::uint8_t> body = object_bytes(header);
    // tag (3), version, name, status, description, notes revision, editor
    const std::size_t status_at = 3 + 1 + 2 + 2 + 2 + 1 + 2;
    // The offset adds up to 13. It holds only for a header whose texts are still empty, since
    // longer ones would push the status further back; this check catches a layout that has moved.
    ASSERT_EQ(body[status_at], 0x00);
    for (const std::uint8_t status : {0x01, 0x02}) {
        body[status_at] = status;
        EXPECT_TRUE(read_front_end_object<VellumcrestDocument>(envelope(body))) << int{status};
    }
    // 0x03 is the first value past the accepted range, 0x7F one far outside it.
    for (const std::uint8_t status : {0x03, 0x7F}) {
        body[status_at] = status;
        LogCapture log;
        std::unique_ptr<vellumcrest_serialized_object> read;
        // Kept in a variable because the reader is given a bare pointer into these bytes.
        const auto stored = envelope(body);
        const vc::Status refused = try_serialize_object_from_array(
            static_cast<std::uint32_t>(stored.size()), stored.data(), &VellumcrestFrontEndObjectBuilder,
            VellumcrestDocument::kClassTag, read);
        // A bad value in stored data is reported through the status and the log, with no object
        // handed out. It does not end the program as a misuse by the caller does.
        EXPECT_EQ(refused.reason(), "invalid tasks status") << int{status};
        EXPECT_EQ(read, nullptr);
        EXPECT_TRUE(log.contains("invalid tasks status"));
    }
}

TEST(DocumentHeader, UniqueIDKeys)
{
    Strings key;
    VellumcrestDocument::MakeUniqueID("\\Projects\\2006\\Plan.DOC", key);
    EXPECT_EQ(key, (Strings{"plan.doc", "projects", "2006"}));
    // The key still holds the previous result. The exact match below shows that it is replaced and
    // not appended to, and that the leading separator makes no difference.
    VellumcrestDocument::MakeUniqueID("Projects\\2006\\Plan.DOC", key);
    EXPECT_EQ(key, (Strings{"plan.doc", "projects", "2006"}));
    VellumcrestDocument::MakeUniqueID("\\Top\\Plan.doc", key);
    EXPECT_EQ(key, (Strings{"plan.doc", "top"}));

    // Only ASCII letters fold; other bytes stay, so every client agrees.
    Strings mixed;
    Strings lower;
    // Only the T between the two accented letters changes. Full Unicode folding would turn the
    // bytes C3 89 into C3 A9 and give a different key.
    VellumcrestDocument::BuildUniqueIDFolders("Plan.DOC", {"Projects", "\xC3\x89T\xC3\x89"}, mixed);
    VellumcrestDocument::BuildUniqueIDFolders("plan.doc", {"projects", "\xC3\x89t\xC3\x89"}, lower);
    EXPECT_EQ(mixed, lower);
    EXPECT_EQ(mixed, (Strings{"plan.doc", "projects", "\xC3\x89t\xC3\x89"}));

    // An empty name adds no empty part; the key then starts with the first folder.
    VellumcrestDocument::BuildUniqueIDFolders("", {"Only", "Folders"}, key);
    EXPECT_EQ(key, (Strings{"only", "folders"}));
}

// The unique id folds case and runs its parts together, so the document it
// finds may hold another path: only the same folders and name are the same
// document; the folders the caller names as case-free may differ in case.
TEST(DocumentHeader, MatchPathTellsTheSamePathFromOnesThatOnlyShareItsId)
{
    using Match = VellumcrestDocument::PathMatch;
    VellumcrestDocument held;
    held.SetDocumentName("c.txt");
    held.SetPathFolders({"Projects", "x", "ab"});
    struct Case
    {
        // folders_without_case counts folders from the top of the path. With 1, "projects" passes
        // for "Projects", but "X" for "x" in the second folder is still a difference in case.
        Strings folders;
        std::string name;
        std::size_t folders_without_case;
        Match expected;
    };
    // The last four rows move the borders between the parts. Read in order, each still spells
    // "Projectsxabc.txt", as the held path does, so comparing joined text would wrongly call them
    // the same.
    const Case cases[] = {
        {{"Projects", "x", "ab"}, "c.txt", 0, Match::kSame},
        {{"Projects", "x", "ab"}, "C.txt", 0, Match::kCaseOnly},
        {{"projects", "x", "ab"}, "c.txt", 0, Match::kCaseOnly},
        {{"projects", "x", "ab"}, "c.txt", 1, Match::kSame},
        {{"projects", "X", "ab"}, "c.txt", 1, Match::kCaseOnly},
        {{"projects", "x", "ab"}, "C.txt", 1, Match::kCaseOnly},
        {{"Projects", "xa", "b"}, "c.txt", 0, Match::kOtherPath},
        {{"Projects", "xab"}, "c.txt", 0, Match::kOtherPath},
        {{"Projects", "x", "a"}, "bc.txt", 0, Match::kOtherPath},
        {{"Projects", "x", "ab", "c.txt"}, "", 0, Match::kOtherPath},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " in " + std::to_string(c.folders.size()) + " folders");
        EXPECT_EQ(held.MatchPath(c.folders, c.name, c.folders_without_case), c.expected);
    }
}

TEST(DocumentHeader, ASetterZeroesTheTextItReplaces)
{
    VellumcrestDocument header;
    // The two texts are 17 and 19 bytes long, so that the recorded lengths tell which one was
    // released.
    header.SetDocumentName("seventeen letters");
    header.SetPathFolders({"a folder of 19 byte"});
    // Starts only after the first texts are set, so it sees just the releases caused by replacing
    // them: first the name, then the folder.
    SecureReleaseRecorder recorder;
    header.SetDocumentName("another");
    header.SetPathFolders({"b"});
    ASSERT_EQ(recorder.seen().size(), 2u);
    EXPECT_EQ(recorder.seen()[0].length, 17u);
    EXPECT_EQ(recorder.seen()[1].length, 19u);
    EXPECT_TRUE(recorder.all_zeroed());
}

} // namespace
} // namespace vc::test
