// The application-wide preferences, holding their start-up defaults until the application sets them.
#include "lib_kavo/document/kavoglobals.h"

int32_t KavoGlobals::DefaultInterp = 1;
int32_t KavoGlobals::CurveInterpretation = 1;
bool KavoGlobals::AutoNaming = false;
K_Shape* KavoGlobals::NewShapeProperties = nullptr;
rgb_color KavoGlobals::FillCol = {255, 255, 255, 255};
rgb_color KavoGlobals::LineCol = {0, 0, 0, 255};
float KavoGlobals::LineWidth = 0.0082304525f;
