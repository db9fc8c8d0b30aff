#pragma once
// The read marks of several documents, gathered one document at a time from
// information the caller fetched: Mark as Read reads the documents itself,
// while a command that reads them for its own work (Sharing) lets the same
// read serve both.
#include "ui/shell/actions/action_payloads.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class vellumcrest_object_info;

namespace vc::documents::private_data {

class ReadMarkGatherer
{
public:
    // parts: the CDocInterface::kRead* bits to mark; user: the current user.
    ReadMarkGatherer(std::uint32_t parts, std::string user) : parts_(parts), user_(std::move(user)) {}

    // One document, its information fetched with at least kReadMarkFetchMask
    // (other parts fetched with it do not count).
    void Add(std::int64_t id, const vellumcrest_object_info& info);
    // A document that could not be read: then nothing may be marked.
    void AddVanished() { vanished_ = true; }
    bool vanished() const { return vanished_; }
    // For a caller that read the documents from the last to the first.
    void Reverse();

    // The documents with an unread part among those asked for, in the order
    // added, and the change of each.
    std::vector<std::int64_t> marked;
    std::vector<std::unique_ptr<PrivateDataChange>> changes;

private:
    std::uint32_t parts_;
    std::string user_;
    bool vanished_ = false;
};

} // namespace vc::documents::private_data
