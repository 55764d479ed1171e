// Forward declarations of the script host's classes.
#pragma once

class QV_LuaState;
class QV_LuaCall;
class QV_LuaConsole;
class QVi_ConsoleLayer;
class QVi_ConsoleView;

struct lua_State;
class QV_SimpleDialog;
class QVi_OpenSaveHandler;
