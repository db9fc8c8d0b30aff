#pragma once
// A foundation header that reaches up into the crypto layer: the layering
// check must refuse it.
#include "engine/crypto/downward.h"
