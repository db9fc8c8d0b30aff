#pragma once
// What a local database has learnt of the office's policy, carried into the
// fresh database that replaces it when the office declares the old one
// foreign: the newest office data it took, whose signature time any later
// policy must reach, and the officers it saw sign office data. The office
// decides when a database is replaced; without this, the fresh database
// would take any policy an officer ever signed as its first one, unseen.
#include "engine/objects/keys/vellumcrest_office_data.h"

#include <string>
#include <vector>

struct vellumcrest_office_data_history
{
    // Holds no policy when the database had taken none.
    vellumcrest_office_data newest;
    std::vector<std::string> signers;

    bool is_empty() const { return !newest.is_present() && signers.empty(); }
};
