// vellumcrest-office: provisions and serves a local office (see
// server/store/office_provisioning.h for the commands).
#include "engine/vellumcrest_engine.h"
#include "server/store/office_provisioning.h"

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // A reader that went away (as `list-users | head -1`) is a failed write
    // the commands report with their reason, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    vellumcrest_engine_init();
    const std::vector<std::string> args(argv + 1, argv + argc);
    return vc::office::run_office_command(args, {std::cin, std::cout, std::cerr});
}
