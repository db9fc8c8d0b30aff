#pragma once
// A crypto header that only uses the foundation: allowed.
#include "engine/foundation/upward.h"
