#pragma once
// Whether an address may leave the program as a recipient: addresses come
// from other users' records or are typed by the user, and one that is not a
// plain mailbox could become an option of the mail program ("--attach") or
// break an SMTP command. A plain mailbox has exactly one "@", no blank,
// CR, LF, NUL, "<", ">", ",", ";" or "?", and does not start with "-".
#include <QString>

namespace vc::mail {

bool IsPlainMailbox(const QString& address);

} // namespace vc::mail
