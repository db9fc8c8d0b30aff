// Check In of a 100 MiB work file of mixed content (prose, incompressible
// bytes, zeros and table-like records), 1 % edited in 50 places (45
// overwrites and 5 insertions), through the documents controller on the
// shell's fakes to the stand-in office in process over loopback. Alice's
// real engine answers through the central interface's dispatch, and the
// request pump runs as the main window runs it. Each check-in goes from the
// controller's CheckIn (the change check with its delta test, the options
// prompt answered "Keep documents locked", so that the next round starts
// from a checked-out document) to the upload's completion: the new version
// complete and the pump idle.
//
// Side by side in the same run: `cp` of the work file on the same disk, the
// delta codec alone encoding the same pair in process (as bench_delta runs
// it, with the user's delta settings), and the same check-in with the delta
// test off, which sends the whole file.
// Goals: the bytes the engine sent for the delta check-in (its transport's
// running total) at most 5 % of the file, the office's stored bytes beside
// them; the delta check-in within 2 times (copy + codec encode); the delta
// check-in faster than the whole-file one.
// Options: --mib N (default 100), --rounds N (default 2; the best round of
// each figure counts).
#include "bench_controller_parts.h"
#include "bench_local_documents.h"
#include "bench_online_session.h"
#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "engine/storage/delta/vellumcrest_delta_constructor_stream.h"
#include "engine/storage/streams/vellumcrest_data_streams_file_input.h"
#include "engine/vellumcrest_engine.h"
#include "server/store/office_version_chunks.h"
#include "support/generated_content.h"
#include "support/sample_content.h"
#include "support/share_list_samples.h"
#include "support/stopwatch.h"
#include "ui/documents/checksum/dialog_work_file_checker.h"
#include "ui/documents/model/document_metadata.h"
#include "ui/documents/model/document_version_metadata.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/prompts/prompt_results.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/actions/action_pump.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using vc::bench::require;
using vc::bench::RunUntil;
using vc::test::Stopwatch;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* kCheckInOfficeName = "office";
constexpr const char* kCheckInDocumentName = "Large design.bin";
constexpr std::size_t kMiB = 1024 * 1024;
constexpr int kCheckInDeadlineMs = 600000;

// ---- content ----

// 1 MiB pieces in turn: prose, incompressible bytes, zeros, table rows.
Bytes mixed_content(std::size_t size)
{
    Bytes content;
    content.reserve(size);
    for (std::size_t piece = 0; content.size() < size; ++piece) {
        const std::size_t length = std::min(kMiB, size - content.size());
        switch (piece % 4) {
        case 0: {
            const Bytes text = vc::test::text_like(length, static_cast<std::uint32_t>(piece + 1));
            content.insert(content.end(), text.begin(), text.end());
            break;
        }
        case 1:
            for (std::size_t i = 0; i < length; ++i)
                content.push_back(vc::test::generated_byte(piece, i));
            break;
        case 2:
            content.insert(content.end(), length, 0);
            break;
        default: {
            std::string rows;
            for (std::size_t row = 0; rows.size() < length; ++row)
                rows += "row " + std::to_string(piece * 100000 + row) + "\t" +
                        std::to_string(row * 7919 % 10007) +
                        "\tstatus=" + (row % 3 == 0 ? "open" : "closed") + "\n";
            content.insert(content.end(), rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(length));
            break;
        }
        }
    }
    return content;
}

// About 1 % of the content edited in 50 places spread over it: every tenth
// an insertion of new bytes, the others overwrites. The seed makes each
// round's edits its own.
void edit_one_percent(Bytes& content, std::uint64_t seed)
{
    const std::size_t piece = content.size() / 100 / 50;
    const std::size_t stride = content.size() / 50;
    // From the end, so that insertions do not move the places still to edit.
    for (std::size_t k = 50; k-- > 0;) {
        const std::size_t at = stride * k + 1000 + static_cast<std::size_t>(seed % 997);
        Bytes fresh(piece);
        for (std::size_t i = 0; i < piece; ++i)
            fresh[i] = vc::test::generated_byte(seed * 100 + k, i);
        if (k % 10 == 9)
            content.insert(content.begin() + static_cast<std::ptrdiff_t>(at), fresh.begin(), fresh.end());
        else
            std::copy(fresh.begin(), fresh.end(), content.begin() + static_cast<std::ptrdiff_t>(at));
    }
}

