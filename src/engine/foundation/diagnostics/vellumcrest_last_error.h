#pragma once
// The text of a system error, for log lines that end in " failed - %s".
#include <string>

// "message (code)" for the calling thread's errno.
std::string GetLastErrorText();
// "message (code)" for the given errno value.
std::string GetErrorText(int error_code);
