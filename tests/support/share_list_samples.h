#pragma once
// Share lists for tests and fuzz seeds: lists built from (name, word) pairs,
// their text form for comparisons, and the stored form of lists and changes
// that our own code would never write (unsorted, a name twice, an entry
// missing), as a server or a peer might send them.
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "engine/objects/sharing/vellumcrest_object_share_list_change.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vc::test {

using share_entries = std::vector<std::pair<std::string, std::int32_t>>;

// A list with the timestamp and these entries, set with set_share.
vellumcrest_object_share_list make_share_list(std::uint32_t timestamp, const share_entries& entries);
vellumcrest_object_share_list make_share_list(const share_entries& entries);

// "a 4095, b 1+29+30, c 1 removed": each entry's name, its low 29 bits, its
// combined-view markers and whether it was removed.
std::string describe_word(std::int32_t word);
std::string describe(const vellumcrest_object_share_list& list);
// "+b 499, -b 1": the additions, then the removals.
std::string describe(const vellumcrest_object_share_list_change& change);

// Applies a change to the old list: each removal deletes its name, then each
// addition sets its word. False when a removal does not name an entry of the
// old list with that very word.
bool replay_change(const vellumcrest_object_share_list& old_list,
                   const vellumcrest_object_share_list_change& change, vellumcrest_object_share_list& out);

// The envelope of a share list (class tag 6) or change (class tag 7) of the
// given class version holding exactly these entries in this order, written
// with the same class version; a missing entry is written as a null element.
struct stored_entry
{
    std::string name;
    std::int32_t word = 0;
    bool missing = false;
};
std::vector<std::uint8_t> stored_share_list(std::uint32_t timestamp, const std::vector<stored_entry>& entries,
                                            std::uint32_t version = 2);
std::vector<std::uint8_t> stored_share_list_change(const std::vector<stored_entry>& additions,
                                                   const std::vector<stored_entry>& removals,
                                                   std::uint32_t version = 2);

// Reads one envelope as outside data through the engine's object builder.
vc::Status read_share_list(const std::vector<std::uint8_t>& stored,
                           std::unique_ptr<vellumcrest_object_share_list>& out);
vc::Status read_share_list_change(const std::vector<std::uint8_t>& stored,
                                  std::unique_ptr<vellumcrest_object_share_list_change>& out);

} // namespace vc::test
