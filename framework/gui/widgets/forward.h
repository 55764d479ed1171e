// Forward declarations of the widget classes, for headers that only pass them along.
#pragma once

class QV_AnimatedWidget;
class QV_BaseWidget;
class QV_Button;
class QV_CheckBox;
class QV_StylePainter;
class QV_ToolBar;
class QV_ToolTip;
