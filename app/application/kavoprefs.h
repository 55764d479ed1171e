// KavoPrefs: the preferences the application keeps in the per-user settings record, one table
// of keys read at start-up and written at shut-down.
#pragma once

#include <cstdint>

#include "framework/core/text/qv_string.h"

class QV_Message;

// The preferences that no editor global shows to scripts, process-wide like those.
struct KavoPrefs {
    // The windows keep the standard cursors instead of the program's.
    static bool DisableCursors;
    // The document the main window opens at start, by name.
    static QV_String StartupFile;
    static bool AutoSave;
    // Command 3255 opens the figure library instead of the content library.
    static bool UseGorveLibrary;
    // The style palette shows its advanced controls.
    static bool AdvancedStyle;
    // Kept and written back; nothing else reads it.
    static QV_String GorveAppDir;
    // The movie offered for upload; cleared at start when it no longer opens.
    static QV_String PreviousExportedMovie;
    // Batch export's single folder for every exported file; empty: beside each project.
    static QV_String BatchExportDir;
    // The Insert Text dialog's font by name, which outlives fonts coming and going before it in
    // the list where the stored index ("InsertTextFont") would not.
    static QV_String InsertTextFontName;
    static bool YouTubePrivateUploads;
    // The file-sending service's address: read, never written.
    static QV_String PakrelServer;
    static bool WelcomeScreen;
    static bool AskToCopyAppFiles;
    static QV_String EditableFilesDir;
};

// The upload accounts, in the clear in memory only while the program runs.
struct KavoCredentials {
    // Account name and password of the video service, then of the second service.
    static QV_String YTU;
    static QV_String YTP;
    static QV_String SIU;
    static QV_String SIP;
};

// Every preference takes its default; defaults that are settings of the installation
// ("GorveAppDir", "PakrelServer") come from appSettings.
void SetPreferenceDefaults(const QV_Message& appSettings);
// Reads every key from "KavoColBack" to "EditableFilesDir" in table order with its rule. A
// credential found in the record is in the old scrambled form: it is unscrambled and taken out
// of the record, since from now on it lives in the credential store only.
void ReadPreferences(QV_Message& settings);
// Writes the same keys in table order in their text forms ("PakrelServer" and the credentials
// excepted).
void WritePreferences(QV_Message& settings);

// The text form of a float preference: "%f".
QV_String PreferenceFloatText(float value);
