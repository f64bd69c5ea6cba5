// The screen's text reader under the name the window tests know it by.
#pragma once

#include "tests/harness/screen_text.h"

using harness::ReadText;
