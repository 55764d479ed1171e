// The start-up steps of the layers above the framework core, which the framework runs in its
// fixed order but cannot name.
#pragma once

// Installs the alpha tables, image codecs, fonts, media, interface colours, the real alert box
// and the file dialogs. The program calls it first thing.
void InstallProgramServices();
