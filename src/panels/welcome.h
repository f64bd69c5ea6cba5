// The welcome message of every new simulation.
#pragma once

void ShowWelcome();
