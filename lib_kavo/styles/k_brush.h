// A brush: a picture the stroke renderer stamps along curves, with its default settings.
#pragma once

#include "framework/core/forward.h"
#include "framework/core/text/qv_string.h"
#include "framework/core/values/qv_arraylist.h"
#include "framework/core/values/rgb_color.h"
#include "framework/graphics/images/qv_baseimage.h"

// Brushes are the pictures of the folder "brushes" beside the program. A file name can carry
// the settings the brush dialog offers: "Brush002_1_30_50.png" is align on, a jitter of 30
// degrees and a spacing of 50 percent. The brush owns its three images; styles keep pointers
// to the mask and tint images and never free them.
class K_Brush {
public:
    K_Brush();
    ~K_Brush();

    K_Brush(const K_Brush&) = delete;
    K_Brush& operator=(const K_Brush&) = delete;

    // Loads the picture and derives the settings and the mask and tint images; false when the
    // picture cannot be read.
    bool Load(const char* path);

    // The mask recoloured with color into tint, an image of the caller's own. Renders that may
    // run at the same time each tint their own copy instead of sharing fTintImage. False when
    // the brush has no mask or tint cannot be allocated.
    bool MakeTint(const rgb_color& color, QV_BaseImage& tint) const;

    // The picture's file name with its extension: the key of FindBrush.
    QV_String fName;
    // The picture has transparency: a colour brush, stamped in its own colours.
    bool fIsColor;
    bool fAlign;
    // Radians.
    float fJitter;
    // A fraction of the brush size.
    float fSpacing;
    // The picture as loaded, 32 bits per pixel.
    QV_BaseImage fImage;
    // White pixels whose alpha is 255 minus the picture's grey (flattened on white first):
    // dark parts of the picture are the solid part of the brush.
    QV_BaseImage fMaskImage;
    // A copy of the mask, recoloured with the stroke colour by the user-interface thread.
    QV_BaseImage fTintImage;
};

// The process-wide brush list, filled at start-up and again after each ClearBrushList. The list
// owns its brushes: FreeBrushImages deletes them.
QV_ArrayList& BrushList();

// The first listed brush whose name equals name byte for byte (case counts); null when none,
// and for an empty name.
K_Brush* FindBrush(const char* name);

// The start-up scan: every file of the folder "brushes" in programFolder whose MIME category is
// "image" becomes a brush, appended in the folder's listing order when it loads.
void LoadBrushImages(const QV_Path& programFolder);
// Empties the list. Styles of open documents may still point at its brushes, so they are kept
// aside, not deleted, until FreeBrushImages.
void ClearBrushList();
// Deletes every brush, listed or cleared, once no document is left (shut-down, tests).
void FreeBrushImages();
