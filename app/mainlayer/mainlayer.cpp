// MainLayer: the main window's layer while its strips and views are still to come.
#include "app/mainlayer/mainlayer.h"

#include "framework/core/records/qv_message.h"
#include "framework/media/qv_audioplayer.h"

MainLayer::MainLayer(const QV_Rect& clientRect)
    : QV_Layer(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM)
{
    MoveTo(clientRect.left, clientRect.top);
    Resize(clientRect.bottom - clientRect.top + 1, clientRect.right - clientRect.left + 1);
}

MainLayer::~MainLayer()
{
    delete fSoundPlayer;
}

void MainLayer::HandleMessage(QV_Message* message)
{
    // The editing, playback and tool commands arrive with the real layer.
    if (!message)
        return;
    fReceived.push_back(message->fWhat);
    message->FindInt("ActivateTab", fActivateTab);
}

void MainLayer::RenderViews()
{
}

void MainLayer::SetDocument(KavoDoc* document)
{
    fDocument = document;
}

void MainLayer::RedrawViews()
{
}

void MainLayer::DocumentChanged()
{
    fReceived.push_back(1005);
}

void MainLayer::ActivateTool(ToolScript* tool)
{
    fActiveTool = tool;
}

void MainLayer::ResetToolState()
{
    fRequestedTool = "";
}

void MainLayer::SelectToolByName(const char* name)
{
    fRequestedTool = name ? name : "";
}

void MainLayer::DropFile(const char* path, const QV_Point&)
{
    fDroppedFile = path ? path : "";
}

void MainLayer::FillRecentFilesMenu()
{
    ++fRecentMenuFills;
}

void MainLayer::RebuildSoundtrack()
{
}

QV_AudioPlayer* MainLayer::SoundPlayer()
{
    if (!fSoundPlayer)
        fSoundPlayer = new QV_AudioPlayer;
    return fSoundPlayer;
}
