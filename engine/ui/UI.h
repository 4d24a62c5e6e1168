#pragma once
// Everything of the UI layer. The types live in eng; each header also names them in eng::ui, so
// game code may write either eng::Image or eng::ui::Image.
#include "engine/ui/Canvas.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIControl.h"
#include "engine/ui/UISystem.h"
