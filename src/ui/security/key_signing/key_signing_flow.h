#pragma once
// What the Key Signing dialog and the on-demand dialog share: signing the
// selected user's newest key set after the confirmation, the signature list
// that keeps one signature per signed user, and the switch between the
// users tree's folders and its flat list.
#include "ui/shell/ports/security_dialogs.h"

#include <QString>

#include <string>

class CUsersTreeCtrl;
class QWidget;
class vellumcrest_user;
class vellumcrest_user_info;
class vellumcrest_user_key_signature;

namespace vc::security {

class SecuritySession;

// Puts the signature into the list: in place of the earlier one for the same
// signed user (exact name), which is deleted, else at the end.
void StoreKeySignature(vc::shell::KeySignatures& signatures,
                       std::unique_ptr<vellumcrest_user_key_signature> signature);

// The snapshot's record of the signed-in user; its absence is a broken
// invariant of the session (fatal, naming the function).
const vellumcrest_user& CurrentUserOf(const vellumcrest_user_info& snapshot, const QString& user_name,
                                      const char* function);

// Asks for the confirmation of the selected user's key, then has the engine
// sign the user's newest key set (kind 2 when the confirmation allowed
// transitive trust, else 1) inside the snapshot's record, stores the
// signature, recomputes the snapshot's trust and refreshes every user item
// of the tree, under the wait cursor, which is never on while a question
// is open. A user without any key set is told "This user does not have
// a key." and nothing is signed. Answers whether a signature was stored:
// false also for No, a dialog the session closed, and an engine that did
// not sign.
bool SignSelectedUser(SecuritySession& session, QWidget* parent, const vellumcrest_user& current_user,
                      vellumcrest_user& selected_user, vellumcrest_user_info& snapshot, CUsersTreeCtrl& tree,
                      vc::shell::KeySignatures& signatures);

// Switches the tree to the flat list or back when it shows the other one,
// writing the time taken as "Tree->flat flip = Nms" or "Flat->tree flip =
// Nms" to the session's debug lines. Answers whether it switched.
bool FlipUsersTree(CUsersTreeCtrl& tree, bool flat, SecuritySession& session);

} // namespace vc::security
