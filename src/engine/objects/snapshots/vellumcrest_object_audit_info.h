#pragma once
// What the user interface sees of one audit of an object: copies of its
// values and texts, never a reference into the record. The signature is
// copied only when the snapshot asked for audit signatures; otherwise it
// stays empty.
#include "engine/crypto/keys/vellumcrest_digital_signature.h"
#include "engine/objects/sharing/vellumcrest_object_share_list_change.h"

#include <cstdint>
#include <string>

class vellumcrest_object_audit;

class vellumcrest_object_audit_info
{
public:
    vellumcrest_object_audit_info() = default;
    // Copies of the audit's values; its signature only when with_signature.
    vellumcrest_object_audit_info(const vellumcrest_object_audit& audit, bool with_signature);
    vellumcrest_object_audit_info(const vellumcrest_object_audit_info&) = delete;
    vellumcrest_object_audit_info& operator=(const vellumcrest_object_audit_info&) = delete;
    virtual ~vellumcrest_object_audit_info() = default;

    std::uint32_t action = 0;
    // The action's text; empty for a code without one.
    std::string action_name;
    std::string user_name;
    std::int64_t time = 0;
    // The version id in decimal; empty for an audit that concerns no version.
    std::string version_text;
    vellumcrest_object_share_list_change share_list_change;
    vellumcrest_digital_signature signature;
};
