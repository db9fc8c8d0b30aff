#pragma once
// The document state on the shell harness: folders the test sets (the
// folder of the moment), a scripted work-file checker, the fake engine in an
// offline session, and helpers that build a state with one record of every
// kind and compare two states field by field.
#include "support/shell/shell_harness.h"
#include "ui/documents/state/doc_state.h"
#include "ui/documents/state/doc_state_folders.h"
#include "ui/documents/state/work_file_checker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vc::test::doc_state_fixture {

class FakeDocStateFolders : public vc::documents::DocStateFolders
{
public:
    std::string root = "/home/x/";
    std::string temp = "/home/x/temp/";
    std::string work = "/home/x/work/";
    std::string copy = "/home/x/copy/";
    // How often the temporary and working folders were asked for.
    int temp_asks = 0;
    int work_asks = 0;

    std::string GetUserRootFolder() override { return root; }
    std::string GetTempFolder() override
    {
        ++temp_asks;
        return temp;
    }
    std::string GetWorkingFolder() override
    {
        ++work_asks;
        return work;
    }
    std::string GetCopyFolder() override { return copy; }
};

// Answers from its script; records what it was handed and what the files
// held when it ran (read through the descriptors).
class FakeWorkFileChecker : public vc::documents::WorkFileChecker
{
public:
    struct Seen
    {
        std::int64_t object_id;
        std::string path;
        std::string content;
        std::vector<std::uint32_t> checksums;
    };

    int result = kRan;
    bool cancelled = false;
    bool completed = true;
    // By object id; files not named are unchanged (and no delta candidate).
    std::vector<std::int64_t> changed_ids;
    std::vector<std::int64_t> delta_ids;
    // Set: the outcome's changed or delta list gets this many flags instead
    // of one per file.
    int changed_flag_count = -1;
    int delta_flag_count = -1;

    int runs = 0;
    bool asked_for_delta = false;
    std::vector<Seen> seen;

    int CheckWorkFiles(const std::vector<vc::documents::WorkFileToCheck>& files, bool test_delta,
                       vc::documents::WorkFileCheckOutcome& outcome) override
    {
        ++runs;
        asked_for_delta = test_delta;
        seen.clear();
        for (const vc::documents::WorkFileToCheck& file : files)
            seen.push_back({file.object_id, file.path, ReadAll(file.descriptor), file.checksums});
        outcome.cancelled = cancelled;
        outcome.completed = completed;
        const auto named = [](const std::vector<std::int64_t>& ids, std::int64_t id) {
            return std::find(ids.begin(), ids.end(), id) != ids.end();
        };
        for (const vc::documents::WorkFileToCheck& file : files) {
            outcome.changed.push_back(named(changed_ids, file.object_id));
            if (test_delta)
                outcome.delta_candidates.push_back(named(delta_ids, file.object_id));
        }
        if (changed_flag_count >= 0)
            outcome.changed.resize(static_cast<std::size_t>(changed_flag_count));
        if (delta_flag_count >= 0)
            outcome.delta_candidates.resize(static_cast<std::size_t>(delta_flag_count));
        return result;
    }

private:
    static std::string ReadAll(int descriptor);
};

// The state in an offline session of the fake engine.
struct DocStateBench
{
    DocStateBench()
    {
        EXPECT_TRUE(harness.StartOffline());
        state.SetSessionInfo({harness.engine, folders, checker, harness.prompter});
    }
    // The writes the engine was asked for so far.
    int Stores() const
    {
        const std::vector<std::string>& calls = harness.engine.calls();
        return static_cast<int>(std::count(calls.begin(), calls.end(), "store_local_persistent_state"));
    }

    ShellHarness harness;
    FakeDocStateFolders folders;
    FakeWorkFileChecker checker;
    CDocState state;
};

// A state with one record of every kind, a few more work records than its
// map holds before it regrows (17 buckets, four each), a filter cache and
// enable words; the cache valid flag is set. Paths lie in the folders given.
void FillEveryKind(CDocState& state, const FakeDocStateFolders& folders, int work_records = 80);

// Every stored field equal (tokenised names compared as stored).
void ExpectEqualStates(CDocState& expected, CDocState& actual);

} // namespace vc::test::doc_state_fixture
