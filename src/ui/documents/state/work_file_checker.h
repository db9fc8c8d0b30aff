#pragma once
// The block checksum comparison of work files, as the document state asks
// for it: the work-file checksum dialog implements it (a modal dialog whose
// worker thread reads the files); tests give a fake.
//
// The state opens every file before the run and closes it afterwards; the
// checker only reads through the descriptors it is handed (each positioned
// at the start) and never closes them. The checksum lists are copies, so
// the worker never touches the state's own lists.
//
// Result: kKilled when the check was closed because the session ended (the
// outcome is then ignored); otherwise kRan with the outcome filled in.
#include <cstdint>
#include <string>
#include <vector>

namespace vc::documents {

// One work file to compare with the checksum list recorded when it was
// written (size high word, size low word, then the running Adler-32 at every
// 1 MiB and at the end; an empty list means "known to be changed").
struct WorkFileToCheck
{
    std::int64_t object_id = 0;
    std::string path;
    // Open for reading (O_RDONLY | O_CLOEXEC), owned by the state.
    int descriptor = -1;
    std::vector<std::uint32_t> checksums;
};

struct WorkFileCheckOutcome
{
    // The user stopped the check.
    bool cancelled = false;
    // The worker went through every file without a failure.
    bool completed = false;
    // One flag per file, in the order handed in; left empty when that test
    // did not run (the changed test always runs, the delta test only when asked).
    std::vector<bool> changed;
    std::vector<bool> delta_candidates;
};

class WorkFileChecker
{
public:
    static constexpr int kRan = 0;
    static constexpr int kKilled = -2;

    virtual ~WorkFileChecker() = default;

    // Modal. With test_delta, every changed file is also judged as a binary
    // delta candidate against the document's newest version.
    virtual int CheckWorkFiles(const std::vector<WorkFileToCheck>& files, bool test_delta,
                               WorkFileCheckOutcome& outcome) = 0;
};

} // namespace vc::documents
