// QVi_OpenSaveHandler: takes the path that the open and save dialogs answer for scripts, and
// OpenFile and SaveFile, the script functions that show those dialogs.
#pragma once

#include <cstdint>

#include "framework/core/application/qv_handler.h"
#include "framework/core/text/qv_string.h"

class QVi_OpenSaveHandler : public QV_Handler {
public:
    // The number the file dialogs answer with.
    static constexpr int32_t kPathChosen = -1000;

    QVi_OpenSaveHandler() = default;
    ~QVi_OpenSaveHandler() override = default;

    // kPathChosen stores the record's "path"; anything else is ignored.
    void HandleMessage(QV_Message* message) override;

    // The process-wide handler of the script functions.
    static QVi_OpenSaveHandler& Shared();

    QV_String fPath;
};

// The path chosen in the open dialog ("All Files", "*.*") or the save dialog ("Untitled"),
// owned by the main window; the empty text when the user cancelled.
QV_String OpenFile(const char* title);
QV_String SaveFile(const char* title);
