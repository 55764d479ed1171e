// Forward declarations of the script interface's classes.
#pragma once

class ClickSound;
class KavoShell;
class ScriptManager;
class ScriptInterface;
class ScriptPrefs;
// The canvas view (kavoview.h).
class KavoView;
