#pragma once
// A security descriptor as a value: owner and group identifiers (each with
// whether it was defaulted), the discretionary and the system access-control
// lists, a control word and the descriptor revision (1).
#include "engine/foundation/security/vellumcrest_access_control_list.h"
#include "engine/foundation/security/vellumcrest_security_identifier.h"

#include <cstdint>

namespace nvsec {

class sd
{
public:
    static constexpr std::uint32_t current_revision = 1;

    sd() = default;
    // Members go in reverse order: the lists, then the identifiers.
    virtual ~sd() = default;
    sd(const sd&) = delete;
    sd& operator=(const sd&) = delete;

    const sid& owner() const { return owner_; }
    bool owner_defaulted() const { return owner_defaulted_; }
    const sid& group() const { return group_; }
    bool group_defaulted() const { return group_defaulted_; }
    const acl& discretionary_list() const { return discretionary_list_; }
    const acl& system_list() const { return system_list_; }
    std::uint16_t control() const { return control_; }
    std::uint32_t revision() const { return revision_; }

private:
    sid owner_;
    bool owner_defaulted_ = false;
    sid group_;
    bool group_defaulted_ = false;
    acl discretionary_list_;
    acl system_list_;
    std::uint16_t control_ = 0;
    std::uint32_t revision_ = current_revision;
};

} // namespace nvsec
