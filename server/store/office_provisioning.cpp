#include "server/store/office_provisioning.h"

#include <ostream>

namespace vc::office {

int run_office_command(const std::vector<std::string>&, provisioning_streams streams,
                       vellumcrest_crypto_manager*)
{
    streams.err << "vellumcrest-office: not built yet\n";
    return 1;
}

} // namespace vc::office