void write_whole_file(const std::string& path, const Bytes& content)
{
    vc::platform::File file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    require(file.is_open(), "the work file opened for writing");
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t wrote = ::write(file.fd(), content.data() + done, content.size() - done);
        require(wrote > 0, "the work file written");
        done += static_cast<std::size_t>(wrote);
    }
}

// ---- the two peers ----

// `cp` of the file on the same disk, as a process; the seconds it took.
double copy_with_cp(const std::string& from, const std::string& to)
{
    std::vector<std::string> args{"cp", "--reflink=never", from, to};
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const Stopwatch watch;
    pid_t child = 0;
    require(::posix_spawnp(&child, "cp", nullptr, nullptr, argv.data(), environ) == 0, "cp started");
    int status = 0;
    require(::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0,
            "cp copied the file");
    return watch.seconds();
}

class CountingOutputStream final : public OutputStream
{
public:
    bool AppendData(const std::uint8_t*, std::uint32_t size, bool) override
    {
        count += size;
        return true;
    }
    bool SetEndOfData() override { return true; }
    void Abort() override {}
    std::uint64_t count = 0;
};

struct CodecFigures
{
    double seconds = 0;
    std::uint64_t delta_bytes = 0;
};

// The codec alone: the reference and the edited file read from disk, the
// delta counted, as bench_delta runs it in process.
CodecFigures encode_alone(const std::string& reference, const std::string& target, const COptions& options)
{
    const COptions::StoredItems& items = options.Items();
    auto outputs = std::make_unique<OutputStreamArray>();
    auto counting = std::make_unique<CountingOutputStream>();
    CountingOutputStream* sink = counting.get();
    outputs->push_back(std::move(counting));
    auto read = [](const std::string& path) {
        return std::make_unique<FileConstructorInputStream>(65536, 0, 0, 0, nullptr, path,
                                                            vc::platform::File(), false);
    };
    DeltaComputor computor;
    const Stopwatch watch;
    DeltaConstructorInputStream stream(65536, 0, 0, 0, std::move(outputs), items.delta_window_kb * 1024,
                                       read(reference), read(target), &computor,
                                       static_cast<std::uint8_t>(items.delta_windows),
                                       static_cast<std::uint8_t>(items.delta_key_size));
    while (!stream.IsEndOfData())
        require(stream.ProcessNextChunk(), "the codec's encode");
    CodecFigures figures;
    figures.seconds = watch.seconds();
    figures.delta_bytes = sink->count + stream.GetMetadataSize();
    return figures;
}

// ---- the controller's session ----

// The change check as the program runs it (the checksum dialog), with the
// delta test that can be switched off; it times each run.
class SwitchableDeltaTest final : public vc::documents::WorkFileChecker
{
public:
    explicit SwitchableDeltaTest(vc::documents::WorkFileChecker& checker) : checker_(checker) {}

    int CheckWorkFiles(const std::vector<vc::documents::WorkFileToCheck>& files, bool test_delta,
                       vc::documents::WorkFileCheckOutcome& outcome) override
    {
        const Stopwatch watch;
        const int result = checker_.CheckWorkFiles(files, test_delta && delta_test, outcome);
        if (test_delta && !delta_test)
            outcome.delta_candidates.assign(files.size(), false);
        last_seconds = watch.seconds();
        return result;
    }

    bool delta_test = true;
    double last_seconds = 0;

private:
    vc::documents::WorkFileChecker& checker_;
};

// The check-in options prompt, answered at once with "Keep documents locked".
class KeepLockedDialogs final : public CancellingDocumentDialogs
{
public:
    using CancellingDocumentDialogs::CancellingDocumentDialogs;
    int CheckInOptions(bool, bool shift_only, CheckInChoices& choices, QWidget*) override
    {
        choices = CheckInChoices{};
        choices.keep_locked = true;
        choices.shift_only = shift_only;
        return kPromptOk;
    }
};

// The bytes of the document's version the office holds.
std::uint64_t stored_bytes(vc::bench::InMemoryOffice& office, std::int64_t id, std::uint32_t version)
{
    std::uint64_t held = 0;
    require(static_cast<bool>(
                office.Store().version_chunks().held_size(static_cast<std::uint64_t>(id), version, held)),
            "the stored version's size");
    return held;
}

