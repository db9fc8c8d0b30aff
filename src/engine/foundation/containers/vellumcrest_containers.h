#pragma once
// The program's container templates and sorted searches in one include.
#include "engine/foundation/containers/vellumcrest_clone_owned.h"
#include "engine/foundation/containers/vellumcrest_rehash_map.h"
#include "engine/foundation/containers/vellumcrest_smart_array.h"
#include "engine/foundation/containers/vellumcrest_sorted_search.h"
