// Temporary files: each path names a new empty file that nobody else could have made or read.
#pragma once

#include "framework/core/text/qv_string.h"

// Creates a new empty file "qv_temp_" plus six random characters in the temporary folder and
// answers its path; the caller writes it (or a name made by adding an extension to it) and
// removes it. Empty when no private temporary folder can be had. The run remembers the file,
// so that RemoveTempFiles can take away what the caller left.
QV_String MakeTempFilePath();
// The same file with the extension at the end of its name ("wav" gives "qv_temp_x1Yz2Q.wav"),
// for readers and writers that go by the extension.
QV_String MakeTempFilePath(const char* extension);

// Whether path is, string for string, a path that MakeTempFilePath answered in this run (its
// extension included).
bool IsTempFileOfThisRun(const char* path);

// The temporary folder: "velmo-studio-<user id>" under $TMPDIR (else /tmp), private to the
// user; when that cannot be trusted, the folder "Temp" in the per-user settings folder. Never
// the program's folder. Empty when neither can be had.
QV_String GetTempFolder();

// Removes the files MakeTempFilePath made in this run and the files named after one of them
// with an extension added ("qv_temp_x1Yz2Q.png"), as far as they are still regular files in
// the folder they were made in. The application calls it when it ends normally.
void RemoveTempFiles();

// Removes what earlier runs that did not end normally left: the files "qv_temp_..." in the
// temporary folder that last changed more than a day ago. Only regular files directly in
// that folder go, never a link or anything outside it. The application calls it at start-up.
void RemoveStaleTempFiles();
