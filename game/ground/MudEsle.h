#pragma once
// A marker component on mud objects: it has no fields and does nothing. Scenes carry it, so it
// stays a known type.
#include "engine/core/GameObject.h"

class MudEsle : public eng::Component {};
