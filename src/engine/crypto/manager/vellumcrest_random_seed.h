#pragma once
// Entropy for the crypto library's generator: everything the system offers that
// is hard to predict, appended raw (not hashed) into one ClearBuffer.
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"

// Fills the empty buffer (preallocated to 64 KiB) with, in order: 64 bytes of
// the kernel's generator, process and thread identities and addresses, clocks,
// resource usage and memory figures, the time-stamp counter, the raw monotonic
// counter, and the kernel's per-process and system figures from /proc. A source
// that is missing or fails only leaves its bytes out. A buffer that is not
// empty on entry is fatal.
void get_random_seed(ClearBuffer& out);
