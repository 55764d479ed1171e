// K_ShapeStyle: the base of every shape effect, and the factory that makes one from its command number.
#pragma once

#include <cstdint>

#include "framework/core/forward.h"
#include "framework/core/values/rgb_color.h"
#include "framework/graphics/forward.h"
#include "lib_kavo/forward.h"

class QV_Dialog;
class QV_Wnd;

// Effect type numbers: the number a style record stores for each effect class.
enum {
    SS_TYPE_SHADED = 0,
    SS_TYPE_SPLOTCHY = 1,
    SS_TYPE_SOFT = 2,
    SS_TYPE_SPOTS = 3,
    SS_TYPE_HALO = 4,
    SS_TYPE_GRADIENT = 5,
    SS_TYPE_TEXTURE = 6,
    SS_TYPE_SKETCHY = 7,
    SS_TYPE_ANGLEDPEN = 8,
    SS_TYPE_GRADIENT2 = 9,
    SS_TYPE_TEXTURE2 = 10,
    SS_TYPE_SHADOW = 11,
    SS_TYPE_CRAYON = 12
};

// Command numbers of the effect menus: no effect, and the first effect (command = first + type).
enum {
    SS_COMMAND_PLAIN = 10202,
    SS_COMMAND_FIRST = 10203
};

// An effect changes the pixels of one shape after its fill or outline was drawn. Effects live on
// the heap, each owned by one holder, and are deleted through this base. Every operation has a
// default body; each effect class overrides what it needs. The virtual operations keep their
// order: the table's layout is part of what the effects share.
//
// One effect is rendered by one thread at a time: rendering moves its channels' current frames.
//
// An effect's record follows one pattern: each channel's block followed by two tabs, then the
// plain values each followed by one blank. Writing always produces the current form; reading
// accepts the older forms the document version names.
class K_ShapeStyle {
public:
    virtual ~K_ShapeStyle();
    K_ShapeStyle(const K_ShapeStyle&) = delete;
    K_ShapeStyle& operator=(const K_ShapeStyle&) = delete;

    virtual int32_t StyleType() const;
    // Reads the effect's record at the stream's position; false at the first failed read.
    virtual bool Load(QV_IoStream& stream);
    virtual void Save(QV_IoStream& stream);
    // Changes the image in place; the scratch buffer is the image's size and may be overwritten.
    virtual void FilterImage(QV_PixelBuffer* image, QV_Rect rect, QV_PixelBuffer* scratch, KavoDoc* document,
                             float scale);
    // The base filters the image over the shape's own bounds, moved to the origin.
    virtual void Render(XGraphics* graphics, QV_PixelBuffer* image, QV_Rect rect, QV_BoundingBox bounds,
                        QV_PixelBuffer* scratch, KavoDoc* document, KavoLayer* layer, float scale, K_Shape* shape,
                        bool finalRender);
    // Opens the effect's editor through the installed editors; without one (none installed, or
    // none for this effect) nothing happens, as after Cancel. After OK the document's undo
    // history is discarded, since it no longer matches the effect, and the document is marked
    // modified.
    virtual void EditDialog(rgb_color shapeColor, rgb_color backColor, float lineWidth, QV_Wnd* parentWnd,
                            KavoDoc* document);
    // The last frame at which any of the effect's channels has a key; 0 when none is animated.
    virtual int32_t Duration() const;
    // How far (frame-height units) the effect reaches beyond the shape's outline.
    virtual float Extent() const;
    // True when the effect is placed by the shape's effect handles.
    virtual bool IsPositionDependent() const;
    // True when the editor may draw the effect live on the canvas.
    virtual bool HasEditorPreview() const;
    // The channels the timeline keys, in a fixed order; callers pass 0 <= index < CountChannels.
    virtual int32_t CountChannels() const;
    virtual AnimChannel* Channel(int32_t index);
    // Copies the media files the effect uses into the gathering folder and points the effect
    // at the copies.
    virtual void GatherMedia(KavoDoc* document, const QV_Path& folder);

    // A new effect with its default settings for a command from SS_COMMAND_FIRST on; null for
    // any command outside the table (SS_COMMAND_PLAIN included). The caller owns it.
    static K_ShapeStyle* CreateStyleOfType(int32_t command);

protected:
    K_ShapeStyle() = default;

    // Moves every numbered channel to the frame, as rendering at a layer's frame does.
    void SetChannelsFrame(int32_t frame);

    // Writers of the common record pattern.
    static void SaveChannel(QV_IoStream& stream, AnimChannel& channel);
    static void SaveFlag(QV_IoStream& stream, bool flag);
    static void SaveInt(QV_IoStream& stream, int32_t value);
    static void SaveFloat(QV_IoStream& stream, float value);
    // The record of the texture effects: the path, then the fill mode.
    static void SavePathRecord(QV_IoStream& stream, const QV_Path& path, int32_t fillMode);
    static bool LoadPathRecord(QV_IoStream& stream, QV_Path& path, int32_t& fillMode);

    // Documents before version 16 store numbers and colours as plain values; they become keys
    // at frame 0.
    static bool LoadNumber(QV_IoStream& stream, AnimVal& channel);
    static bool LoadColor(QV_IoStream& stream, AnimColor& channel);
    // The first document version whose effects store channel blocks.
    static constexpr int32_t kChannelBlockVersion = 16;
};

// The effect editors belong to the windows, above the model; the application installs this
// record once it can show them. Without it, EditDialog does nothing.
struct ShapeStyleEditors {
    // The editor of the effect whose command number is given (SS_COMMAND_FIRST + its type),
    // made on the heap for that effect; null when the effect has no editor.
    QV_Dialog* (*MakeEditor)(int32_t command, K_ShapeStyle* effect, rgb_color shapeColor, rgb_color backColor,
                             float lineWidth, QV_Wnd* parentWnd, KavoDoc* document);
    // Runs the editor modally; its window deletes it. True when it ended with OK, by which
    // time the edited values are in the effect.
    bool (*ShowModal)(QV_Dialog* editor);

    // Not owned; null until the application installs it.
    static const ShapeStyleEditors* Installed;
};
