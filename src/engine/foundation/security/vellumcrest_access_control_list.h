#pragma once
// An access-control list as a value: a growable list of entries and a
// revision. The program only ever holds an empty one.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace nvsec {

// One entry of a list; the list owns its entries and destroys them with it.
class ace
{
public:
    virtual ~ace() = default;
};

class acl
{
public:
    acl() = default;
    virtual ~acl() = default;
    acl(const acl&) = delete;
    acl& operator=(const acl&) = delete;

    std::size_t entry_count() const { return entries_.size(); }
    std::uint32_t revision() const { return revision_; }

private:
    std::vector<std::unique_ptr<ace>> entries_;
    std::uint32_t revision_ = 0;
};

} // namespace nvsec
