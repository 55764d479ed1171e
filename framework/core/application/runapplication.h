// The application's run routine, defined by the application shell.
#pragma once

// Constructs the application object on its own stack, runs it and destroys it.
void RunApplication();
