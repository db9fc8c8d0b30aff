#pragma once
// Whether an address may leave the program as a recipient: addresses come
// from other users' records, options and dialogs, and one that is not a
// plain mailbox could become an option of the mail program ("--attach"),
// add headers or attachments to the link the mail program opens ("&", "?",
// "%"), or break an SMTP command. A plain mailbox is a simple local part and
// domain: exactly one "@" with text on both sides, printable ASCII only (no
// blank, control character or anything above 0x7E), none of ":", "&", "?",
// "%", quotes, "\", "<", ">", ",", ";", and no leading "-".
#include <QString>

namespace vc::mail {

bool IsPlainMailbox(const QString& address);

} // namespace vc::mail
