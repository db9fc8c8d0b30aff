#pragma once
// The database as the object model's source of trust (chat sessions judge
// their participants with it): the stored users with the paths of the last
// trust calculation. A user merged since then has no path yet and counts as
// Untrusted until the next calculation, rather than stopping the program.
#include "engine/objects/users/vellumcrest_trust_source.h"

class vellumcrest_database;

class vellumcrest_database_trust_source final : public vellumcrest_trust_source
{
public:
    explicit vellumcrest_database_trust_source(vellumcrest_database& database) : database_(database) {}

    void get_trust_snapshot(vellumcrest_user_info& snapshot) override;

private:
    vellumcrest_database& database_;
};
