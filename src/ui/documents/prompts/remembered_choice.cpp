/*
 * Sets a prompt's check box from the shutdown and online state the central interface reports at
 * that moment.
 */
#include "ui/documents/prompts/remembered_choice.h"

#include "ui/components/session_ports/central_interface.h"

#include <QCheckBox>

bool CanOfferDefaultOption(const CCentralInterface& central)
{
    return !central.IsShuttingDown() && central.IsOnline();
}

void EnableDefaultOptionBox(QCheckBox& box, const CCentralInterface& central)
{
    box.setEnabled(CanOfferDefaultOption(central));
}
