// Forward declarations of the classes that hold documents of older format versions.
#pragma once

struct LegacyDocument;

namespace kavo_v4 {

class AnimBool;
class AnimChannel;
class AnimColor;
class AnimString;
class AnimVal;
class AnimVec2;
class AnimVec3;
class BoneLayer;
class GroupLayer;
class ImageLayer;
class K_Bone;
class K_Curve;
class K_Mesh;
class K_Point;
class K_PointGroup;
class K_Shape;
class K_ShapeStyle;
class K_Skeleton;
class KavoLayer;
class MeshLayer;
class ParticleLayer;
class SS_AngledPen;
class SS_Gradient;
class SS_Halo;
class SS_Shaded;
class SS_Sketchy;
class SS_Soft;
class SS_Splotchy;
class SS_Spots;
class SS_Texture;
class SwitchLayer;

} // namespace kavo_v4
