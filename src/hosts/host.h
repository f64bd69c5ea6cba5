// What the program asks of its host besides the machine's calls: opening it and closing it.
//
// Start and Stop are the session's (session/host_session.h), made once over whichever host is
// linked in; with the machine's calls of machine/backend.h and the notice of each report written,
// they are all the program and the machine ever ask of a host.
#pragma once

#include "machine/backend.h"
#include "session/command_line.h"
#include "session/host_session.h"
#include "session/report_written.h"
