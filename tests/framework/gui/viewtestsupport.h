// Shared pieces of the view tests: a view that logs every call it gets as one line of text, and
// helpers to read pixels of images.
#pragma once

#include "framework/core/records/qv_message.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/gui/qv_layer.h"
#include "framework/gui/qv_view.h"
#include "tests/framework/gui/windowtestsupport.h"

#include <cstring>
#include <string>
#include <vector>

namespace viewtest {

using Log = std::vector<std::string>;

// Lines read "<name> <what>" followed by what the call carried, such as "field down 3,4 b1".
class ProbeView : public QV_View {
public:
    // The frame's edges are inclusive, so QV_Rect(0, 0, 9, 9) makes a view of 10 x 10. The log is
    // only pointed to and must outlive the view.
    ProbeView(Log* log, const char* name, const QV_Rect& frame, bool focusable = false,
              int32_t follow = FOLLOW_LEFT | FOLLOW_TOP)
        : QV_View(follow), fLog(log), fName(name), fFocusable(focusable)
    {
        MoveTo(frame.left, frame.top);
        SetSizeQuietly(frame.right - frame.left + 1, frame.bottom - frame.top + 1);
    }

    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t, QV_Message*) override
    {
        // The modifiers are left out of this line, so a test cannot check them through the log.
        Note("down", x, y, " b" + std::to_string(button));
    }
    void MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* event) override
    {
        std::string extra = " m" + std::to_string(modifiers);
        // Marks an event that came without any named values. A null event adds nothing, so the log
        // does not tell it from an event that carries some.
        if (event && event->CountNames() == 0)
            extra += " empty";
        Note("moved", x, y, extra);
    }
    void MouseWheel(float distance, int32_t x, int32_t y, int32_t, QV_Message*) override
    {
        // The distance is cut towards zero: 1.5 is logged as d1 and -0.5 as d0.
        Note("wheel", x, y, " d" + std::to_string(static_cast<int>(distance)));
    }
    void MouseUp(int32_t x, int32_t y, int32_t button, int32_t, QV_Message*) override
    {
        Note("up", x, y, " b" + std::to_string(button));
    }
    void KeyDown(int32_t key, int32_t modifiers) override
    {
        Add("key " + std::to_string(key) + " m" + std::to_string(modifiers));
    }
    void KeyUp(int32_t key, int32_t) override { Add("keyup " + std::to_string(key)); }
    void FileDropped(const char* path, int32_t x, int32_t y, int32_t) override
    {
        Note("file", x, y, std::string(" ") + path);
    }
    void Dropped(intptr_t value, int32_t x, int32_t y, int32_t) override
    {
        Note("dropped", x, y, " v" + std::to_string(value));
    }
    void Attached() override
    {
        // The line is written before the base class runs, so whatever that call logs comes after
        // it. Detached, Render, Refresh and Resized keep the same order.
        Add("attached");
        QV_View::Attached();
    }
    void Detached() override
    {
        Add("detached");
        QV_View::Detached();
    }
    void Render() override
    {
        Add("render");
        if (fColor.a != 0) {
            // Without an image only the fill is skipped; the base class still renders. The fill
            // comes first so that it cannot cover what the base class draws.
            const QV_PixelBuffer* image = LayerImage();
            if (image)
                FillImage(*image, fColor);
        }
        QV_View::Render();
    }
    void Refresh() override
    {
        Add("refresh");
        QV_View::Refresh();
    }
    void Resized(int32_t oldWidth, int32_t oldHeight, int32_t newWidth, int32_t newHeight) override
    {
        Add("resized " + std::to_string(oldWidth) + "x" + std::to_string(oldHeight) + " to " +
            std::to_string(newWidth) + "x" + std::to_string(newHeight));
        QV_View::Resized(oldWidth, oldHeight, newWidth, newHeight);
    }
    void FocusChanged(bool focused) override { Add(focused ? "focus on" : "focus off"); }
    void EnabledChanged(bool enabled) override { Add(enabled ? "enabled" : "disabled"); }
    // The answer is fixed at construction. Neither this query nor PaintsItself writes to the log,
    // so asking them leaves exact log comparisons undisturbed.
    bool AcceptsFocus() override { return fFocusable; }
    bool PaintsItself() override { return fPaintsItself; }

    // Only stores the two values; nothing is resized or laid out by this call.
    void SetPreferred(int32_t width, int32_t height)
    {
        fPreferredWidth = width;
        fPreferredHeight = height;
    }

    bool fPaintsItself = false;
    // Filled into the view's part of the back image by Render when not transparent.
    rgb_color fColor { 0, 0, 0, 0 };

private:
    // Builds lines such as "down 3,4 b1"; extra has to bring its own leading space.
    void Note(const char* what, int32_t x, int32_t y, const std::string& extra)
    {
        Add(std::string(what) + " " + std::to_string(x) + "," + std::to_string(y) + extra);
    }
    // Every line passes through here and begins with the view's name, which lets several views
    // share one log and Lines pick out one of them.
    void Add(const std::string& line) { fLog->push_back(fName + " " + line); }

    Log* fLog;
    std::string fName;
    bool fFocusable;
};

// The lines of the log that start with the prefix.
inline Log Lines(const Log& log, const std::string& prefix)
{
    Log kept;
    for (const std::string& line : log) {
        // Lines shorter than the prefix simply do not match. The prefix "a" also matches a view
        // named "ab", so add a space after the name where names overlap.
        if (line.compare(0, prefix.size(), prefix) == 0)
            kept.push_back(line);
    }
    return kept;
}

inline uint32_t PixelAt(const QV_PixelBuffer& pixels, int32_t x, int32_t y)
{
    uint32_t value = 0;
    // Copying the bytes avoids reading through a pointer of another type. It takes four bytes, so
    // the image must have 32 bits per pixel.
    std::memcpy(&value, pixels.PixelAt(x, y), 4);
    return value;
}

inline uint32_t PixelAt(const QV_BaseImage& image, int32_t x, int32_t y)
{
    QV_PixelBuffer pixels;
    image.GetPixelBuffer(pixels);
    return PixelAt(pixels, x, y);
}

inline uint32_t Packed(const rgb_color& color)
{
    // Puts a colour in the form PixelAt returns, so the two can be compared: kRed becomes
    // 0xFFFF0000 and kBlue 0xFF0000FF. The casts come before the shifts because 255 shifted left
    // by 24 does not fit a signed int.
    return (uint32_t(color.a) << 24) | (uint32_t(color.r) << 16) | (uint32_t(color.g) << 8) | color.b;
}

const rgb_color kRed { 255, 0, 0, 255 };
const rgb_color kBlue { 0, 0, 255, 255 };
const rgb_color kGreen { 0, 255, 0, 255 };

// Writes directly to the layer's back image without involving its views, so no probe logs a
// render.
inline void Fill(QV_Layer* layer, const rgb_color& color)
{
    QV_PixelBuffer pixels;
    layer->BackImage().GetPixelBuffer(pixels);
    FillImage(pixels, color);
}

// A plain layer placed on the window's client area at frame.
inline QV_Layer* PlacedLayer(const QV_Rect& frame, QV_Layer* layer = nullptr)
{
    // A layer passed in is placed and handed back, so a test can create a special layer inside the
    // call; otherwise a plain one is allocated for the caller.
    if (!layer)
        layer = new QV_Layer;
    layer->MoveTo(frame.left, frame.top);
    layer->Resize(frame.bottom - frame.top + 1, frame.right - frame.left + 1);
    return layer;
}

} // namespace viewtest
