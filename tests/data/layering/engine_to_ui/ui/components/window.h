#pragma once
// A user-interface header: it may use Qt and the engine.
#include <QWidget>

#include "engine/protocol/reaches_ui.h"
