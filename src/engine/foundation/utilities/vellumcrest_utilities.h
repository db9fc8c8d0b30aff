#pragma once
// The engine's small shared helpers: texts, files, folders, comparators,
// wiping and the path-name gate.
#include "engine/foundation/utilities/vellumcrest_path_names.h"
#include "engine/foundation/utilities/vellumcrest_utilities_compare.h"
#include "engine/foundation/utilities/vellumcrest_utilities_files.h"
#include "engine/foundation/utilities/vellumcrest_utilities_folders.h"
#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
