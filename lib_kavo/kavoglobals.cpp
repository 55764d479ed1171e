// The application-wide editor settings, holding their start-up defaults until the application sets them.
#include "lib_kavo/kavoglobals.h"

int32_t KavoGlobals::DefaultInterp = 1;
int32_t KavoGlobals::CurveInterpretation = 1;
bool KavoGlobals::AutoNaming = false;
K_Shape* KavoGlobals::NewShapeProperties = nullptr;
K_Style* KavoGlobals::EditedStyle = nullptr;
rgb_color KavoGlobals::FillCol = {255, 255, 255, 255};
rgb_color KavoGlobals::LineCol = {0, 0, 0, 255};
float KavoGlobals::LineWidth = 0.0082304525f;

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
bool KavoGlobals::GridSnapping = true;
int32_t KavoGlobals::GridSize = 20;
bool KavoGlobals::BeginnerMode = true;
bool KavoGlobals::DisableAudioFeedback = false;
bool KavoGlobals::ScaleCompensation = true;

KavoGlobals::InterfaceColorLookup KavoGlobals::LookupInterfaceColor = nullptr;

rgb_color KavoGlobals::InterfaceColorNamed(const char* key)
{
    if (LookupInterfaceColor && key)
        return LookupInterfaceColor(key);
    return rgb_color{0, 0, 0, 255};
}
