#pragma once
// What the caller hands the audit dialog of one document or message. The
// snapshot was fetched with the share list, its signature, the header
// signature, the audits with their signatures and the versions with their
// signatures; its object kind is 1 (document) or 2 (message). Everything
// pointed to outlives the dialog; the caller owns and frees the snapshots.
class QWidget;
class vellumcrest_object_info;
class vellumcrest_user_info;

namespace vc::shell {
class EnginePort;
class SecurityDialogs;
} // namespace vc::shell

struct ObjectAuditContext
{
    vellumcrest_object_info* object = nullptr;
    // Looks up the signers and checks the signatures shown.
    vc::shell::EnginePort* engine = nullptr;
    // Shows one signature.
    vc::shell::SecurityDialogs* security = nullptr;
    // Full names for the share-list details.
    vellumcrest_user_info* users = nullptr;
    QWidget* parent = nullptr;
};
