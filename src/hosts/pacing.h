// The pacer's old place, kept for the page's host until it runs on the session, which holds it.
#pragma once

#include "session/pacing.h"