// Alice's online session, her central interface with the real pump and
// dispatch, and her documents controller answering as the documents area.
struct AliceCheckIns
{
    explicit AliceCheckIns(std::uint16_t port)
        : logged_in(session, doc, session.Login(port, "alice", kCheckInOfficeName))
    {}

    vc::shell::ActionPump& Pump() { return session.Pump(); }
    bool PumpIdle() { return session.PumpIdle(); }
    vellumcrest_client& Engine() { return session.online.engine_client; }

    // The newest complete version once no version is still uploading (0 before).
    std::uint32_t CompleteVersion(std::int64_t id)
    {
        vellumcrest_object_info info;
        if (!Engine().get_object_info(id, vellumcrest_object_info::kVersionSummary, info) ||
            info.get_current_version_id() != info.get_last_complete_version_id())
            return 0;
        return info.get_last_complete_version_id();
    }

    // The document made from the work file and kept checked out, its first
    // version uploaded whole, as the create wizard hands it over.
    std::int64_t CreateCheckedOut(const std::string& work, std::uint64_t size)
    {
        std::unique_ptr<vellumcrest_user_info> users;
        require(Engine().get_local_users_info(users), "the users");
        auto header = std::make_unique<VellumcrestDocument>();
        header->SetDocumentName(kCheckInDocumentName);
        header->SetPathFolders({"Projects"});
        CreateObjectEntry entry =
            vc::bench::NewDocumentEntry(std::move(header), std::make_unique<VellumcrestDocumentMetadata>(),
                                        "alice", users ? users->get_newest_user_timestamp() : 0, size);
        std::vector<std::string> key;
        VellumcrestDocument::BuildUniqueIDFolders(kCheckInDocumentName, {"Projects"}, key);
        require(Engine().make_object_unique_id(entry.fields.unique_id, key), "the unique id");
        std::vector<CreateObjectEntry> entries;
        entries.push_back(std::move(entry));
        auto action = std::make_unique<Action>();
        action->SetCreateObjects(Pump().NewOwnerID(), 1, std::move(entries), false);
        action->file_paths = {QString::fromStdString(work)};
        action->version_numbers = {1};
        action->version_flag = true;
        action->start_text = QStringLiteral("Creating document...");
        require(Pump().EnqueueAction(std::move(action), true), "the creation queued");
        Pump().PostPumpActions();
        std::int64_t id = 0;
        require(RunUntil(
                    [&] {
                        std::vector<std::int64_t> ids;
                        if (!Engine().get_object_ids(1, ids) || ids.size() != 1)
                            return false;
                        id = ids.front();
                        return CompleteVersion(id) != 0 && PumpIdle() &&
                               !doc.GetStateObject().GetWorkChecksum(id).empty();
                    },
                    kCheckInDeadlineMs),
                "the document created, checked out, with its first version");
        return id;
    }

    vc::bench::DispatchingSession session;
    KeepLockedDialogs dialogs{session.harness.prompter};
    DialogWorkFileChecker dialog_checker{session.online.client, session.harness.waits, nullptr};
    SwitchableDeltaTest checker{dialog_checker};
    CDocInterface doc{vc::bench::DocPortsOver(session.online.client, session.rig.central, session.harness,
                                              session.rig.folders, dialogs, checker)};
    vc::bench::DispatchingSession::LoggedIn logged_in;
};

struct CheckInFigures
{
    double seconds = 0;
    double change_check = 0;
    std::uint64_t sent = 0;
    std::uint64_t stored = 0;
};

// One check-in from the controller's command to the upload's completion.
CheckInFigures check_in(AliceCheckIns& alice, vc::bench::InMemoryOffice& office, std::int64_t id,
                        bool delta_test)
{
    const std::uint32_t before = alice.CompleteVersion(id);
    require(before != 0 && alice.PumpIdle(), "a settled document before the check-in");
    alice.checker.delta_test = delta_test;
    std::uint32_t version = 0;
    CheckInFigures figures;
    const std::uint64_t sent_before = alice.session.window.BytesSent();
    const Stopwatch watch;
    require(alice.doc.CheckIn({id}, true, 0), "the check-in queued");
    require(RunUntil(
                [&] {
                    version = alice.CompleteVersion(id);
                    return version > before && alice.PumpIdle();
                },
                kCheckInDeadlineMs),
            "the check-in's upload completed");
    figures.seconds = watch.seconds();
    figures.change_check = alice.checker.last_seconds;
    figures.sent = alice.session.window.BytesSent() - sent_before;
    figures.stored = stored_bytes(office, id, version);
    return figures;
}

