// The options panel: humidity, crew and air speed, drop and fuel time, PRO MODE and its help.
#pragma once

void DrawOptionsPanel();
