#pragma once
#include "ui/shell/options/user_options.h" // IWYU pragma: export
