#pragma once
#include "ui/security/office_options.h" // IWYU pragma: export
