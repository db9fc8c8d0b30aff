// The document state's own broken invariants end the process naming the
// operation: missing records, incomplete copy jobs, a key 0 on writing, a
// session folder without its "/", and a checker whose answers do not match
// the files it was handed.
#include "doc_state_fixture.h"
#include "support/fatal_cases.h"
#include "support/serializable_test_objects.h"

#include <gtest/gtest.h>

namespace vc::test::doc_state_fatal_test {
namespace {

using doc_state_fixture::DocStateBench;

// Runs one check in which the checker gives a chosen number of flags. The record's file lies under
// a folder that does not exist, so no file reaches the checker and the matching number is 0. With
// (1, 0) the changed flags are one too many; with (0, 1) they match, and the check goes on to fail
// at the delta flags.
void CheckWithFlags(int changed_flags, int delta_flags)
{
    DocStateBench bench;
    bench.state.AddWork(1, 1, true, "/nowhere/work/a.doc", {});
    bench.checker.changed_flag_count = changed_flags;
    bench.checker.delta_flag_count = delta_flags;
    std::vector<bool> changed, delta;
    bool cancelled = false;
    // The delta vector is passed in both cases, so that the second set of flags is asked for as
    // well.
    bench.state.CheckWorkFilesChanged({1}, changed, cancelled, &delta);
}

// Each case gives a label, the misuse and the operation that must be named at the end. The lambdas
// capture nothing and build their own state, so no case depends on another. In most of them the
// state is empty, and key 1 has no record to be found.
TEST(DocStateFatal, MisuseEndsTheProcessNamingTheOperation)
{
    // clang-format off
    const FatalCase cases[] = {
        {"set locked", [] { CDocState().SetWorkLocked(1, true); }, "CDocState::SetWorkLocked"},
        {"set file name", [] { CDocState().SetWorkFilename(1, "/a"); }, "CDocState::SetWorkFilename"},
        {"set version", [] { CDocState().SetWorkVersionID(1, 2); }, "CDocState::SetWorkVersionID"},
        {"checksums", [] { CDocState().GetWorkChecksum(1); }, "CDocState::GetWorkChecksum"},
        {"remove work", [] { CDocState().RemoveWork(1); }, "CDocState::RemoveWork"},
        {"remove a work list", [] { CDocState().RemoveWork(std::vector<std::int64_t>{1}); }, "CDocState::RemoveWork"},
        {"iterator info", [] {
             // The getter hands its results back through references, so the call needs named
             // variables even though it never gets to fill them.
             CDocState state;
             VellumcrestFileIterator* iterator = nullptr;
             DocumentCreateSettings* settings = nullptr;
             state.GetFileIteratorInfo(1, iterator, settings);
         }, "CDocState::GetFileIteratorInfo"},
        {"iterator changed", [] { CDocState().FileIteratorChanged(1); }, "CDocState::FileIteratorChanged"},
        {"remove iterator", [] { CDocState().RemoveFileIteratorInfo(1); }, "CDocState::RemoveFileIteratorInfo"},
        {"upload active", [] { CDocState().SetUploadActive(1, true); }, "CDocState::SetUploadActive"},
        {"upload progress", [] { CDocState().SetUploadProgress(1, 0.5); }, "CDocState::SetUploadProgress"},
        {"remove upload", [] { CDocState().RemoveUpload(1); }, "CDocState::RemoveUpload"},
        {"download walk", [] { CDocState().GetDownloadIteratorInfo(1); }, "CDocState::GetDownloadIteratorInfo"},
        {"remove download walk", [] { CDocState().RemoveDownloadIteratorInfo(1); },
         "CDocState::RemoveDownloadIteratorInfo"},
        {"copy job info", [] {
             CDocState state;
             std::string folder;
             VellumcrestInterOfficeDocuments* objects = nullptr;
             DocumentCreateSettings* settings = nullptr;
             std::int32_t document = 0, version = 0;
             std::int64_t created = 0;
             state.GetCopyJobInfo(1, folder, objects, settings, document, version, created);
         }, "CDocState::GetCopyJobInfo"},
        {"update copy job", [] { CDocState().UpdateCopyJobInfo(1, 0, 0); }, "CDocState::UpdateCopyJobInfo"},
        {"copy job document", [] { CDocState().SetCopyJobDocID(1, 2); }, "CDocState::SetCopyJobDocID"},
        {"remove copy job", [] { CDocState().RemoveCopyJob(1); }, "CDocState::RemoveCopyJob"},
        {"copy job without settings", [] {
             // The folder ends in its slash and the objects are there, so the null settings are
             // the one thing wrong with this job.
             CDocState().AddCopyJob("/home/x/copy/C/", std::make_unique<VellumcrestInterOfficeDocuments>(), nullptr);
         }, "CDocState::AddCopyJob"},
        {"a work record under key 0 written", [] {
             CDocState state;
             // AddWork takes key 0 without complaint. The process ends at the next line, when the
             // state is written, which is why bufferize is the name expected.
             state.AddWork(0, 1, false, "/a", {});
             object_bytes(state);
         }, "CDocState::bufferize"},
        {"a copy folder without its slash", [] {
             DocStateBench bench;
             // Drops just the final slash from the copy folder. Names are appended straight to
             // these folders, so "COPY0001/" would turn into "/home/x/copyCOPY0001/", beside the
             // folder instead of in it.
             bench.folders.copy = "/home/x/copy";
             bench.state.SetSessionInfo({bench.harness.engine, bench.folders, bench.checker, bench.harness.prompter});
         }, "CDocState::SetSessionInfo"},
        {"a check before the session", [] {
             // No SetSessionInfo has come before, so the state has no checker to ask.
             std::vector<bool> changed;
             bool cancelled = false;
             CDocState().CheckWorkFilesChanged({1}, changed, cancelled);
         }, "CDocState::CheckWorkFilesChanged"},
        {"changed flags for another number of files", [] { CheckWithFlags(1, 0); }, "CChecksumDialog::GetChanged"},
        {"delta flags for another number of files", [] { CheckWithFlags(0, 1); },
         "CChecksumDialog::GetDeltaCandidate"},
    };
    // clang-format on
    expect_fatal_cases(cases);
}

} // namespace
} // namespace vc::test::doc_state_fatal_test
