#include "engine/database/merge/vellumcrest_change_refusals.h"

namespace vc::database {

namespace {

// Checked in this order: a signature refusal may quote a missing version in
// its own reason, and is counted as what failed first.
constexpr std::array<change_refusal_kind, kChangeRefusalKinds - 1> kNamedKinds = {
    change_refusal_kind::older_than_last_known,  change_refusal_kind::invalid_signature,
    change_refusal_kind::invalid_parent_version, change_refusal_kind::missing_version,
    change_refusal_kind::missing_object,
};

} // namespace

const char* change_refusal_kind_name(change_refusal_kind kind)
{
    switch (kind) {
    case change_refusal_kind::older_than_last_known:
        return "older than the last-known object timestamp";
    case change_refusal_kind::missing_object:
        return "missing object";
    case change_refusal_kind::missing_version:
        return "missing version";
    case change_refusal_kind::invalid_parent_version:
        return "invalid parent version id";
    case change_refusal_kind::invalid_signature:
        return "invalid signature";
    case change_refusal_kind::other:
        break;
    }
    return "other";
}

change_refusal_kind classify_change_refusal(const std::string& reason)
{
    for (const change_refusal_kind kind : kNamedKinds)
        if (reason.find(change_refusal_kind_name(kind)) != std::string::npos)
            return kind;
    return change_refusal_kind::other;
}

} // namespace vc::database
