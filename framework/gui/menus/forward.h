// Forward declarations of the menu classes, for headers that only pass them along.
#pragma once

class QV_Menu;
class QV_MenuBar;
class QV_PopupMenu;
