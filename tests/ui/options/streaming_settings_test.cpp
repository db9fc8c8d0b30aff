// The transfer values of the user's options on their way into the engine:
// handed over as stored, converted to bytes, and checked by the engine's
// range check, which alone replaces what the options page would not offer.
#include "engine/protocol/client/vellumcrest_client_callbacks.h"
#include "engine/protocol/client/vellumcrest_client_parameters.h"
#include "support/log_capture.h"
#include "ui/shell/options/options_callbacks.h"
#include "ui/shell/options/user_options.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using S = COptions::StoredItems;

// Installs GetStreamingSettings as the callback and has load work from the options through it, so
// the conversion to bytes and the range check are tested together.
vellumcrest_transfer_parameters EngineParameters(const COptions& options)
{
    vellumcrest_client_callbacks callbacks;
    callbacks.transfer_tuning = &GetStreamingSettings;
    vellumcrest_transfer_parameters parameters;
    parameters.load(callbacks, options);
    return parameters;
}

// Uses EXPECT, so one run reports each field that differs. delta_factor can be compared exactly
// because it is handed over and not scaled.
void ExpectSameParameters(const vellumcrest_transfer_parameters& a, const vellumcrest_transfer_parameters& b,
                          const std::string& what)
{
    EXPECT_EQ(a.upload_chunk_size, b.upload_chunk_size) << what;
    EXPECT_EQ(a.delta_factor, b.delta_factor) << what;
    EXPECT_EQ(a.delta_window_size, b.delta_window_size) << what;
    EXPECT_EQ(a.delta_windows, b.delta_windows) << what;
    EXPECT_EQ(a.delta_key_size, b.delta_key_size) << what;
    EXPECT_EQ(a.upload_memory_limit, b.upload_memory_limit) << what;
    EXPECT_EQ(a.download_chunk_size, b.download_chunk_size) << what;
    EXPECT_EQ(a.reconstruction_chunk_size, b.reconstruction_chunk_size) << what;
    EXPECT_EQ(a.reconstruction_memory_limit, b.reconstruction_memory_limit) << what;
}

TEST(StreamingSettings, AFreshObjectHandsOverTheDefaultsInBytes)
{
    const auto made = CreateOptionsObject();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->get_class_tag(), GetOptionsClassTag());
    // Zero is not among the expected values, so a value the call leaves unwritten shows up.
    std::uint32_t values[8] = {};
    double delta = 0;
    GetStreamingSettings(*made, values[0], delta, values[1], values[2], values[3], values[4], values[5],
                         values[6], values[7]);
    // In the order of the arguments, with the double left out: 256 KB, 128 KB, the plain numbers 1
    // and 5, which are not scaled, then 4 MB, 256 KB twice and 16 MB.
    const std::uint32_t expected[8] = {262144, 131072, 1, 5, 4194304, 262144, 262144, 16777216};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(values[i], expected[i]) << i;
    EXPECT_EQ(delta, 0.5);
}

TEST(StreamingSettings, StoredValuesGoOverAsStoredAndTheEngineReplacesThoseOutOfRange)
{
    struct Case
    {
        const char* what;
        std::function<void(COptions&)> set;
        // Edits a copy of the engine's defaults, so an empty body expects the default in every
        // field.
        std::function<void(vellumcrest_transfer_parameters&)> expect; // from the defaults
        // How many values the engine should replace, one log line for each.
        int replaced;
    };
    const Case cases[] = {
        {"every value in range",
         [](COptions& o) {
             o.SetItem(&S::upload_chunk_kb, 16u);
             o.SetItem(&S::delta_candidate, 0.01);
             o.SetItem(&S::delta_window_kb, 1024u);
             o.SetItem(&S::delta_windows, 10u);
             o.SetItem(&S::delta_key_size, 4u);
             o.SetItem(&S::upload_memory_mb, 64u);
             o.SetItem(&S::download_chunk_kb, 1024u);
             o.SetItem(&S::reconstruction_chunk_kb, 16u);
             o.SetItem(&S::reconstruction_memory_mb, 1u);
         },
         [](vellumcrest_transfer_parameters& p) {
             p.upload_chunk_size = 16 * 1024;
             p.delta_factor = 0.01;
             p.delta_window_size = 1024 * 1024;
             p.delta_windows = 10;
             p.delta_key_size = 4;
             p.upload_memory_limit = 64 * 1024 * 1024;
             p.download_chunk_size = 1024 * 1024;
             p.reconstruction_chunk_size = 16 * 1024;
             p.reconstruction_memory_limit = 1024 * 1024;
         },
         0},
        {"every value out of range",
         [](COptions& o) {
             // Some of these lie one step past a limit the case above just meets: an upload chunk
             // of 15 KB against 16, a delta window of 1025 KB against 1024.
             o.SetItem(&S::upload_chunk_kb, 15u);
             o.SetItem(&S::delta_candidate, 1.5);
             o.SetItem(&S::delta_window_kb, 1025u);
             o.SetItem(&S::delta_windows, 0u);
             o.SetItem(&S::delta_key_size, 11u);
             o.SetItem(&S::upload_memory_mb, 0u);
             o.SetItem(&S::download_chunk_kb, 2048u);
             o.SetItem(&S::reconstruction_chunk_kb, 0u);
             o.SetItem(&S::reconstruction_memory_mb, 65u);
         },
         [](vellumcrest_transfer_parameters&) {}, 9},
        {"Delta Candidate 100 % is kept", [](COptions& o) { o.SetItem(&S::delta_candidate, 1.0); },
         [](vellumcrest_transfer_parameters& p) { p.delta_factor = 1.0; }, 0},
        {"Delta Candidate 0", [](COptions& o) { o.SetItem(&S::delta_candidate, 0.0); },
         [](vellumcrest_transfer_parameters&) {}, 1},
        {"Delta Candidate 1.5", [](COptions& o) { o.SetItem(&S::delta_candidate, 1.5); },
         [](vellumcrest_transfer_parameters&) {}, 1},
        // 4194560 KB is 256 KB more than 4 GiB: multiplied in 32 bits it would
        // wrap to an accepted 256 KB.
        {"a size that would wrap", [](COptions& o) { o.SetItem(&S::upload_chunk_kb, 4194560u); },
         [](vellumcrest_transfer_parameters&) {}, 1},
        {"a limit that would wrap", [](COptions& o) { o.SetItem(&S::upload_memory_mb, 4100u); },
         [](vellumcrest_transfer_parameters&) {}, 1},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so values set by one do not reach the next.
        COptions options;
        c.set(options);
        // The expected side starts from the engine's defaults and the other side from those of the
        // options, so a case also fails if the two disagree on a value it leaves alone.
        vellumcrest_transfer_parameters expected = vellumcrest_transfer_parameters::defaults();
        c.expect(expected);

        // Has to exist before the load to catch its messages, and is new in each round so that the
        // count starts from nothing.
        vc::test::LogCapture log;
        const vellumcrest_transfer_parameters got = EngineParameters(options);
        // Replacing a value is not a failure: the result is valid even with all nine replaced.
        EXPECT_TRUE(got.valid) << c.what;
        ExpectSameParameters(got, expected, c.what);
        int logged = 0;
        for (const std::string& line : log.messages())
            if (line.find("out of range, default used") != std::string::npos)
                ++logged;
        // The count is what catches a wrapped size. 4100 MB is 4 MB more than 4 GiB and would wrap
        // to 4 MB, which is also the default, so the fields alone would look right; only the
        // missing log line would tell.
        EXPECT_EQ(logged, c.replaced) << c.what;
    }
}

} // namespace
