#pragma once
// Two small records the engine loads lazily from the user interface's
// settings and forgets at every session's end: the office's security level
// with the key-expiry period of its policy, and the nine transfer parameters
// of the user's options.
#include <cstdint>
#include <string>

class vellumcrest_serialized_object;
struct vellumcrest_client_callbacks;

struct vellumcrest_office_data_parameters
{
    bool valid = false;
    std::int32_t office_security_level = 0; // 0, 1 or 2; -1 when the office has none
    std::int32_t key_expiry_months = 0;     // -1: keys never expire

    void reset() { *this = vellumcrest_office_data_parameters{}; }
    // What a session whose stored office data does not read works with
    // until it has ended: not valid, no security level, and a key expiry of
    // 0 months, so every key counts as expired.
    static vellumcrest_office_data_parameters unreadable()
    {
        vellumcrest_office_data_parameters none;
        none.office_security_level = -1;
        none.key_expiry_months = 0;
        return none;
    }
    // Takes the values of a policy read from the stored office data. Without a
    // key-expiry callback the keys never expire.
    void load(const vellumcrest_client_callbacks& callbacks, std::int32_t security_level,
              const vellumcrest_serialized_object& policy);
};

struct vellumcrest_transfer_parameters
{
    static constexpr std::uint32_t kKiB = 1024;
    static constexpr std::uint32_t kMiB = 1024 * 1024;

    bool valid = false;
    std::uint32_t upload_chunk_size = 0;
    double delta_factor = 0.0;
    std::uint32_t delta_window_size = 0;
    std::uint32_t delta_windows = 0;
    std::uint32_t delta_key_size = 0;
    std::uint32_t upload_memory_limit = 0;
    std::uint32_t download_chunk_size = 0;
    std::uint32_t reconstruction_chunk_size = 0;
    std::uint32_t reconstruction_memory_limit = 0;

    void reset() { *this = vellumcrest_transfer_parameters{}; }
    // Fills the fields through the transfer-tuning callback. The options come
    // from the server, so a value outside the options page's range is
    // replaced by its default, with a log line naming the field.
    void load(const vellumcrest_client_callbacks& callbacks,
              const vellumcrest_serialized_object& user_options);
    // Replaces every out-of-range field by its default; returns how many.
    int apply_ranges();
    // The defaults of the options page, marked valid.
    static vellumcrest_transfer_parameters defaults();
};
