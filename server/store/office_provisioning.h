#pragma once
// The commands of the vellumcrest-office program, callable without a
// process: init, add-user, list-users and serve. Each takes its arguments
// (without the program name), reads a pass phrase from `in` where it needs
// one, writes what it did to `out` and errors to `err`, and returns the exit
// code: 0 on success, 1 for a refused command (missing or foreign store,
// name taken, ...), 2 for a bad command line. `--help` (or `-h`) alone
// writes the usage to `out` and returns 0.
#include <iosfwd>
#include <string>
#include <vector>

class vellumcrest_crypto_manager;

namespace vc::office {

struct provisioning_streams
{
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
};

// Runs one command line: args[0] names the command. `crypto` makes the pass
// phrases (tests give one whose hashing is fast); null makes a fresh one.
int run_office_command(const std::vector<std::string>& args, provisioning_streams streams,
                       vellumcrest_crypto_manager* crypto = nullptr);

} // namespace vc::office
