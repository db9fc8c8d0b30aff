#include "engine/foundation/security/vellumcrest_well_known_security_objects.h"

namespace nvsec {

namespace {

constexpr std::uint64_t kNullAuthority = 0;
constexpr std::uint64_t kWorldAuthority = 1;
constexpr std::uint64_t kLocalAuthority = 2;
constexpr std::uint64_t kCreatorAuthority = 3;
constexpr std::uint64_t kNtAuthority = 5;
constexpr std::uint32_t kBuiltinDomain = 32;

std::array<sid, well_known_sid_count> build_identifiers()
{
    return {
        sid{},
        sid{kNullAuthority, {0}},
        sid{kWorldAuthority, {0}},
        sid{kLocalAuthority, {0}},
        sid{kCreatorAuthority, {0}},
        sid{kCreatorAuthority, {1}},
        sid{kCreatorAuthority, {2}},
        sid{kCreatorAuthority, {3}},
        sid{kNtAuthority, {}},
        sid{kNtAuthority, {1}},  // dial-up
        sid{kNtAuthority, {2}},  // network
        sid{kNtAuthority, {3}},  // batch
        sid{kNtAuthority, {4}},  // interactive
        sid{kNtAuthority, {5}},  // logon session
        sid{kNtAuthority, {6}},  // service
        sid{kNtAuthority, {7}},  // anonymous
        sid{kNtAuthority, {8}},  // proxy
        sid{kNtAuthority, {9}},  // enterprise domain controllers
        sid{kNtAuthority, {10}}, // principal self
        sid{kNtAuthority, {11}}, // authenticated users
        sid{kNtAuthority, {12}}, // restricted code
        sid{kNtAuthority, {13}}, // terminal server users
        sid{kNtAuthority, {18}}, // local system
        sid{kNtAuthority, {21}}, // non-unique domains
        sid{kNtAuthority, {kBuiltinDomain}},
        sid{kNtAuthority, {kBuiltinDomain, 500}}, // administrator account
        sid{kNtAuthority, {kBuiltinDomain, 501}}, // guest account
        sid{kNtAuthority, {kBuiltinDomain, 544}}, // administrators
        sid{kNtAuthority, {kBuiltinDomain, 545}}, // users
        sid{kNtAuthority, {kBuiltinDomain, 546}}, // guests
        sid{kNtAuthority, {kBuiltinDomain, 547}}, // power users
        sid{kNtAuthority, {kBuiltinDomain, 548}}, // account operators
        sid{kNtAuthority, {kBuiltinDomain, 549}}, // server operators
        sid{kNtAuthority, {kBuiltinDomain, 550}}, // print operators
        sid{kNtAuthority, {kBuiltinDomain, 551}}, // backup operators
        sid{kNtAuthority, {kBuiltinDomain, 552}}, // replicators
        sid{kNtAuthority, {kBuiltinDomain, 553}}, // RAS servers
        sid{kNtAuthority, {kBuiltinDomain, 554}}, // compatible access
    };
}

} // namespace

const well_known_objects& well_known()
{
    static const well_known_objects objects{{}, {}, build_identifiers()};
    return objects;
}

} // namespace nvsec
