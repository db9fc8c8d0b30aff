#pragma once
// The recovery page of the fingerprint sheet ("Encryption Key Recovery"): for
// the newest key set of a user enrolled in account recovery, the number of
// agents, how many of them recover the account, and each agent with its full
// name (empty while the engine does not answer). Otherwise all stays blank.
#include "ui/security/keys/fingerprint_page.h"

#include <cstdint>

class CszListCtrl;
class vellumcrest_user;

namespace vc::security {

class SecuritySession;

class CFingerprintPageRecovery : public FingerprintPage
{
public:
    // User and session outlive the page.
    CFingerprintPageRecovery(const vellumcrest_user& user, SecuritySession& session, std::int32_t key_index);
    ~CFingerprintPageRecovery() override;

protected:
    void OnInitDialog() override;

private:
    CszListCtrl* agent_list_;
};

} // namespace vc::security
