/*
 * A serve_office() that ignores its options, reports that on standard error and fails with 1.
 */
#include "server/net/office_serve.h"

#include <iostream>

namespace vc::office {

int serve_office(const serve_options&)
{
    std::cerr << "serving is not built yet\n";
    return 1;
}

} // namespace vc::office
