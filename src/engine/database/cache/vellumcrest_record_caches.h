#pragma once
// The database's four record caches, one per record class it reads often.
// Global values, office data and share groups are not cached here (the
// database keeps one loaded copy of each); persistent state is read uncached.
#include "engine/database/cache/vellumcrest_record_cache.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/stored/vellumcrest_object_private_data.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/versions/vellumcrest_cached_reconstructed_version.h"

struct vellumcrest_record_caches
{
    vellumcrest_record_cache<vellumcrest_user> users;
    vellumcrest_record_cache<vellumcrest_object> objects;
    vellumcrest_record_cache<vellumcrest_object_private_data> object_private_data;
    vellumcrest_record_cache<vellumcrest_cached_reconstructed_version> cached_versions;

    // On close, abort and compaction: every cached record number may be stale.
    void clear()
    {
        users.clear();
        objects.clear();
        object_private_data.clear();
        cached_versions.clear();
    }
};
