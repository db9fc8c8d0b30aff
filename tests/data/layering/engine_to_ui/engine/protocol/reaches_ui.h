#pragma once
// An engine header that reaches up into the user interface: the layering
// check must refuse it.
#include "ui/components/window.h"
