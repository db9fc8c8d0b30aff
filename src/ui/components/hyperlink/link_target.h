#pragma once
// Which texts may be opened as links. A target comes from the program itself
// or from another user's text, so it is treated as outside input: it is read
// as a URL, never as a file name or a command, and only web pages (http,
// https with a host) and e-mail addresses (mailto) pass. Everything else -
// file paths, programs, other schemes, text that is no URL, white space or
// control characters anywhere, an empty or an overlong text - is refused with
// a reason (logged) and never reaches the desktop.
//
// A bare address ("user@example.org": an at sign, no scheme, no "mailto:" in
// any case) is read as an e-mail link. The target keeps its case: paths and
// queries of web servers can be case-sensitive.
#include "engine/foundation/diagnostics/vellumcrest_status.h"

#include <QString>
#include <QUrl>

// Longer targets are refused; no web or mail link of ours comes near it.
constexpr int kMaxLinkTargetLength = 8192;

vc::Status ParseLinkTarget(const QString& target, QUrl* url);
