// Forward declarations of the base library.
#pragma once

// Enough for pointers and references; code that reaches a member or needs a size must include the
// defining header.
class BString;
template <typename T> class BArray;
class BBitArray;
class BMapStringToPtr;
class BPath;
class BGorvePath;
class BFile;
class BThread;
class BSubject;
class BObserver;
class BDependentProvider;
class BXMLStringRes;
class CQB_Offscreen;
struct VERTEX;
struct T_VERTEX;
struct ELEMENT;
struct GEOM_MATERIAL;
struct GEOM_TEXCOORDS;
struct EDGELIST;
class GEOM;
class BObjText;
