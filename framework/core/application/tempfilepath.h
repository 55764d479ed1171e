// Temporary files: each path names a new empty file that nobody else could have made or read.
#pragma once

#include "framework/core/text/qv_string.h"

// Creates a new empty file "qv_temp_" plus six random characters in the temporary folder and
// answers its path; the caller writes it (or a name made by adding an extension to it) and
// removes it. Empty when no private temporary folder can be had.
QV_String MakeTempFilePath();

// The temporary folder: "velmo-studio-<user id>" under $TMPDIR (else /tmp), private to the
// user; when that cannot be trusted, the folder "Temp" in the per-user settings folder. Never
// the program's folder. Empty when neither can be had.
QV_String GetTempFolder();
