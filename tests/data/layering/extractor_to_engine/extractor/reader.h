#pragma once
// The archive extractor must not reach into the engine.
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
