// MainLayer: what follows a change of the current frame, the frame fields, and the command
// ranges: library items, menu scripts, button tools and the active tool's widgets.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "app/application/kavo.h"
#include "app/mainlayer/mainlayer.h"
#include "app/mainlayer/statusbar.h"
#include "app/mainwindow/kavownd.h"
#include "app/palettes/layerwnd.h"
#include "app/palettes/stylewnd.h"
#include "app/palettes/timelinewnd.h"
#include "framework/core/application/qv_stopwatch.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "framework/media/qv_audioplayer.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "lib_kavo/layers/image/trackingpoint.h"
#include "scripting/kavo/kavoscript.h"
#include "scripting/kavo/kavoview.h"
#include "scripting/kavo/scriptinterface.h"
#include "scripting/kavo/scriptmanager.h"

namespace {

// The last frame the fields accept.
constexpr int32_t kLastFrame = 3000;

ScriptManager* Scripts()
{
    Kavo* application = TheKavo();
    return application ? application->scriptManager : nullptr;
}

} // namespace

// Compares the MIME category with three names in turn. A path of another category falls through to
// 3126, the number DropFile uses for a document file.
int32_t MainLayer::LibraryImportCommand(const QV_Path& path)
{
    const QV_String category = path.MimeCategory();
    if (std::strcmp(category.Buffer(), "video") == 0)
        return 3128;
    if (std::strcmp(category.Buffer(), "audio") == 0)
        return 3133;
    if (std::strcmp(category.Buffer(), "image") == 0)
        return 3127;
    return 3126;
}

// Needs a document. Without a field the result is its current frame. With one, the text is read as
// timecode or as a number by the same flag ShowFrameIn uses to write it. The value isn't limited
// here; HandleFrameCommand clamps it.
int32_t MainLayer::FrameFieldValue(QV_TextControl* field) const
{
    if (!field)
        return fDocument->CurFrame();
    if (KavoGlobals::UseSMPTE)
        return fDocument->TimecodeToFrame(field->Value());
    return field->IntValue();
}

void MainLayer::ShowFrameIn(QV_TextControl* field, int32_t frame) const
{
    if (!field)
        return;
    if (KavoGlobals::UseSMPTE) {
        QV_String text;
        fDocument->FrameToTimecode(frame, text);
        field->SetValue(text.Buffer());
    } else {
        field->SetValue(frame);
    }
}

bool MainLayer::HandleFrameCommand(QV_Message* message)
{
    switch (message->fWhat) {
    case 1004:
        if (fDocument)
            CurrentFrameChanged();
        return true;
    case 3001:
        if (fDocument) {
            fDocument->SetCurFrame(std::clamp(FrameFieldValue(fFrameField), 0, kLastFrame));
            SendWhat(1004);
            SendWhat(1000);
        }
        return true;
    case 3002:
        if (fDocument) {
            // std::clamp needs its lower bound at or below the upper one. A start frame of 3500
            // gives a low of 3000, so the end frame becomes 3000 instead of the bounds crossing.
            const int32_t low = std::min(fDocument->StartFrame(), kLastFrame);
            fDocument->SetEndFrame(std::clamp(FrameFieldValue(fEndFrameField), low, kLastFrame));
            SendWhat(1004);
            SendWhat(1000);
            SendWhat(1006);
        }
        return true;
    default:
        return false;
    }
}

