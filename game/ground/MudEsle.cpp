/*
 * Registers the marker type with no fields or operations.
 */
#include "game/ground/MudEsle.h"

ENG_REGISTER(MudEsle) {}
