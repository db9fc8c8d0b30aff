/*
 * Turns the office policy and the user's options, both read through client callbacks, into plain
 * numbers the engine can use. Transfer values are filled by a callback and then checked one by
 * one; a value out of range is replaced by its default and logged, so a bad option never makes
 * loading fail. The valid flag is set last in each load, once the other fields are filled.
 */
#include "engine/protocol/client/vellumcrest_client_parameters.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/protocol/client/vellumcrest_client_callbacks.h"

namespace {

constexpr const char* kTransferLogPrefix = "vellumcrest_client::get_transfer_parameters: ";

// Both bounds are allowed values. A value outside them becomes the fallback, not the nearest
// bound: an upload chunk size of 8 KiB turns into 256 KiB, not 16. The result is true when a value
// was replaced, which lets apply_ranges add the calls up.
template <class T> bool keep_in_range(T& value, T low, T high, T fallback, const char* name)
{
    if (value >= low && value <= high)
        return false;
    LogMessage(std::string(kTransferLogPrefix) + name + " out of range, default used");
    value = fallback;
    return true;
}

} // namespace

void vellumcrest_office_data_parameters::load(const vellumcrest_client_callbacks& callbacks,
                                              std::int32_t security_level,
                                              const vellumcrest_serialized_object& policy)
{
    office_security_level = security_level;
    // The lifetime callback is optional; without it the expiry is -1.
    key_expiry_months = callbacks.key_expiry_months ? callbacks.key_expiry_months(policy) : -1;
    valid = true;
}

vellumcrest_transfer_parameters vellumcrest_transfer_parameters::defaults()
{
    vellumcrest_transfer_parameters p;
    p.valid = true;
    p.upload_chunk_size = 256 * kKiB;
    p.delta_factor = 0.5;
    p.delta_window_size = 128 * kKiB;
    p.delta_windows = 1;
    p.delta_key_size = 5;
    p.upload_memory_limit = 4 * kMiB;
    p.download_chunk_size = 256 * kKiB;
    p.reconstruction_chunk_size = 256 * kKiB;
    p.reconstruction_memory_limit = 16 * kMiB;
    return p;
}

// Returns how many values were replaced. Fields are checked independently, yet the ranges fit
// together: the largest chunk, 1024 KiB, equals the smallest memory limit, 1 MiB, so a limit holds
// at least one chunk. Keep that when changing a bound.
int vellumcrest_transfer_parameters::apply_ranges()
{
    const vellumcrest_transfer_parameters d = defaults();
    int replaced = 0;
    replaced +=
        keep_in_range(upload_chunk_size, 16 * kKiB, 1024 * kKiB, d.upload_chunk_size, "upload chunk size");
    // A fraction in (0, 1]: 100 % is a valid option, 0 would never delta.
    if (!(delta_factor > 0.0 && delta_factor <= 1.0)) {
        LogMessage(std::string(kTransferLogPrefix) + "delta factor out of range, default used");
        delta_factor = d.delta_factor;
        ++replaced;
    }
    replaced +=
        keep_in_range(delta_window_size, 32 * kKiB, 1024 * kKiB, d.delta_window_size, "delta window size");
    replaced += keep_in_range(delta_windows, 1u, 10u, d.delta_windows, "delta windows");
    replaced += keep_in_range(delta_key_size, 4u, 10u, d.delta_key_size, "delta key size");
    replaced +=
        keep_in_range(upload_memory_limit, 1 * kMiB, 64 * kMiB, d.upload_memory_limit, "upload memory limit");
    replaced += keep_in_range(download_chunk_size, 16 * kKiB, 1024 * kKiB, d.download_chunk_size,
                              "download chunk size");
    replaced += keep_in_range(reconstruction_chunk_size, 16 * kKiB, 1024 * kKiB, d.reconstruction_chunk_size,
                              "reconstruction chunk size");
    replaced += keep_in_range(reconstruction_memory_limit, 1 * kMiB, 64 * kMiB, d.reconstruction_memory_limit,
                              "reconstruction memory limit");
    return replaced;
}

void vellumcrest_transfer_parameters::load(const vellumcrest_client_callbacks& callbacks,
                                           const vellumcrest_serialized_object& user_options)
{
    callbacks.transfer_tuning(user_options, upload_chunk_size, delta_factor, delta_window_size, delta_windows,
                              delta_key_size, upload_memory_limit, download_chunk_size,
                              reconstruction_chunk_size, reconstruction_memory_limit);
    // Must follow the callback, whose values are unchecked until here. The count is not used;
    // replaced values show only in the log.
    apply_ranges();
    valid = true;
}
