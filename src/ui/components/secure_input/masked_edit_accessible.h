#pragma once
// What assistive technology learns of a CObfuscatedEdit: an editable password
// text whose value is its mask, never the characters (the accessibility bus
// is shared with every other program of the session).

// Registers the accessibility factory once per process.
void InstallMaskedEditAccessibility();
