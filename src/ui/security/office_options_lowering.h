#pragma once
// Which security settings a new office policy weakens against the one in
// force, so that a policy the office hands out cannot lower the office's
// security without the user hearing of it.
//
// Weaker means: a lower security level; keys or passwords that live longer
// before they expire (or never), a longer forced inactivity timeout (or none
// forced); password reset or
// account recovery turned on, or made mandatory where it was optional; while
// account recovery is on in both, fewer recovery agents needed or a new
// default recovery agent; fewer secure-delete
// passes; a shorter password-reuse window or minimum password length; and
// every rule or requirement turned off, every permission turned on. The
// secure-delete procedure, the number of agents chosen, the texts and the
// password-reset questions are not security strength and are not compared.
#include "ui/security/office_options.h"

#include <string>
#include <vector>

// The names of the settings of received that are weaker than in stored, in
// the order of the fields; empty when none is.
std::vector<std::string> LoweredOfficeOptions(const COfficeOptions& stored, const COfficeOptions& received);
