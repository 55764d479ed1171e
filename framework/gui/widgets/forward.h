// Forward declarations of the widget classes, for headers that only pass them along.
#pragma once

class QV_AnimatedWidget;
class QV_BaseWidget;
class QV_Button;
class QV_CheckBox;
class QV_ToolBar;
class QV_ToolTip;
class QV_TextControl;
class QV_ScrollBar;
class QV_ScrollingView;
class QV_Slider;
class StylePainter;
class QV_TabBar;
class QV_TabView;
class QV_StaticText;
class QV_StaticPicture;
class QV_RadioButton;
class QV_ShortButton;
class QV_ProgressBar;
class QV_AngleKnob;
class QV_AngleWidget;
class QV_TextList;
class QV_Box;
class QV_Divider;
class QV_DynamicText;
class QV_ColorSwatch;
