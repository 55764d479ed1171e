// The application-wide editor settings, holding their start-up defaults until the application sets them.
#include "lib_kavo/kavoglobals.h"

// Gives the shared settings their storage and first values, and answers colour requests through a
// lookup that can be installed later. The settings are plain static members that code reads and
// writes directly, so a change is seen by the next reader and nobody is notified of it. Only
// InterfaceColorNamed has logic of its own.
int32_t KavoGlobals::DefaultInterp = 1;
int32_t KavoGlobals::CurveInterpretation = 1;
bool KavoGlobals::AutoNaming = false;
K_Shape* KavoGlobals::NewShapeProperties = nullptr;
K_Style* KavoGlobals::EditedStyle = nullptr;
rgb_color KavoGlobals::FillCol = {255, 255, 255, 255};
rgb_color KavoGlobals::LineCol = {0, 0, 0, 255};
float KavoGlobals::LineWidth = 0.0082304525f;

// 1646 is 0x66E: of the bits described in the header it sets overlay, fills, strokes, masking,
// brushes and effect previews, and leaves transparency (0x80) and smooth lines (0x100) off. The
// later 1662 is 0x67E, which adds 0x10.
int32_t KavoGlobals::QualityFlags = 1646;
rgb_color KavoGlobals::ElemCol = {51, 102, 102, 255};
rgb_color KavoGlobals::SelCol = {255, 0, 0, 255};
rgb_color KavoGlobals::InacCol = {203, 152, 152, 255};
bool KavoGlobals::ConstructionCurvesOn = false;
bool KavoGlobals::GapFilling = false;
int32_t KavoGlobals::ImageSamplingMode = 1;
bool KavoGlobals::ProjDofEnabled = false;
float KavoGlobals::ProjDofDistance = 2.0f;
float KavoGlobals::ProjDofRange = 1.0f;
float KavoGlobals::ProjDofBlur = 0.05f;
bool KavoGlobals::AutoLockKeys = true;
bool KavoGlobals::HideControlledBones = false;
bool KavoGlobals::AllowLayerScripts = false;
bool KavoGlobals::AutoScaleVectorImport = true;
bool KavoGlobals::AutoCenterNewLayers = true;

bool KavoGlobals::GridOn = false;
// On by default although the grid is off; since tools need both switches, turning on GridOn alone
// is enough to start snapping.
bool KavoGlobals::GridSnapping = true;
int32_t KavoGlobals::GridSize = 20;
bool KavoGlobals::BeginnerMode = true;
bool KavoGlobals::DisableAudioFeedback = false;
bool KavoGlobals::ScaleCompensation = true;

rgb_color KavoGlobals::BackCol = {241, 242, 228, 255};
bool KavoGlobals::NTSCSafe = false;
bool KavoGlobals::HideOffscreen = false;
int32_t KavoGlobals::PreferredFormat = 0;
bool KavoGlobals::ZoomBox = false;
bool KavoGlobals::UseMasterAnimChannel = true;
bool KavoGlobals::UseSMPTE = false;
bool KavoGlobals::UseDegreesInTimeline = false;
int32_t KavoGlobals::InsertText_Font = 0;
// The two strings are class objects whose constructors may run during start-up, so static
// initialisers in other source files should not count on them being ready.
QV_String KavoGlobals::InsertText_FontName;
QV_String KavoGlobals::InsertText_Text("Text");
bool KavoGlobals::InsertText_Fill = true;
bool KavoGlobals::InsertText_Stroke = false;
bool KavoGlobals::InsertText_OneFill = true;
bool KavoGlobals::InsertText_CenterH = true;
bool KavoGlobals::InlineLayerNaming = true;
bool KavoGlobals::MarkZero = false;
bool KavoGlobals::DisableDrawingToolsNonZero = true;
bool KavoGlobals::FrameSkipping = true;
bool KavoGlobals::MuteSoundtrack = false;
bool KavoGlobals::RescaleSoundtrack = false;
int32_t KavoGlobals::ProjWidth = 720;
int32_t KavoGlobals::ProjHeight = 534;
float KavoGlobals::ProjFPS = 24.0f;
// Counting both ends, frames 1 to 240 last ten seconds at the default 24 frames per second.
int32_t KavoGlobals::ProjStart = 1;
int32_t KavoGlobals::ProjEnd = 240;
rgb_color KavoGlobals::ProjBackCol = {234, 234, 234, 255};
bool KavoGlobals::ProjEnable3D = true;
bool KavoGlobals::ProjDepthSort = false;
bool KavoGlobals::ProjDistanceSort = false;
int32_t KavoGlobals::ProjNoise = 0;
int32_t KavoGlobals::ProjRenderStyleFill = 0;
int32_t KavoGlobals::ProjRenderStyleLine = 0;
int32_t KavoGlobals::ProjRenderStyleLayer = 0;
float KavoGlobals::CharWizLineWidth = 1.0f;
bool KavoGlobals::TopStatusBar = true;

// A null pointer is in place before any start-up code runs, so InterfaceColorNamed can be called
// before a lookup is installed.
KavoGlobals::InterfaceColorLookup KavoGlobals::LookupInterfaceColor = nullptr;

rgb_color KavoGlobals::InterfaceColorNamed(const char* key)
{
    // Tests the key as well, so an installed lookup is not handed a null key from here; a null key
    // gives the same black as a missing lookup.
    if (LookupInterfaceColor && key)
        return LookupInterfaceColor(key);
    return rgb_color{0, 0, 0, 255};
}
