#pragma once
// Where a command goes after its questions about the documents' versions.

enum class QuestionOutcome {
    GoOn,
    // The user declined, the session ended under a question, or it is
    // neither online nor offline.
    Stop,
    // Online with newer versions still to download: the command offers the
    // download first.
    Download,
};
