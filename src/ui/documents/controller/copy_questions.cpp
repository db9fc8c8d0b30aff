// The questions before the stored versions of several documents are copied
// out: which of them can go, and whether the user goes on with the rest.
#include "ui/documents/controller/copy_questions.h"

#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/shell/ports/main_frame_port.h"

namespace {

constexpr std::uint32_t kSummary = vellumcrest_object_info::kVersionSummary;

// The texts are printf formats: the number and order of their %s must match the asprintf calls in
// AskAboutCopies.
const char* const kUnavailableOnline = "One or more of the selected documents has no complete version "
                                       "uploaded.\nYou cannot %s these documents.\n\n"
                                       "Do you wish to continue without these documents?";
const char* const kUploadingOnline =
    "One or more of the selected documents currently has a new version being "
    "uploaded\nto the server that is not yet complete.\n"
    "The version you will be %s is the last complete version.\n\n"
    "Do you wish to continue?";
const char* const kUnavailableOffline = "One or more of the selected documents has no complete version "
                                        "downloaded or uploaded.\nYou cannot %s these documents at this "
                                        "time.\n\nDo you wish to continue without these documents?";
// Takes the participle first, then the verb.
const char* const kOlderVersionsOffline =
    "One or more of the selected documents does not have its newest version downloaded\n"
    "and so that version cannot be %s.\n\n"
    "Do you wish to instead %s the most recent version that you have downloaded?";
const char* const kUploadingOffline = "One or more of the selected documents currently has a new version\n"
                                      "being uploaded to the server that is not yet complete.\n"
                                      "The version you will be %s is the last complete version.\n\n"
                                      "Do you wish to continue?";
// Takes the gerund, then the participle twice.
const char* const kEditing = "One or more of the documents you have selected for %s are currently\n"
                             "on disk for editing. The version of these documents on disk will not be %s --\n"
                             "the last version committed to the server will be %s.\n\n"
                             "Do you wish to continue?";

} // namespace

// Goes through all documents before it asks anything, so each question comes at most once however
// many documents it concerns. ids is thinned out in that pass and stays so even when the outcome
// is Stop; download_size is written only for Download.
QuestionOutcome CDocInterface::AskAboutCopies(std::vector<std::int64_t>& ids, const CopyQuestions& questions,
                                              std::uint64_t& download_size)
{
    // Both can be false; the call then ends in Stop without a question.
    const bool online = IsOnlineStrict();
    const bool offline = !online && IsOfflineStrict();
    bool unavailable = false;
    bool uploading = false;
    bool editing = false;
    std::uint64_t total = 0;
    // Backwards, because drop erases at i and would otherwise make the loop skip the next
    // document.
    for (std::size_t i = ids.size(); i-- > 0;) {
        vellumcrest_object_info info;
        const auto drop = [&ids, i] { ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(i)); };
        // A document whose summary cannot be fetched goes silently: it does not set unavailable.
        if (!FetchObjectInfo(info, false, ids[i], kSummary)) {
            drop();
            continue;
        }
        // Version 0 means there is none. Offline, a version must also be held here: last complete
        // 4 with last synchronized 0 is dropped, while online the same document stays and its
        // missing size can count towards the download.
        if (info.get_last_complete_version_id() == 0 ||
            (offline && info.get_last_synchronized_version_id() == 0)) {
            drop();
            unavailable = true;
            continue;
        }
        uploading = uploading || info.get_has_incomplete_version();
        // Without uploading_downloads, a document with an incomplete version adds nothing to
        // total, so it cannot cause a download by itself.
        if (questions.uploading_downloads || !info.get_has_incomplete_version())
            total += info.get_unsynchronized_versions_size();
        editing = editing || IsOpenForEditing(ids[i]);
    }

    // A question with Yes (or OK) to go on; anything else shows cancelled.
    const auto go_on = [this, &questions](const QString& text, PromptButtons buttons, PromptAnswer wanted) {
        if (Ask(text, PromptIcon::Question, buttons) != wanted) {
            ports_.frame.ShowStatusMessage(QString::fromLatin1(questions.cancelled), {});
            return false;
        }
        // The session may have ended while the question was open; even the wanted answer then
        // counts as a stop, with no status shown.
        return IsSessionUp();
    };
    const auto ok = [&go_on](const QString& text) {
        return go_on(text, PromptButtons::OkCancel, PromptAnswer::Ok);
    };
    const auto yes = [&go_on](const QString& text) {
        return go_on(text, PromptButtons::YesNo, PromptAnswer::Yes);
    };
    if (online) {
        if (unavailable && !ok(QString::asprintf(kUnavailableOnline, questions.refused_verb)))
            return QuestionOutcome::Stop;
        if (uploading && !yes(QString::asprintf(kUploadingOnline, questions.gerund)))
            return QuestionOutcome::Stop;
        // Returns before the question about documents open for editing, which is asked only when
        // the copying goes on right away.
        if (total > 0) {
            download_size = total;
            return QuestionOutcome::Download;
        }
    } else if (offline && questions.offline_allowed) {
        if (unavailable && !ok(QString::asprintf(kUnavailableOffline, questions.refused_verb)))
            return QuestionOutcome::Stop;
        // Offline nothing can be fetched, so a missing size turns into the offer to use the
        // versions held here.
        if (total > 0 && !yes(QString::asprintf(kOlderVersionsOffline, questions.participle, questions.verb)))
            return QuestionOutcome::Stop;
        if (uploading && !yes(QString::asprintf(kUploadingOffline, questions.gerund)))
            return QuestionOutcome::Stop;
    } else {
        // Also reached offline when the command does not allow it; the user is told nothing here.
        return QuestionOutcome::Stop;
    }
    if (editing &&
        !yes(QString::asprintf(kEditing, questions.gerund, questions.participle, questions.participle)))
        return QuestionOutcome::Stop;
    return QuestionOutcome::GoOn;
}
