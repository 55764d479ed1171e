// Forward declarations of the document model's classes.
#pragma once

class AnimBool;
class AnimChannel;
class AnimChannelBlock;
class AnimColor;
class AnimString;
class AnimVal;
class AnimVec2;
class AnimVec3;
class K_Shape;
struct InterpSetting;
struct KavoGlobals;
