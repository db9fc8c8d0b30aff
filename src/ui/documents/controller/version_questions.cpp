// The questions about a document's versions before a command opens a copy
// of the newest one it can have.
#include "ui/documents/controller/version_questions.h"

#include "ui/documents/controller/doc_interface.h"

// Every question passes through the declined helper, for which any answer but Yes, a closed prompt
// included, counts as a refusal.
QuestionOutcome CDocInterface::AskAboutVersions(const vellumcrest_object_info& info,
                                                const VersionQuestions& questions)
{
    const auto declined = [this](const char* text) {
        return Ask(QString::fromLatin1(text), PromptIcon::Question, PromptButtons::YesNo) !=
               PromptAnswer::Yes;
    };
    // With last complete version 5 and last synchronized 3 this is true: online the command ends
    // in Download, offline the user is asked about the older copy.
    const bool newer_online = info.get_last_complete_version_id() > info.get_last_synchronized_version_id();
    if (IsOnlineStrict()) {
        if (info.get_has_incomplete_version() && declined(questions.uploading))
            return QuestionOutcome::Stop;
        if (newer_online)
            return QuestionOutcome::Download;
    } else if (IsOfflineStrict()) {
        // Version id 0 stands for no synchronized version; there is nothing to open, so the user
        // is only informed.
        if (info.get_last_synchronized_version_id() == 0) {
            Ask(QString::fromLatin1(questions.nothing_downloaded), PromptIcon::Information,
                PromptButtons::Ok);
            return QuestionOutcome::Stop;
        }
        // At most one question is put offline, and a newer version online takes precedence over an
        // unfinished upload.
        const char* question = newer_online                        ? questions.older_downloaded
                               : info.get_has_incomplete_version() ? questions.uploading
                                                                   : nullptr;
        if (question != nullptr && declined(question))
            return QuestionOutcome::Stop;
    } else {
        return QuestionOutcome::Stop;
    }
    // The session can end while a prompt is open, so it is checked after the last one.
    return IsSessionUp() ? QuestionOutcome::GoOn : QuestionOutcome::Stop;
}
