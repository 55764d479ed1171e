// The application-wide editor settings that the document model reads.
#pragma once

#include <cstdint>

#include "framework/core/text/qv_string.h"
#include "framework/core/values/rgb_color.h"
#include "lib_kavo/forward.h"

// The application sets these at start-up from its preferences and writes them back at
// shut-down; the document model only reads them (and clears NewShapeProperties when it
// destroys that shape). The defaults are those of a freshly built application object.
struct KavoGlobals {
    // Mode of every new key and the answer for a frame without a key (INTERP_SMOOTH).
    static int32_t DefaultInterp;
    // Curve interpretation a new mesh takes (CURVE_INTERP_V7).
    static int32_t CurveInterpretation;
    // Whether new shapes and bones are named by their 1-based number.
    static bool AutoNaming;
    // The shape whose style new shapes take; not owned, null when unset.
    static K_Shape* NewShapeProperties;
    // The document style the style palette edits, which new shapes inherit; not owned, null
    // when none. The style clears it when destroyed.
    static K_Style* EditedStyle;
    static rgb_color FillCol;
    static rgb_color LineCol;
    // Line width of new styles.
    static float LineWidth;

    // Display options of the view. A layer draws a feature only when its bit is set both here
    // and in the layer's own quality flags: 0x2 editing overlay, 0x4 fills, 0x8 strokes, 0x40
    // masking while editing, 0x80 transparency, 0x100 smooth lines, 0x200 brushes, 0x400
    // effect previews. Start-up's preference rule turns the default into 1662.
    static int32_t QualityFlags;
    // Editor colours: elements of the selected layer, selected points, inactive elements.
    static rgb_color ElemCol;
    static rgb_color SelCol;
    static rgb_color InacCol;
    // When off, a new vector layer hides its construction curves.
    static bool ConstructionCurvesOn;
    // Gap filling of new vector layers (and of vector layers from documents before version 14).
    static bool GapFilling;
    // Sampling mode of new image layers.
    static int32_t ImageSamplingMode;
    // Depth-of-field defaults that a new document copies.
    static bool ProjDofEnabled;
    static float ProjDofDistance;
    static float ProjDofRange;
    static float ProjDofBlur;
    // Stepping onto a frame where a bone's lock switches on keys the bone's angle.
    static bool AutoLockKeys;
    // The bone layer leaves controlled bones out of the editing view.
    static bool HideControlledBones;
    // Layer scripts are code that comes with documents: none runs unless this preference is on
    // and the user trusts the document (KavoDoc::LayerScriptsAllowed). Off by default.
    static bool AllowLayerScripts;
    // The vector imports fit imported artwork into the view ("AutoScaleVectorImport") and align
    // an imported layer with the camera ("AutoCenterNewLayers").
    static bool AutoScaleVectorImport;
    static bool AutoCenterNewLayers;

    // The grid of the editing view: shown (GridOn), snapped to (GridSnapping), and its spacing
    // in pixels. Tools snap only while both switches are on.
    static bool GridOn;
    static bool GridSnapping;
    static int32_t GridSize;
    // The tools palette, the menus and tool activation offer only the beginner set.
    static bool BeginnerMode;
    // Scripts' click sound stays silent.
    static bool DisableAudioFeedback;
    // New layers start with scale compensation on.
    static bool ScaleCompensation;

    // Background of the editing canvas.
    static rgb_color BackCol;
    // The canvas draws the action-safe and title-safe frames, and masks what lies outside
    // the camera frame.
    static bool NTSCSafe;
    static bool HideOffscreen;
    // Output format last chosen in the export windows.
    static int32_t PreferredFormat;
    // The zoom tool zooms to a dragged box.
    static bool ZoomBox;
    // Timeline: the master animation channel, SMPTE times, angles in degrees.
    static bool UseMasterAnimChannel;
    static bool UseSMPTE;
    static bool UseDegreesInTimeline;
    // What the Insert Text dialog last used.
    static int32_t InsertText_Font;
    static QV_String InsertText_FontName;
    static QV_String InsertText_Text;
    static bool InsertText_Fill;
    static bool InsertText_Stroke;
    static bool InsertText_OneFill;
    static bool InsertText_CenterH;
    // The layers panel opens a new layer's name for editing in place.
    static bool InlineLayerNaming;
    // At frame 0 the canvas draws a red border.
    static bool MarkZero;
    // Drawing tools are unavailable at frames other than 0.
    static bool DisableDrawingToolsNonZero;
    // Playback skips frames to keep real time; plays without sound; rescales the soundtrack.
    static bool FrameSkipping;
    static bool MuteSoundtrack;
    static bool RescaleSoundtrack;
    // What a new document starts with.
    static int32_t ProjWidth;
    static int32_t ProjHeight;
    static float ProjFPS;
    static int32_t ProjStart;
    static int32_t ProjEnd;
    static rgb_color ProjBackCol;
    static bool ProjEnable3D;
    static bool ProjDepthSort;
    static bool ProjDistanceSort;
    static int32_t ProjNoise;
    static int32_t ProjRenderStyleFill;
    static int32_t ProjRenderStyleLine;
    static int32_t ProjRenderStyleLayer;
    // Line width of the characters the character wizard builds.
    static float CharWizLineWidth;
    // The status bar stands above the canvas.
    static bool TopStatusBar;

    // The interface colours by their settings key ("Text", "ToolTipBackground", ...), read at the
    // time of drawing. They belong to the windowing layer, which installs the lookup at start-up.
    using InterfaceColorLookup = rgb_color (*)(const char* key);
    static InterfaceColorLookup LookupInterfaceColor;
    // Through the lookup; without one every key reads opaque black, as an unknown key does there.
    static rgb_color InterfaceColorNamed(const char* key);
};
