// Forward declarations of the framework core's classes, for headers that only pass them along.
#pragma once

class QV_App;
class QV_Handler;
class QV_Message;
class QV_NameIndex;
class QV_String;
class QV_StringTable;
class QV_Path;
class QV_ArrayList;
class QV_IoStream;
class QV_FileStream;
class QV_MemStream;
class QV_Point;
class QV_Rect;
class QV_Vector2;
class QV_Vector3;
struct QV_Vector4;
class QV_Matrix;
class QV_BoundingBox;
struct QV_ColorVector;
struct rgb_color;
class QV_Locker;
class QV_StopWatch;
class QV_CRandom;
class MersenneTwister;
class DirectoryIterator;
