// Forward declarations of the window and widget classes, for headers that only pass them along.
#pragma once

class QV_Cursor;
class QV_DC;
class QV_Layer;
class QV_Menu;
class QV_TextControl;
class QV_View;
class QV_WebView;
class QV_Wnd;
class TabbingLayer;
