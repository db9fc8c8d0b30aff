#pragma once
// How much the user who owns the local database trusts another user's key, and
// the chain of key signatures that trust rests on. The web of trust fills
// these in; a user record carries one as a run-time field and snapshots hand
// it to the user interface.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Trust levels. Any other value is shown as Unknown.
enum vellumcrest_trust_level : std::int32_t {
    kTrustUnknown = 0,
    kTrustUntrusted = 1,
    kTrustIndirect = 2,
    kTrustFull = 3,
};

// "Unknown", "Untrusted", "Indirectly trusted" or "Fully trusted".
const char* vellumcrest_trust_level_name(std::int32_t level);

// One link of a trust path: a signature by user_name.
class vellumcrest_user_trust_path_entry
{
public:
    vellumcrest_user_trust_path_entry() = default;
    vellumcrest_user_trust_path_entry(std::string user_name, bool link, std::int32_t key_index,
                                      std::int64_t time);
    vellumcrest_user_trust_path_entry(const vellumcrest_user_trust_path_entry&) = default;
    vellumcrest_user_trust_path_entry& operator=(const vellumcrest_user_trust_path_entry&) = default;
    virtual ~vellumcrest_user_trust_path_entry() = default;

    std::string user_name;
    // The signature of this link passes trust on (kind 2); set on the root's own entry.
    bool link = false;
    std::int32_t key_index = -1;
    std::int64_t time = 0;
};

class vellumcrest_user_trust_path
{
public:
    // Untrusted, with no entries.
    vellumcrest_user_trust_path() = default;
    // Deep copies: a copied path never shares an entry with its source.
    vellumcrest_user_trust_path(const vellumcrest_user_trust_path& other);
    vellumcrest_user_trust_path& operator=(const vellumcrest_user_trust_path& other);
    virtual ~vellumcrest_user_trust_path() = default;

    void add_entry(const std::string& user_name, bool link, std::int32_t key_index, std::int64_t time);
    // Takes the level and deep copies of the entries of the other path.
    void copy(const vellumcrest_user_trust_path& other);
    // Back to Untrusted with no entries.
    void reset();

    std::int32_t level = kTrustUntrusted;
    std::vector<std::unique_ptr<vellumcrest_user_trust_path_entry>> entries;
};
