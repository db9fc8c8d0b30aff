#pragma once
// Reads back the mails a test's python3-aiosmtpd server stored in a Maildir,
// as a mail program reads them (tests/ui/messages/mail/read_maildir.py prints
// each header and the body hex-coded, "end" after each mail, and removes
// them): one map of subject, from, to, rcpt and body per mail.
#include <map>
#include <string>
#include <vector>

namespace vc::test {

std::vector<std::map<std::string, std::string>> ReadMaildir(const std::string& python,
                                                            const std::string& maildir);

} // namespace vc::test
