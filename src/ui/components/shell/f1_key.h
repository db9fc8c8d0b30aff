#pragma once
// Whether a key event is a plain press of F1 (help): the first press, not a
// repeat, with none of Shift, Ctrl and Alt held.
class QKeyEvent;

bool IsPlainF1KeyDown(const QKeyEvent& event);
