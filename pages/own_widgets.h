// The one list of the factories of the program's own widgets, the equaliser page and the update
// list row: start-up (and any tool that builds the program's skins) registers them all at once.
#pragma once

// Registers every factory of this area with the control factory under its registered name.
void RegisterOwnWidgets();