void MainLayer::CurrentFrameChanged()
{
    KavoWnd* window = MainWindow();
    const int32_t frame = fDocument->CurFrame();
    // True when the move enters or leaves frame 0: 0 to 12 and 12 to 0 reselect the tool, 12 to 13
    // doesn't. It has to be tested before fLastFrame takes the new frame.
    if ((fLastFrame == 0) != (frame == 0)) {
        ReselectTool();
        SendWhat(1000);
    }
    fLastFrame = frame;
    QV_StopWatch watch;
    // The watch runs to the end of the method, so the measured rate covers the redraw, panels,
    // sound and tool widgets. Until then fMeasuredFps still holds the value from an earlier call.
    watch.Start();
    RedrawViews();
    TimelineWnd* timeline = window ? window->timelinePanel : nullptr;
    if (timeline)
        timeline->SetCurrentFrame(fPlaying, frame);
    auto* image = dynamic_cast<ImageLayer*>(fDocument->fSelLayer);
    if (timeline && image && image->IsMovieLayer()) {
        for (int32_t i = 0; i < image->CountTrackingPoints(); ++i) {
            TrackingPoint* point = image->GetTrackingPoint(i);
            if (!point || point->StartFrame() != frame || !point->fAnimPos.HasKey(frame))
                continue;
            // 10090 marks its pair 10091 too, and the rows of 10021 take every mark.
            timeline->HandleChannelCommand(10090);
            break;
        }
    }
    if (window && window->layerPanel)
        window->layerPanel->SendWhat(1006);
    if (window && window->stylePanel)
        window->stylePanel->RefreshIfAnimated();
    const float fps = fDocument->Fps();
    // A rate of 0 or below has no span of one frame.
    if (fSoundPlayer && !KavoGlobals::MuteSoundtrack && !fPlaying && fps > 0.0f && std::isfinite(fps)) {
        StartSoundAt(frame);
        // Slows the sound to the drawing rate but doesn't speed it up: 12 measured against 24
        // gives 0.5, while 48 is capped at 1.
        const float speed = KavoGlobals::RescaleSoundtrack ? std::min(1.0f, fMeasuredFps / fps) : 1.0f;
        // Frame 25 at 24 frames per second plays from 1.0 s for 1/24 s. Frame 0 would start at
        // -1/24 s, so it is held at 0 and shares its start with frame 1.
        fSoundPlayer->PlayRange(std::max(0.0f, static_cast<float>(frame - 1) / fps), 1.0f / fps, speed);
    }
    ShowFrameIn(fFrameField, frame);
    if (fStatusBar) {
        std::string info;
        if (fPlaying)
            info = std::to_string(std::lround(fMeasuredFps)) + Localize("/Windows/MainLayer/FramesPerSecond= fps");
        else
            info = Localize("/Windows/MainLayer/Frame=Frame: ") + std::to_string(frame);
        fStatusBar->SetInfoText(info.c_str());
    }
    if (fActiveTool) {
        ScriptInterface tools(fDocument, fActiveView);
        fActiveTool->UpdateWidgets(&tools);
    }
    const float seconds = watch.Elapsed();
    // An elapsed time of 0 would divide by zero, so the earlier rate stays; 0.04 s gives 25.
    if (seconds > 0.0f)
        fMeasuredFps = 1.0f / seconds;
}

// Callers have checked that the document exists. A null script is allowed: nothing runs, but
// ReturnDocumentToFrame is still called.
void MainLayer::RunScriptOnDocument(Script* script)
{
    ScriptInterface scripting(fDocument, fActiveView);
    if (script)
        script->Run(&scripting, fDocument);
    ReturnDocumentToFrame();
}

// A number inside one of the ranges returns true even when no item, script or document answers to
// it. False is left for numbers outside them.
bool MainLayer::HandleRangeCommand(QV_Message* message)
{
    const int32_t what = message->fWhat;
    if (what >= kFirstLibraryCommand && what <= 19999) {
        const size_t index = static_cast<size_t>(what - kFirstLibraryCommand);
        KavoWnd* window = MainWindow();
        if (index >= fImportItems.size() || !window)
            return true;
        const QV_Path& path = fImportItems[index].path;
        QV_Message import(LibraryImportCommand(path));
        import.Set("path", path.Buffer());
        window->DispatchMessage(&import);
        return true;
    }
    ScriptManager* scripts = Scripts();
    if (what >= 3400 && what <= 3599) {
        if (!fDocument)
            return true;
        const int32_t index = what - 3400;
        // 3405 picks item 5. An index past the end or a missing manager leaves null, which
        // RunScriptOnDocument accepts.
        Script* script = scripts && index < scripts->fMenuScripts.CountItems()
                             ? static_cast<Script*>(scripts->fMenuScripts.ItemAt(index))
                             : nullptr;
        RunScriptOnDocument(script);
        SendWhat(1001);
        SendWhat(1006);
        return true;
    }
    if (what >= 3600 && what <= 3799) {
        const int32_t index = what - 3600;
        // Spacers take up positions in fShownTools, so 3603 is the fourth entry counted with them.
        // UseToolShortcut counts the same way.
        auto* tool = scripts && index < scripts->fShownTools.CountItems()
                         ? static_cast<ToolScript*>(scripts->fShownTools.ItemAt(index))
                         : nullptr;
        if (tool && !tool->fSpacer && !tool->fButton) {
            // Tools that become active are the main window's and the tools palette's to choose.
            QV_Layer::HandleMessage(message);
            return true;
        }
        if (!fDocument || !tool || tool->fSpacer)
            return true;
        RunScriptOnDocument(tool);
        SendWhat(1001);
        SendWhat(1006);
        return true;
    }
    // Both ends count: -10000 through -9000 go to the active tool, with the number passed on
    // unchanged.
    if (what >= -10000 && what < -8999) {
        if (fDocument && fActiveTool && fActiveView) {
            ScriptInterface scripting(fDocument, fActiveView);
            fActiveTool->HandleMessage(&scripting, fActiveView, what);
            SendWhat(1001);
        }
        return true;
    }
    return false;
}
