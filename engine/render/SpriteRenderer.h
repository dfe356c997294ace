#pragma once

// The sprite renderer lives with the other renderers and cameras in engine/view; this path stays
// for code that includes it from here.
#include "engine/view/SpriteRenderer.h"
