/*
 * Carries out the signing of one key and keeps the resulting list of signatures free of
 * duplicates. SignSelectedUser takes the steps in a fixed order: question, engine, list, trust,
 * tree. It reports success only when a signature was stored, and the dialogs rely on that to
 * update their buttons. FlipUsersTree switches the tree's form and times the switch.
 */
#include "ui/security/key_signing/key_signing_flow.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/components/users_tree/users_tree_ctrl.h"
#include "ui/security/key_signing/key_signing_fingerprint_dialog.h"
#include "ui/security/key_signing/key_signing_ids.h"
#include "ui/security/keys/fingerprint_controls.h"
#include "ui/security/security_session.h"
#include "ui/shell/ports/engine_port.h"

#include <QElapsedTimer>

#include <utility>

namespace vc::security {

void StoreKeySignature(vc::shell::KeySignatures& signatures,
                       std::unique_ptr<vellumcrest_user_key_signature> signature)
{
    // The signature must not be null, as its user name is read at once. With entries for A and B,
    // a new one for A takes the first place and the list stays at two. The move assignment deletes
    // the old entry, and the return keeps the emptied pointer from being appended below.
    for (auto& stored : signatures) {
        if (stored->username == signature->username) {
            stored = std::move(signature);
            return;
        }
    }
    signatures.push_back(std::move(signature));
}

const vellumcrest_user& CurrentUserOf(const vellumcrest_user_info& snapshot, const QString& user_name,
                                      const char* function)
{
    const vellumcrest_user* current = snapshot.lookup(user_name.toStdString());
    if (current == nullptr)
        VC_FATAL_TEXT(function, "the signed-in user is missing from the snapshot");
    // The reference points into the snapshot, so it is valid only as long as the snapshot keeps
    // that record.
    return *current;
}

bool SignSelectedUser(SecuritySession& session, QWidget* parent, const vellumcrest_user& current_user,
                      vellumcrest_user& selected_user, vellumcrest_user_info& snapshot, CUsersTreeCtrl& tree,
                      vc::shell::KeySignatures& signatures)
{
    // The confirmation shows, and the engine signs, the newest key set.
    if (!selected_user.has_key_sets()) {
        session.GetPrompter().Prompt(parent, QString::fromLatin1(kNoKeyText),
                                     QString::fromLatin1(kKeySigningMessageCaption), PromptIcon::Warning,
                                     PromptButtons::Ok);
        return false;
    }
    std::int32_t transitive = 0;
    {
        // The inner block destroys the confirmation before the wait cursor appears. Any result
        // other than OK, including the session's own closing of the dialog, ends here with nothing
        // changed.
        CKeySigningFingerprintDialog confirmation(session, current_user, selected_user, parent);
        if (confirmation.DoModal() != kIdOk)
            return false;
        transitive = confirmation.Transitive();
    }
    // The wait cursor only over the work: a question asked under it would
    // look as if the program were still busy.
    const WaitCursor wait(session.GetWaitIndicator());
    std::unique_ptr<vellumcrest_user_key_signature> signature;
    const std::int32_t kind =
        transitive != 0 ? vellumcrest_user::kTransitiveKeySignature : vellumcrest_user::kKeySignature;
    // Success without a signature object is treated like a failure, because StoreKeySignature
    // needs one to work with.
    if (!session.Engine().sign_user_key_set(selected_user, kind, signature) || !signature)
        return false;
    StoreKeySignature(signatures, std::move(signature));
    // Trust is recalculated before the tree is refreshed, or the items would show the old levels.
    // All user items are refreshed, as a transitive signature can change the trust in users other
    // than the one signed.
    session.Engine().calculate_trust(snapshot, false);
    tree.RefreshUserItems(nullptr);
    return true;
}

bool FlipUsersTree(CUsersTreeCtrl& tree, bool flat, SecuritySession& session)
{
    if (flat == tree.IsFlat())
        return false;
    QElapsedTimer timer;
    timer.start();
    tree.ShowFlatTree(flat);
    // A switch to the flat list that took 12 ms is written as "Tree->flat flip = 12ms".
    session.ShowDebugMessage(QStringLiteral("%1 flip = %2ms")
                                 .arg(flat ? QStringLiteral("Tree->flat") : QStringLiteral("Flat->tree"))
                                 .arg(timer.elapsed()));
    return true;
}

} // namespace vc::security
