// QVi_OpenSaveHandler and the script functions OpenFile and SaveFile.
#include "scripting/gui/qvi_opensavehandler.h"

#include "framework/core/application/filedialog.h"
#include "framework/core/records/qv_message.h"
#include "framework/gui/shellstate.h"

void QVi_OpenSaveHandler::HandleMessage(QV_Message* message)
{
    if (message->fWhat != kPathChosen)
        return;
    const char* path = nullptr;
    if (message->GetString("path", path))
        fPath.Set(path);
}

QVi_OpenSaveHandler& QVi_OpenSaveHandler::Shared()
{
    static QVi_OpenSaveHandler handler;
    return handler;
}

QV_String OpenFile(const char* title)
{
    QVi_OpenSaveHandler& handler = QVi_OpenSaveHandler::Shared();
    // Cleared first: a cancelled dialog sends nothing, and must not answer the last path.
    handler.fPath.Set("");
    ShowOpenFileDialog(title, &handler, MainWindow, QVi_OpenSaveHandler::kPathChosen, "All Files", "*.*");
    return handler.fPath;
}

QV_String SaveFile(const char* title)
{
    QVi_OpenSaveHandler& handler = QVi_OpenSaveHandler::Shared();
    handler.fPath.Set("");
    ShowSaveFileDialog(title, &handler, MainWindow, QVi_OpenSaveHandler::kPathChosen, "Untitled", nullptr);
    return handler.fPath;
}
