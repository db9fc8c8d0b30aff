// Versions rebuilt into files through the reconstruction dialog's worker: a
// version of N MiB (default 64) at the end of a delta chain of three (a full
// version and two deltas, each a few edits apart) is rebuilt by the delta
// streams into the dialog's outputs, once into the file alone and once into
// the file and a block-checksum list, beside `cp` of the clear file. The
// engine behind the dialog is the shell tests' fake, whose rebuild runs the
// real delta streams from memory, so the figures are those of the dialog's
// outputs and the chain, not of the local store's decryption. Prints MB/s
// (best of five runs) and what the checksum output adds to the file alone
// (one pass feeds both: the goal is at most 10 %).
//
// Usage: bench_reconstruction [MiB, default 64]
#include "bench_support.h"
#include "engine/storage/delta/vellumcrest_delta_constructor_stream.h"
#include "engine/storage/delta/vellumcrest_delta_reconstructor_stream.h"
#include "engine/storage/recording_output_stream.h"
#include "engine/storage/streams/vellumcrest_data_streams_checksum.h"
#include "engine/storage/streams/vellumcrest_data_streams_memory.h"
#include "support/office_versions.h"
#include "support/shell/shell_harness.h"
#include "support/stopwatch.h"
#include "support/temp_dir.h"
#include "support/ui/manual_delay_timer.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/documents/versions/reconstruction_dialog.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using vc::test::ByteVector;
using vc::test::megabytes_per_second;
using vc::test::Stopwatch;

constexpr std::uint32_t kChunk = 256 * 1024;

struct Delta
{
    ByteVector stream;
    ByteVector metadata;
};

std::unique_ptr<MemoryConstructorInputStream> Memory(const ByteVector& bytes)
{
    return std::make_unique<MemoryConstructorInputStream>(kChunk, 0, 0, 0, nullptr, bytes.data(),
                                                          static_cast<std::uint32_t>(bytes.size()));
}

ByteVector Generated(std::size_t size)
{
    ByteVector bytes(size);
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        std::memcpy(bytes.data() + i, &state, 8);
    }
    return bytes;
}

// A few small edits every 4 MiB.
ByteVector Edited(const ByteVector& text, std::uint32_t seed)
{
    ByteVector out = text;
    for (std::size_t at = seed * 7919 % 65536; at + 64 < out.size(); at += 4u << 20)
        for (std::size_t i = 0; i < 64; ++i)
            out[at + i] = static_cast<std::uint8_t>(seed * 31 + i);
    return out;
}

Delta Construct(const ByteVector& reference, const ByteVector& target)
{
    DeltaComputor computor;
    vc::test::CollectingOutputStream::record record;
    DeltaConstructorInputStream stream(kChunk, 0, 0, 0, vc::test::collecting_outputs(&record), 128 * 1024,
                                       Memory(reference), Memory(target), &computor, 1, 5);
    vc::bench::require(vc::test::drive(stream), "delta construction");
    return {record.bytes, ByteVector(stream.GetMetadata(), stream.GetMetadata() + stream.GetMetadataSize())};
}

double CopyMegabytesPerSecond(const std::string& from, const std::string& to, std::size_t size)
{
    const std::string command = "cp '" + from + "' '" + to + "'";
    Stopwatch watch;
    vc::bench::require(std::system(command.c_str()) == 0, "cp");
    return megabytes_per_second(static_cast<double>(size), watch.seconds());
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
    const std::size_t size = mib << 20;
    QApplication application(argc, argv);

    std::printf("preparing a chain of three versions of %zu MiB...\n", mib);
    const ByteVector first = Generated(size);
    const ByteVector second = Edited(first, 1);
    const ByteVector third = Edited(second, 2);
    const Delta to_second = Construct(first, second);
    const Delta to_third = Construct(second, third);

    vc::test::ShellHarness shell;
    vc::bench::require(shell.StartOnline(), "fake session");
    ScopedPopupRegistry installed(shell.frame.popups);
    vc::test::ManualDelayTimer delay(shell.clock);
    DeltaReconstructor reconstructor_second;
    DeltaReconstructor reconstructor_third;
    shell.engine.script.reconstruct = [&](std::int64_t, std::uint32_t, bool, OutputStreamArray& outputs,
                                          vellumcrest_notification_callback, std::uintptr_t,
                                          const std::atomic<bool>*, bool&) {
        auto taken = std::make_unique<OutputStreamArray>();
        for (auto& output : outputs)
            taken->push_back(std::move(output));
        auto base = std::make_unique<DeltaReconstructorInputStream>(
            kChunk, 0, 0, 0, nullptr, to_second.metadata.data(),
            static_cast<std::uint32_t>(to_second.metadata.size()), Memory(to_second.stream), Memory(first),
            &reconstructor_second);
        DeltaReconstructorInputStream newest(kChunk, 0, 0, 0, std::move(taken), to_third.metadata.data(),
                                             static_cast<std::uint32_t>(to_third.metadata.size()),
                                             Memory(to_third.stream), std::move(base), &reconstructor_third);
        return vc::test::pull_to_end(newest) == StreamChunkResult::end_of_data;
    };

    vc::test::TempDir folder;
    const std::vector<std::int64_t> ids{1};
    const std::vector<std::uint32_t> versions{3};
    const std::vector<std::string> paths{(folder / "rebuilt.bin").string()};
    // Runs alternate between the two forms, so that a change of the
    // machine's load meanwhile touches both alike; the best of five counts.
    const auto run_once = [&](bool checksums) {
        CReconstructionDialog dialog(shell.engine, ids, versions, paths, nullptr, false, checksums, false,
                                     nullptr);
        dialog.SetWorkerServices(shell.waits, delay);
        Stopwatch watch;
        vc::bench::require(dialog.DoModal() == kIdOk && dialog.success(), "rebuild");
        return megabytes_per_second(static_cast<double>(size), watch.seconds());
    };
    double file_alone = 0;
    double with_checksums = 0;
    for (int i = 0; i < 5; ++i) {
        file_alone = std::max(file_alone, run_once(false));
        with_checksums = std::max(with_checksums, run_once(true));
    }
    // What the checksum output itself costs per pass.
    double adler_alone = 0;
    for (int i = 0; i < 5; ++i) {
        Stopwatch watch;
        std::vector<std::uint32_t> list;
        ChecksumOutputStream checksum(&list);
        for (std::size_t at = 0; at < size; at += kChunk)
            checksum.AppendData(third.data() + at, kChunk, at + kChunk >= size);
        checksum.SetEndOfData();
        adler_alone = std::max(adler_alone, megabytes_per_second(static_cast<double>(size), watch.seconds()));
    }
    double copy = 0;
    for (int i = 0; i < 3; ++i)
        copy = std::max(copy, CopyMegabytesPerSecond(paths[0], (folder / "copy.bin").string(), size));

    std::printf("rebuild of version 3 (%zu MiB, chain of three) into a file:        %8.1f MB/s\n", mib,
                file_alone);
    std::printf("rebuild into a file and a block-checksum list:                    %8.1f MB/s\n",
                with_checksums);
    std::printf("the checksum output alone:                                        %8.1f MB/s\n",
                adler_alone);
    std::printf("cp of the clear file:                                             %8.1f MB/s\n", copy);
    std::printf("checksum output adds %.1f %% to the file alone (goal: at most 10 %%)\n",
                (file_alone / with_checksums - 1.0) * 100.0);
    return 0;
}
