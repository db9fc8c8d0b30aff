#pragma once
// The names a compound stream carries: a file's name relative to the root
// folder, with '\' between its components whatever the local separator is.
//
// A name arrives from another client, so it is checked before it comes near
// the file system: it is split on '\', and every component must be a plain
// name (not empty, not "." or "..", without '/' or NUL). An absolute name
// ("\x", "/etc/x") fails the same rules, so a restore can only ever name
// something below its root. The sending side applies the same rules, so a
// name the receiver would refuse is never sent.
#include "engine/foundation/diagnostics/vellumcrest_status.h"

#include <string>
#include <string_view>
#include <vector>

// The separator of names inside the stream.
inline constexpr char kCompoundNameSeparator = '\\';

// Splits a stream name into its components, or refuses it with the reason.
vc::Status SplitCompoundName(std::string_view name, std::vector<std::string>& components);

// The stream name of a local name relative to the root ('/' becomes '\'), or
// a refusal when the local name cannot travel: a '\' inside a local component
// would split differently on the other side.
vc::Status MakeCompoundName(std::string_view local_relative_name, std::string& name);
