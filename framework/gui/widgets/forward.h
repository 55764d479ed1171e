// Forward declarations of the widget classes, for headers that only pass them along.
#pragma once

class QV_AnimatedWidget;
class QV_BaseWidget;
class QV_TextControl;
class QV_ScrollBar;
class QV_ScrollingView;
class QV_Slider;
class StylePainter;
class QV_TabBar;
class QV_TabView;