void keep_best(CheckInFigures& best, const CheckInFigures& round)
{
    if (best.seconds == 0 || round.seconds < best.seconds)
        best = round;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    std::size_t mib = 100;
    int rounds = 2;
    vc::bench::ReadCountAndRounds(argc, argv, "--mib", mib, rounds);
    require(mib >= 1, "a work file of at least 1 MiB");
    vellumcrest_engine_init();

    const Stopwatch setup;
    vc::bench::InMemoryOffice office(kCheckInOfficeName);
    office.SignPolicy(office.AddUser("alice", true));
    AliceCheckIns alice(office.Port());
    const std::string work =
        (alice.session.rig.folders.GetWorkingFolder(true) + QString::fromLatin1(kCheckInDocumentName))
            .toStdString();
    const std::string reference = alice.session.folder.path().string() + "/reference.bin";
    Bytes content = mixed_content(mib * kMiB);
    const std::size_t first_size = content.size();
    write_whole_file(work, content);
    const std::int64_t id = alice.CreateCheckedOut(work, content.size());
    const double setup_seconds = setup.seconds();

    double copy_best = std::numeric_limits<double>::max();
    CodecFigures codec_best;
    codec_best.seconds = std::numeric_limits<double>::max();
    CheckInFigures delta_best;
    CheckInFigures whole_best;
    std::uint64_t delta_sent_most = 0;
    std::uint64_t seed = 1;
    for (int round = 0; round < std::max(rounds, 1); ++round) {
        // The version checked in last, copied beside the work file.
        ::unlink(reference.c_str());
        copy_best = std::min(copy_best, copy_with_cp(work, reference));
        edit_one_percent(content, seed++);
        write_whole_file(work, content);
        const CodecFigures codec = encode_alone(reference, work, alice.session.harness.frame.options);
        if (codec.seconds < codec_best.seconds)
            codec_best = codec;
        const CheckInFigures delta = check_in(alice, office, id, true);
        keep_best(delta_best, delta);
        delta_sent_most = std::max(delta_sent_most, delta.sent);

        edit_one_percent(content, seed++);
        write_whole_file(work, content);
        keep_best(whole_best, check_in(alice, office, id, false));
    }

    const double file_bytes = static_cast<double>(first_size);
    const double peers = copy_best + codec_best.seconds;
    auto percent = [&](std::uint64_t bytes) { return 100.0 * static_cast<double>(bytes) / file_bytes; };
    std::printf("Check In of a %.0f MiB work file, 1 %% edited in 50 places, to the office over loopback\n"
                "(best of %d rounds; set-up %.1f s)\n",
                file_bytes / static_cast<double>(kMiB), rounds, setup_seconds);
    std::printf("  cp of the file on the same disk          %9.1f ms\n", copy_best * 1000.0);
    std::printf("  delta codec alone, encode                %9.1f ms  delta %llu bytes\n",
                codec_best.seconds * 1000.0, static_cast<unsigned long long>(codec_best.delta_bytes));
    std::printf("  check-in with the delta test             %9.1f ms  sent %llu bytes, stored %llu\n",
                delta_best.seconds * 1000.0, static_cast<unsigned long long>(delta_best.sent),
                static_cast<unsigned long long>(delta_best.stored));
    std::printf("    of which the change check              %9.1f ms\n", delta_best.change_check * 1000.0);
    std::printf("  check-in, delta test off (whole file)    %9.1f ms  sent %llu bytes, stored %llu\n",
                whole_best.seconds * 1000.0, static_cast<unsigned long long>(whole_best.sent),
                static_cast<unsigned long long>(whole_best.stored));
    std::printf("    of which the change check              %9.1f ms\n", whole_best.change_check * 1000.0);
    std::printf("  delta check-in / (cp + encode)           %9.2f (goal: within 2)\n",
                delta_best.seconds / std::max(peers, 1e-9));
    std::printf("  delta check-in / whole-file check-in     %9.2f (goal: below 1)\n",
                delta_best.seconds / std::max(whole_best.seconds, 1e-9));
    std::printf("  bytes sent / file, most of any round     %9.2f %% (goal: at most 5 %%; stored %.2f %%)\n",
                percent(delta_sent_most), percent(delta_best.stored));
    return 0;
}
