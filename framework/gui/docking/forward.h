// Forward declarations of the docking classes, for headers that only pass them along.
#pragma once

class QV_DockingView;
class QV_DockingWnd;
