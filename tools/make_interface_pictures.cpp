// Draws the interface pictures the program ships in Resources (the cursors, the document icon,
// the English welcome screen, the playback buttons and the channel rows' pictures among them) with the framework's own drawing, and writes them as PNG files.
//
// The build makes the program make_interface_pictures; after changing a picture here run
//   build/release/tools/make_interface_pictures Resources
// and commit the files. A test draws them again and compares them with the committed ones.
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include <memory>

#include "framework/core/values/hsl_conversion.h"
#include "framework/graphics/context/qv_graphics.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "framework/graphics/imagefiles/pngwriter.h"
#include "tools/librarypictures.h"

namespace {

// Both colours are fully opaque. Prepare clears each picture to alpha 0, so whatever is painted
// with these stands out solid against ground that stays transparent wherever nothing is drawn.
const rgb_color kBlack = { 0, 0, 0, 255 };
const rgb_color kWhite = { 255, 255, 255, 255 };

// The plain filler covers a pixel whose centre lies inside: figures given in pixel edges move by
// half a pixel onto that grid.
constexpr float kPixelShift = 0.5f;

// A closed outline given as its corners in order along the edge. The last corner is joined back to
// the first by FillPolygon, so the first must not be repeated at the end.
struct Polygon {
    std::vector<QV_Vector2> points;
};

// A cursor is black with a one-pixel white rim: the figure is first filled in white at the
// eight neighbouring offsets, then in black in place.
void FillPolygon(QV_Graphics& graphics, const Polygon& polygon, float dx, float dy)
{
    // Each polygon is a shape of its own, begun and ended here. Polygons of one figure may
    // therefore overlap, as the shaft and heads of an arrow do, and the shared pixels are simply
    // painted twice.
    graphics.BeginShape();
    const size_t count = polygon.points.size();
    for (size_t i = 0; i < count; ++i) {
        const QV_Vector2& a = polygon.points[i];
        // The remainder closes the outline: with three points the edges run 0 to 1, 1 to 2 and 2
        // to 0. An empty polygon never enters the loop, so the division by a count of zero does
        // not arise.
        const QV_Vector2& b = polygon.points[(i + 1) % count];
        graphics.AddLine(a.x + dx, a.y + dy, b.x + dx, b.y + dy);
    }
    graphics.EndShape();
}

// Expects a target made ready by Prepare, with antialiasing left off. The figure must keep a
// margin of one pixel inside the picture, or its rim is cut: the crosshair's bar from edge 1 to
// edge 15 fills pixels 1 to 14, and the rim takes 0 and 15.
void DrawRimmed(QV_Graphics& graphics, const std::vector<Polygon>& figure)
{
    graphics.SetColor(kWhite);
    // The whole figure gets its white before any of it gets its black. Finishing one polygon at a
    // time would let the rim of a later one cut a white line through the black of an earlier one
    // where they meet. The pass with both offsets at zero is also made; the black covers it
    // afterwards.
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            for (const Polygon& polygon : figure)
                FillPolygon(graphics, polygon, float(dx) - kPixelShift, float(dy) - kPixelShift);
        }
    }
    graphics.SetColor(kBlack);
    for (const Polygon& polygon : figure)
        FillPolygon(graphics, polygon, -kPixelShift, -kPixelShift);
}

// Takes edges, so right and bottom lie one past the last pixel: Box(1, 7, 15, 8) is 14 pixels wide
// and one high. The FillRect and FrameRect calls in this file are given the last pixel instead,
// such as width - 1, so figures cannot be carried from one to the other unchanged.
Polygon Box(float left, float top, float right, float bottom)
{
    return { { { left, top }, { right, top }, { right, bottom }, { left, bottom } } };
}

// Coordinates are pixel edges: the hot spot pixel (7, 7) spans 7 to 8.
std::vector<Polygon> Crosshair()
{
    // The two bars cross in the hot spot pixel, each one pixel thick. Moving either bar moves the
    // crossing away from (7, 7).
    return { Box(1, 7, 15, 8), Box(7, 1, 8, 15) };
}

// A shaft with a triangular head at each end, symmetrical about 7.5, the middle of the hot spot
// pixel, in both directions. The shaft runs from 4 to 11 while the heads' bases stand at 5 and 10,
// so they overlap by one pixel and leave no gap.
std::vector<Polygon> HorizontalArrows()
{
    return { Box(4, 7, 11, 8), { { { 1, 7.5f }, { 5, 3.5f }, { 5, 11.5f } } },
             { { { 14, 7.5f }, { 10, 3.5f }, { 10, 11.5f } } } };
}

// The horizontal arrows with x and y exchanged, so both figures share the centre (7.5, 7.5). A
// change of size in one needs the same change in the other, or FourArrows comes out uneven.
std::vector<Polygon> VerticalArrows()
{
    return { Box(7, 4, 8, 11), { { { 7.5f, 1 }, { 11.5f, 5 }, { 3.5f, 5 } } },
             { { { 7.5f, 14 }, { 11.5f, 10 }, { 3.5f, 10 } } } };
}

// Joins the two arrow pairs into one figure rather than drawing two cursors over each other.
// DrawRimmed can then lay the white of all four arms before the black, and the shafts cross
// without a rim between them.
std::vector<Polygon> FourArrows()
{
    std::vector<Polygon> figure = HorizontalArrows();
    for (const Polygon& polygon : VerticalArrows())
        figure.push_back(polygon);
    return figure;
}

// Opens every picture drawn in this file: allocates 32-bit pixels, clears them, points the
// graphics at them and begins drawing. On success the caller must call EndDraw before Write. On
// failure drawing has not begun, so the caller returns at once without EndDraw. The graphics draws
// into the image's pixels, so the image has to stay alive until the drawing is over.
bool Prepare(QV_BaseImage& image, QV_Graphics& graphics, int32_t width, int32_t height)
{
    // Allocate and SetTarget report success as zero, the opposite of the bool functions here,
    // hence the comparisons with 0.
    if (image.Allocate(width, height, 32) != 0)
        return false;
    QV_PixelBuffer buffer;
    image.GetPixelBuffer(buffer);
    // Clears colour and alpha together before anything is drawn. The figures cover only part of
    // most pictures, and the rest has to be transparent rather than whatever the pixels held.
    FillImage(buffer, rgb_color{ 0, 0, 0, 0 });
    if (graphics.SetTarget(&buffer) != 0)
        return false;
    graphics.BeginDraw();
    return true;
}

// Call it after EndDraw. The name is given without its extension and may contain dots:
// "velmo_splash.EN" becomes "velmo_splash.EN.png" in the folder. A failure is reported here with
// its path, so callers only pass the false on and can go on to other pictures.
bool Write(const QV_BaseImage& image, const std::string& folder, const char* name)
{
    QV_PixelBuffer buffer;
    image.GetPixelBuffer(buffer);
    const std::string path = folder + "/" + name + ".png";
    if (!WritePngImage(path.c_str(), buffer)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// Antialiasing is not turned on, unlike in most of the other pictures, so a pixel is either
// painted or left alone and the rim stays a crisp single pixel. This is also why DrawRimmed shifts
// the figure by kPixelShift and the antialiased pictures pass offsets of zero.
bool WriteCursor(const std::string& folder, const char* name, const std::vector<Polygon>& figure)
{
    QV_BaseImage image;
    QV_Graphics graphics;
    if (!Prepare(image, graphics, 16, 16))
        return false;
    DrawRimmed(graphics, figure);
    graphics.EndDraw();
    return Write(image, folder, name);
}

// A white page with a folded corner and a curved shape on it.
bool WriteDocumentIcon(const std::string& folder)
{
    QV_BaseImage image;
    QV_Graphics graphics;
    if (!Prepare(image, graphics, 48, 48))
        return false;
    graphics.SetAntialiasedShapes(true);
    // The dark page is painted first and the white one, about a pixel smaller on each side, over
    // it; what remains uncovered is the outline. The fold comes last: its long side from (30, 3)
    // to (41, 14) lies on the page's cut corner, so it also hides the dark line there.
    const Polygon page = { { { 8, 3 }, { 30, 3 }, { 41, 14 }, { 41, 45 }, { 8, 45 } } };
    const Polygon inner = { { { 9, 4 }, { 29.5f, 4 }, { 40, 14.5f }, { 40, 44 }, { 9, 44 } } };
    const Polygon fold = { { { 30, 3 }, { 30, 14 }, { 41, 14 } } };
    graphics.SetColor(rgb_color{ 70, 70, 80, 255 });
    FillPolygon(graphics, page, 0, 0);
    graphics.SetColor(kWhite);
    FillPolygon(graphics, inner, 0, 0);
    graphics.SetColor(rgb_color{ 200, 200, 210, 255 });
    FillPolygon(graphics, fold, 0, 0);

    graphics.SetColor(rgb_color{ 40, 120, 200, 255 });
    // Two curves and a straight line make one outline. Each piece starts where the one before it
    // ended, at (34, 22) and then (24, 38), and the line returns to the start at (14, 36). Moving
    // one of these points means changing it in both pieces that share it.
    graphics.BeginShape();
    graphics.AddBezier({ 14, 36 }, { 14, 24 }, { 24, 18 }, { 34, 22 });
    graphics.AddBezier({ 34, 22 }, { 28, 26 }, { 24, 32 }, { 24, 38 });
    graphics.AddLine(24, 38, 14, 36);
    graphics.EndShape();
    graphics.SetColor(rgb_color{ 230, 120, 40, 255 });
    // The radius comes first, then the centre, here and in the other FillCircle calls.
    graphics.FillCircle(4.5f, 30, 35);
    graphics.EndDraw();
    return Write(image, folder, "document_icon");
}

// The splash and About picture: the program's name on a blue gradient, and a light panel in the
// lower half where the About box scrolls its credits.
bool WriteSplash(const std::string& folder, const char* locale)
{
    QV_BaseImage image;
    QV_Graphics graphics;
    if (!Prepare(image, graphics, 400, 280))
        return false;
    graphics.DrawBevelBox(0, true, rgb_color{ 70, 112, 172, 255 }, rgb_color{ 22, 40, 82, 255 }, 0, 0, 399, 279);
    graphics.SetAntialiasedShapes(true);
    graphics.SetColor(rgb_color{ 236, 239, 244, 255 });
    // The panel leaves 12 pixels to the left, right and bottom edges: 12 from 0, 387 from 399 and
    // 267 from 279. It is painted over the gradient, so it has to follow the bevel box.
    graphics.FillRoundRect(8.0f, 12, 136, 387, 267);
    graphics.SetColor(rgb_color{ 230, 120, 40, 255 });
    graphics.FillCircle(14.0f, 352, 58);
    graphics.SetColor(rgb_color{ 40, 120, 200, 255 });
    graphics.FillCircle(9.0f, 330, 78);
    graphics.fFont = FontSlot(5);
    graphics.SetColor(kWhite);
    graphics.MoveTo(24.0f, 34.0f);
    graphics.DrawText("Velmo Studio", QV_Graphics::TEXT_PEN_AT_TOP);
    graphics.fFont = FontSlot(1);
    graphics.SetColor(rgb_color{ 214, 224, 240, 255 });
    graphics.MoveTo(26.0f, 74.0f);
    graphics.DrawText("Dovra 8.2", QV_Graphics::TEXT_PEN_AT_TOP);
    graphics.EndDraw();
    // The joined name is a temporary string that lives until the end of this statement, so its
    // pointer stays valid throughout the call to Write.
    return Write(image, folder, (std::string("velmo_splash.") + locale).c_str());
}

// The welcome screen's English picture. The program knows only its clickable rectangles: the
// quick-start guide (33, 120)-(346, 168), the bonus content (33, 210)-(346, 260), the content
// store (33, 392)-(346, 440) and "Don't show this again" (33, 454)-(172, 482); the version line
// goes over the bottom left corner.
bool WriteWelcomePicture(const std::string& folder)
{
    constexpr int32_t kWidth = 380;
    constexpr int32_t kHeight = 500;
    QV_BaseImage image;
    QV_Graphics graphics;
    if (!Prepare(image, graphics, kWidth, kHeight))
        return false;
    // The unique pointers own the faces and free them on return. What fFont receives from get() is
    // a plain pointer, so the faces must live until the last text is drawn.
    std::unique_ptr<QV_Font> title(QV_Font::CreateBuiltin(4));
    std::unique_ptr<QV_Font> label(QV_Font::CreateBuiltin(1));
    std::unique_ptr<QV_Font> plain(QV_Font::CreateBuiltin(0));
    graphics.SetColor(rgb_color{ 236, 238, 242, 255 });
    graphics.FillRect(0, 0, kWidth - 1, kHeight - 1);
    graphics.SetColor(rgb_color{ 40, 96, 170, 255 });
    graphics.FillRect(0, 0, kWidth - 1, 95);
    graphics.SetColor(rgb_color{ 120, 124, 132, 255 });
    // The frame is drawn after the background and the blue band because both reach the picture's
    // edge and would paint over it.
    graphics.FrameRect(0, 0, kWidth - 1, kHeight - 1);

    graphics.SetColor(kWhite);
    graphics.fFont = title.get();
    // The right edge kWidth - 17 is 363, which leaves 16 pixels free on the right (364 to 379),
    // the same as on the left (0 to 15).
    graphics.DrawTextInRect("Welcome to Velmo Studio Dovra", QV_Rect(16, 24, kWidth - 17, 52), QV_Graphics::TEXT_LEFT,
                            QV_Graphics::TEXT_CENTERED);
    graphics.fFont = plain.get();
    graphics.DrawTextInRect("2D animation with bones, physics and scripts", QV_Rect(16, 56, kWidth - 17, 80),
                            QV_Graphics::TEXT_LEFT, QV_Graphics::TEXT_CENTERED);

    // One clickable panel. Only its vertical extent is stored, because the panels share the left
    // and right edges 33 and 346 used in the loop.
    struct Area {
        int32_t top;
        int32_t bottom;
        const char* heading;
        const char* line;
    };
    const Area areas[] = {
        { 120, 168, "Quick Start Guide", "Your first animation, step by step" },
        { 210, 260, "Bonus Content", "Characters, props and scenes to download" },
        { 392, 440, "Content Store", "News from the content store" },
    };
    // Within a panel the order matters: white ground, frame, then the blue stripe over the frame's
    // left side, then the text. Text starts at 48, clear of the stripe that ends at 38.
    for (const Area& area : areas) {
        graphics.SetColor(kWhite);
        graphics.FillRect(33, area.top, 346, area.bottom);
        graphics.SetColor(rgb_color{ 150, 170, 200, 255 });
        graphics.FrameRect(33, area.top, 346, area.bottom);
        graphics.SetColor(rgb_color{ 40, 96, 170, 255 });
        graphics.FillRect(33, area.top, 38, area.bottom);
        graphics.SetColor(rgb_color{ 30, 30, 40, 255 });
        graphics.fFont = label.get();
        // Both text lines are placed from the panel's top. For the first panel, 120 to 168, the
        // heading takes 126 to 144 and the line below it 146 to 164. The second panel is two
        // pixels taller, and its extra height goes to the lower line, which is measured from the
        // bottom.
        graphics.DrawTextInRect(area.heading, QV_Rect(48, area.top + 6, 340, area.top + 24), QV_Graphics::TEXT_LEFT,
                                QV_Graphics::TEXT_CENTERED);
        graphics.SetColor(rgb_color{ 80, 84, 92, 255 });
        graphics.fFont = plain.get();
        graphics.DrawTextInRect(area.line, QV_Rect(48, area.top + 26, 340, area.bottom - 4), QV_Graphics::TEXT_LEFT,
                                QV_Graphics::TEXT_CENTERED);
    }
    graphics.SetColor(rgb_color{ 80, 84, 92, 255 });
    graphics.fFont = plain.get();
    // The hint sits in the free space between the second panel, which ends at 260, and the third,
    // which starts at 392. It is wrapped and starts at the top, so a longer text grows downwards
    // within the 60 pixels given to it.
    graphics.DrawTextInRect("Open the manuals and these pages again from the Help menu.", QV_Rect(33, 300, 346, 360),
                            QV_Graphics::TEXT_WRAPPED, QV_Graphics::TEXT_TOP);

    // The box that turns the screen off.
    graphics.SetColor(kWhite);
    // The box and its label both lie inside the clickable rectangle (33, 454)-(172, 482). The box
    // is centred on 467.5 and the label's rectangle on 468, which keeps them on one line.
    graphics.FillRect(36, 461, 49, 474);
    graphics.SetColor(rgb_color{ 80, 84, 92, 255 });
    graphics.FrameRect(36, 461, 49, 474);
    // Colour and face are still those set for the hint and the box's frame; a change to either
    // above also changes this label.
    graphics.DrawTextInRect("Don't show this again", QV_Rect(56, 456, 172, 480), QV_Graphics::TEXT_LEFT,
                            QV_Graphics::TEXT_CENTERED);
    graphics.EndDraw();
    return Write(image, folder, "velmo_welcome.EN");
}

// The alert icons: information and question on a blue disc, exclamation on a yellow triangle.
bool WriteAlertIcon(const std::string& folder, const char* name, const char* mark, bool warning)
{
    QV_BaseImage image;
    QV_Graphics graphics;
    if (!Prepare(image, graphics, 32, 32))
        return false;
    graphics.SetAntialiasedShapes(true);
    if (warning) {
        graphics.SetColor(rgb_color{ 120, 90, 0, 255 });
        FillPolygon(graphics, { { { 16, 1 }, { 31, 30 }, { 1, 30 } } }, 0, 0);
        graphics.SetColor(rgb_color{ 250, 200, 40, 255 });
        FillPolygon(graphics, { { { 16, 4 }, { 28.5f, 28.5f }, { 3.5f, 28.5f } } }, 0, 0);
    } else {
        graphics.SetColor(rgb_color{ 20, 60, 130, 255 });
        graphics.FillCircle(15.5f, 16, 16);
        graphics.SetColor(rgb_color{ 50, 110, 200, 255 });
        graphics.FillCircle(14.0f, 16, 16);
    }
    graphics.fFont = FontSlot(5);
    graphics.SetColor(warning ? kBlack : kWhite);
    // On the triangle the mark's rectangle starts at 9 instead of 4. That moves its middle from
    // 16.5 down to 19, where the triangle is wide enough to hold the mark.
    graphics.DrawTextInRect(mark, QV_Rect(0, warning ? 9 : 4, 31, 29), QV_Graphics::TEXT_CENTERED,
                            QV_Graphics::TEXT_CENTERED);
    graphics.EndDraw();
    return Write(image, folder, name);
}

// Shown in place of a picture that cannot be read: a frame crossed in red.
bool WriteMissingPicture(const std::string& folder)
{
    QV_BaseImage image;
    QV_Graphics graphics;
    if (!Prepare(image, graphics, 128, 128))
        return false;
    graphics.SetColor(rgb_color{ 232, 232, 232, 255 });
    graphics.FillRect(0, 0, 127, 127);
    graphics.SetColor(rgb_color{ 150, 150, 150, 255 });
    graphics.FrameRect(0, 0, 127, 127);
    graphics.SetAntialiasedShapes(true);
    graphics.SetColor(rgb_color{ 210, 40, 40, 255 });
    // A bar from corner to corner, and below it the same bar mirrored about the picture's middle,
    // each x becoming 128 - x: the corner (12, 8) turns into (116, 8). Both keep 8 pixels away
    // from the frame's edges.
    FillPolygon(graphics, { { { 12, 8 }, { 120, 116 }, { 116, 120 }, { 8, 12 } } }, 0, 0);
    FillPolygon(graphics, { { { 116, 8 }, { 120, 12 }, { 12, 120 }, { 8, 116 } } }, 0, 0);
    graphics.EndDraw();
    return Write(image, folder, "missing_img");
}

// The picture of a sound layer: a loudspeaker with two sound waves.
bool WriteAudioLayerPicture(const std::string& folder)
{
    QV_BaseImage image;
    QV_Graphics graphics;
    if (!Prepare(image, graphics, 64, 64))
        return false;
    graphics.SetAntialiasedShapes(true);
    graphics.SetColor(rgb_color{ 60, 70, 90, 255 });
    // The loudspeaker and the waves are symmetrical about y = 32, the middle of the picture.
    // WriteLibraryPictures repeats these coordinates for its "AudioIcon", in a single colour, so a
    // change of shape here does not reach that picture by itself.
    FillPolygon(graphics, { { { 8, 24 }, { 20, 24 }, { 34, 10 }, { 34, 54 }, { 20, 40 }, { 8, 40 } } }, 0, 0);
    graphics.SetColor(rgb_color{ 40, 120, 200, 255 });
    FillPolygon(graphics, { { { 40, 22 }, { 44, 20 }, { 47, 32 }, { 44, 44 }, { 40, 42 }, { 42, 32 } } }, 0, 0);
    FillPolygon(graphics, { { { 48, 14 }, { 52, 12 }, { 57, 32 }, { 52, 52 }, { 48, 50 }, { 52, 32 } } }, 0, 0);
    graphics.EndDraw();
    return Write(image, folder, "audio_type");
}

// The pictures of the playback strip's buttons: a dark figure on a clear ground, with room
// around it for the button's own frame.
bool WritePlaybackPicture(const std::string& folder, const char* name, const std::vector<Polygon>& figure)
{
    QV_BaseImage image;
    QV_Graphics graphics;
    if (!Prepare(image, graphics, 24, 18))
        return false;
    graphics.SetAntialiasedShapes(true);
    graphics.SetColor(rgb_color{ 50, 50, 60, 255 });
    for (const Polygon& polygon : figure)
        FillPolygon(graphics, polygon, 0, 0);
    graphics.EndDraw();
    return Write(image, folder, name);
}

// The point given is the centre and 3.5 is the reach to each corner, so the mark is 7 pixels wide.
// Diamond(6.5f, 9) spans 3 to 10, one pixel short of the triangle tip at 11 in "prev_key".
Polygon Diamond(float x, float y)
{
    return { { { x, y - 3.5f }, { x + 3.5f, y }, { x, y + 3.5f }, { x - 3.5f, y } } };
}

// Shared by "mute" and "nomute", so the loudspeaker stays in the same place when one picture
// replaces the other. It ends at x = 11, and what is drawn beside it starts at 13.
Polygon Speaker()
{
    return { { { 4, 7 }, { 7, 7 }, { 11, 3.5f }, { 11, 14.5f }, { 7, 11 }, { 4, 11 } } };
}

bool WritePlaybackPictures(const std::string& folder)
{
    const Polygon left = { { { 18, 4 }, { 8, 9 }, { 18, 14 } } };
    const Polygon right = { { { 6, 4 }, { 16, 9 }, { 6, 14 } } };
    // The backward and forward pictures are mirrored about x = 12, half the width: the tip at 8 in
    // "rewind" becomes 16 in "forward", and its bar from 5 to 7 becomes 17 to 19. Change both of a
    // pair together.
    const struct {
        const char* name;
        std::vector<Polygon> figure;
    } pictures[] = {
        { "prev_key", { Diamond(6.5f, 9), { { { 19, 4 }, { 11, 9 }, { 19, 14 } } } } },
        { "rewind", { Box(5, 4, 7, 14), left } },
        { "step_back", { { { { 15, 4 }, { 7, 9 }, { 15, 14 } } }, Box(16, 4, 18, 14) } },
        { "play", { { { { 8, 4 }, { 17, 9 }, { 8, 14 } } } } },
        { "stop", { Box(7.5f, 4.5f, 16.5f, 13.5f) } },
        { "step_forward", { Box(6, 4, 8, 14), { { { 9, 4 }, { 17, 9 }, { 9, 14 } } } } },
        { "forward", { right, Box(17, 4, 19, 14) } },
        { "next_key", { { { { 5, 4 }, { 13, 9 }, { 5, 14 } } }, Diamond(17.5f, 9) } },
        { "mute",
          { Speaker(), { { { 13, 5.5f }, { 14.5f, 5.5f }, { 20, 11 }, { 20, 12.5f }, { 18.5f, 12.5f }, { 13, 7 } } },
            { { { 18.5f, 5.5f }, { 20, 5.5f }, { 20, 7 }, { 14.5f, 12.5f }, { 13, 12.5f }, { 13, 11 } } } } },
        { "nomute",
          { Speaker(), { { { 13, 6.5f }, { 14, 6 }, { 15.5f, 9 }, { 14, 12 }, { 13, 11.5f }, { 14.2f, 9 } } },
            { { { 16, 4.5f }, { 17, 4 }, { 19.5f, 9 }, { 17, 14 }, { 16, 13.5f }, { 18.2f, 9 } } } } },
    };
    // In the loop below the call stands to the left of the && so that it is made even after an
    // earlier failure. With the operands exchanged, the first picture that could not be written
    // would keep the rest from being drawn. The other functions here collect their results in the
    // same way.
    bool written = true;
    for (const auto& picture : pictures)
        written = WritePlaybackPicture(folder, picture.name, picture.figure) && written;
    return written;
}

// The library folder view's pictures of a folder, a document and a sound, each filling a 64-pixel
// square.
bool WriteLibraryPictures(const std::string& folder)
{
    // The figures differ in colour, so this function draws them itself instead of using a helper
    // such as WritePlaybackPicture.
    const struct {
        const char* name;
        rgb_color color;
        std::vector<Polygon> figure;
    } pictures[] = {
        { "FolderIcon", rgb_color{ 220, 170, 60, 255 },
          { { { { 4, 14 }, { 24, 14 }, { 30, 20 }, { 60, 20 }, { 60, 54 }, { 4, 54 } } } } },
        { "DocumentIcon", rgb_color{ 235, 235, 240, 255 },
          { { { { 14, 4 }, { 40, 4 }, { 52, 16 }, { 52, 60 }, { 14, 60 } } } } },
        { "AudioIcon", rgb_color{ 60, 70, 90, 255 },
          { { { { 8, 24 }, { 20, 24 }, { 34, 10 }, { 34, 54 }, { 20, 40 }, { 8, 40 } } },
            { { { 40, 22 }, { 44, 20 }, { 47, 32 }, { 44, 44 }, { 40, 42 }, { 42, 32 } } },
            { { { 48, 14 }, { 52, 12 }, { 57, 32 }, { 52, 52 }, { 48, 50 }, { 52, 32 } } } } },
    };
    bool written = true;
    for (const auto& picture : pictures) {
        QV_BaseImage image;
        QV_Graphics graphics;
        // A failure to prepare a picture leaves the function at once and the remaining ones are
        // not attempted, while a failed Write below is only remembered and the loop goes on.
        if (!Prepare(image, graphics, 64, 64))
            return false;
        graphics.SetAntialiasedShapes(true);
        graphics.SetColor(picture.color);
        for (const Polygon& polygon : picture.figure)
            FillPolygon(graphics, polygon, 0, 0);
        graphics.EndDraw();
        written = Write(image, folder, picture.name) && written;
    }
    return written;
}

// The recording window's record button: a red disc the size of the playback figures.
bool WriteRecordPicture(const std::string& folder)
{
    QV_BaseImage image;
    QV_Graphics graphics;
    if (!Prepare(image, graphics, 24, 18))
        return false;
    graphics.SetAntialiasedShapes(true);
    graphics.SetColor(rgb_color{ 200, 40, 40, 255 });
    // The oval is given by its bounding box, 9 units each way, the same size as the square of the
    // "stop" picture, which runs from 7.5 to 16.5 and from 4.5 to 13.5.
    graphics.FillOval(7, 4, 16, 13);
    graphics.EndDraw();
    return Write(image, folder, "record");
}

// A small picture of a coloured round-cornered tile with a short label: the channel rows'
// icons and the sequencer's layer kinds.
bool WriteTile(const std::string& folder, const char* name, int32_t size, rgb_color color, const char* label)
{
    QV_BaseImage image;
    QV_Graphics graphics;
    if (!Prepare(image, graphics, size, size))
        return false;
    graphics.SetAntialiasedShapes(true);
    graphics.SetColor(color);
    graphics.FillRoundRect(3.0f, 0, 0, size - 1, size - 1);
    graphics.fFont = FontSlot(1);
    graphics.SetColor(kWhite);
    graphics.DrawTextInRect(label, QV_Rect(0, 0, size - 1, size - 1), QV_Graphics::TEXT_CENTERED,
                            QV_Graphics::TEXT_CENTERED);
    graphics.EndDraw();
    return Write(image, folder, name);
}

// The channel rows' pictures: a tile in the colour of the channel's family (layer, bone, camera,
// the drawing's points and styles, the rest) with a short mark; a "_sel" picture, the channel of
// the selection, is drawn lighter with a yellow rim.
bool WriteChannelPicture(const std::string& folder, const std::string& name, rgb_color tile, const char* mark,
                         bool selection)
{
    QV_BaseImage image;
    QV_Graphics graphics;
    if (!Prepare(image, graphics, 16, 16))
        return false;
    if (selection) {
        graphics.SetColor(rgb_color{ 250, 210, 40, 255 });
        // The yellow covers the full square and the tile then covers pixels 1 to 14, which leaves
        // a rim one pixel wide. Without a selection this step is skipped and the rim stays
        // transparent.
        graphics.FillRect(0, 0, 15, 15);
        // Each part is averaged with 255, halfway to white: the layer colour (50, 100, 180)
        // becomes (152, 177, 217). The sum is worked out as int, so it cannot wrap, and its half
        // is at most 255. The mark turns black below because white would be hard to read on the
        // lighter tile.
        tile = rgb_color{ static_cast<uint8_t>((tile.r + 255) / 2), static_cast<uint8_t>((tile.g + 255) / 2),
                          static_cast<uint8_t>((tile.b + 255) / 2), 255 };
    }
    graphics.SetColor(tile);
    graphics.FillRect(1, 1, 14, 14);
    // The plain face: two of its letters fit the tile.
    graphics.fFont = FontSlot(1);
    graphics.SetColor(selection ? kBlack : kWhite);
    graphics.DrawTextInRect(mark, QV_Rect(0, 0, 15, 15), QV_Graphics::TEXT_CENTERED, QV_Graphics::TEXT_CENTERED);
    graphics.EndDraw();
    return Write(image, folder, ("channel_" + name).c_str());
}

// A mark is unique only within its family; "S" serves a layer, a bone and the switch channel, and
// the tile's colour tells them apart. A new channel needs a mark that its own family does not yet
// use.
bool WriteChannelPictures(const std::string& folder)
{
    const rgb_color layer = { 50, 100, 180, 255 };
    const rgb_color bone = { 40, 130, 70, 255 };
    const rgb_color camera = { 120, 60, 150, 255 };
    const rgb_color drawing = { 190, 100, 30, 255 };
    const rgb_color other = { 96, 96, 104, 255 };
    const struct {
        const char* name;
        rgb_color tile;
        const char* mark;
        // Asks for a second picture with "_sel" added to the name. It stays false for channels
        // whose selection form has a row of its own, such as "bone_t" with "bone_sel_t", and for
        // those rows themselves, which would otherwise get a doubled suffix.
        bool hasSelection;
    } channels[] = {
        { "layer_t", layer, "T", false },       { "layer_s", layer, "S", false },
        { "layer_rot_z", layer, "Rz", false },  { "layer_rot_y", layer, "Ry", false },
        { "layer_rot_x", layer, "Rx", false },  { "layer_flip_h", layer, "Fh", false },
        { "layer_flip_v", layer, "Fv", false }, { "layer_sh", layer, "Sh", false },
        { "layer_follow", layer, "Fo", false }, { "layer_vis", layer, "V", false },
        { "layer_blur", layer, "Bl", false },   { "layer_alpha", layer, "A", false },
        { "layer_ao", layer, "Ao", false },     { "layer_shadow", layer, "Sd", false },
        { "layer_shading", layer, "Sg", false }, { "layer_mb", layer, "M", false },
        { "layer_perspshadow", layer, "Ps", false }, { "layer_ordering", layer, "Or", false },
        { "layer_outline", layer, "Ol", false }, { "layer_all", layer, "*", false },
        { "physics", other, "Ph", false },      { "sel_physics", other, "Ph", false },
        { "bone", bone, "B", true },            { "bone_t", bone, "T", false },
        { "bone_s", bone, "S", false },         { "bone_lock", bone, "L", false },
        { "bone_dynamics", bone, "D", false },  { "bone_sel_t", bone, "T", false },
        { "bone_sel_s", bone, "S", false },     { "bone_sel_lock", bone, "L", false },
        { "bone_sel_dynamics", bone, "D", false }, { "camera_pantilt", camera, "P", false },
        { "camera_roll", camera, "Ro", false }, { "camera_track", camera, "Tr", false },
        { "camera_zoom", camera, "Z", false },  { "point", drawing, "P", true },
        { "curve", drawing, "C", true },        { "fill", drawing, "F", true },
        { "line", drawing, "L", true },         { "width", drawing, "W", true },
        { "thickness", drawing, "Th", true },   { "exposure", drawing, "E", true },
        { "shapefx", drawing, "Fx", true },     { "shapefxxform", drawing, "Xf", true },
        { "tracking_point", other, "Tp", true }, { "switch", other, "S", false },
        { "particle", other, "Pa", false },     { "audio_jump", other, "J", false },
        { "audio_level", other, "Lv", false },
    };
    bool written = true;
    for (const auto& channel : channels) {
        // The selection's own channels (bone_sel_*, sel_physics) are named so already.
        const std::string name = channel.name;
        // Searching backwards from position 0 can match only at the very start, so the first test
        // finds "sel_physics" and the second finds "bone_sel_t". Plain "bone" meets neither, so it
        // is drawn as "channel_bone", and its flag then adds "channel_bone_sel" through the call
        // below.
        const bool selection = name.rfind("sel_", 0) == 0 || name.find("_sel_") != std::string::npos;
        written = WriteChannelPicture(folder, name, channel.tile, channel.mark, selection) && written;
        if (channel.hasSelection)
            written = WriteChannelPicture(folder, name + "_sel", channel.tile, channel.mark, true) && written;
    }
    return written;
}

// The sequencer lanes' pictures of the layer kinds (the sound layer has its own above).
bool WriteLayerTypePictures(const std::string& folder)
{
    const struct {
        const char* name;
        rgb_color color;
        const char* label;
    } pictures[] = {
        { "mesh_type", { 60, 120, 200, 255 }, "V" },     { "image_type", { 60, 150, 90, 255 }, "I" },
        { "group_type", { 170, 130, 50, 255 }, "G" },    { "bone_type", { 150, 60, 60, 255 }, "B" },
        { "switch_type", { 120, 70, 160, 255 }, "S" },   { "particle_type", { 200, 110, 40, 255 }, "P" },
        { "note_type", { 180, 170, 60, 255 }, "N" },     { "mesh3d_type", { 50, 140, 150, 255 }, "3" },
        { "patch_type", { 110, 110, 110, 255 }, "H" },
    };
    bool written = true;
    for (const auto& picture : pictures)
        written = WriteTile(folder, picture.name, 16, picture.color, picture.label) && written;
    return written;
}

// The layer tree's pictures: the eye of the visibility box (12 x 9), the group triangles
// pointing down and right (9 x 9), and the vector layer's tile for a layer drawn in 3D, the
// plain one raised on a darker side.
bool WriteLayerTreePictures(const std::string& folder)
{
    bool written = true;
    {
        QV_BaseImage image;
        QV_Graphics graphics;
        if (!Prepare(image, graphics, 12, 9))
            return false;
        graphics.SetAntialiasedShapes(true);
        graphics.SetColor(rgb_color{ 40, 40, 50, 255 });
        // The eye is built from back to front: dark outline, white inside it, blue iris, black
        // pupil. All are centred on (6, 4.5), the middle of the picture. The iris has a radius of
        // 2.5 and spans 2 to 7 down, just inside the white, which runs from 1.8 to 7.2.
        FillPolygon(graphics, { { { 0, 4.5f }, { 3, 1.5f }, { 6, 0.5f }, { 9, 1.5f }, { 12, 4.5f }, { 9, 7.5f },
                                  { 6, 8.5f }, { 3, 7.5f } } },
                    0, 0);
        graphics.SetColor(kWhite);
        FillPolygon(graphics, { { { 1.5f, 4.5f }, { 3.5f, 2.5f }, { 6, 1.8f }, { 8.5f, 2.5f }, { 10.5f, 4.5f },
                                  { 8.5f, 6.5f }, { 6, 7.2f }, { 3.5f, 6.5f } } },
                    0, 0);
        graphics.SetColor(rgb_color{ 40, 90, 170, 255 });
        graphics.FillCircle(2.5f, 6, 4.5f);
        graphics.SetColor(kBlack);
        graphics.FillCircle(1.2f, 6, 4.5f);
        graphics.EndDraw();
        written = Write(image, folder, "visible_icon") && written;
    }
    // The second triangle is the first with x and y exchanged, so both have the same size and the
    // same place in the square, and the mark seems to turn when a group is opened.
    const struct {
        const char* name;
        Polygon triangle;
    } triangles[] = {
        { "expanded", { { { 0.5f, 2 }, { 8.5f, 2 }, { 4.5f, 7.5f } } } },
        { "unexpanded", { { { 2, 0.5f }, { 7.5f, 4.5f }, { 2, 8.5f } } } },
    };
    for (const auto& triangle : triangles) {
        QV_BaseImage image;
        QV_Graphics graphics;
        if (!Prepare(image, graphics, 9, 9))
            return false;
        graphics.SetAntialiasedShapes(true);
        graphics.SetColor(rgb_color{ 50, 50, 60, 255 });
        FillPolygon(graphics, triangle.triangle, 0, 0);
        graphics.EndDraw();
        written = Write(image, folder, triangle.name) && written;
    }
    QV_BaseImage image;
    QV_Graphics graphics;
    if (!Prepare(image, graphics, 16, 16))
        return false;
    graphics.SetAntialiasedShapes(true);
    graphics.SetColor(rgb_color{ 30, 60, 110, 255 });
    // The dark tile lies three pixels right of and below the front one, both 13 pixels square.
    // Painted first, it shows only along the right and bottom sides.
    graphics.FillRoundRect(3.0f, 3, 3, 15, 15);
    graphics.SetColor(rgb_color{ 60, 120, 200, 255 });
    graphics.FillRoundRect(3.0f, 0, 0, 12, 12);
    graphics.fFont = FontSlot(1);
    graphics.SetColor(kWhite);
    // The label is centred on the front tile, 0 to 12, and not on the whole picture; centred on
    // all 16 pixels it would slide towards the dark side.
    graphics.DrawTextInRect("V", QV_Rect(0, 0, 12, 12), QV_Graphics::TEXT_CENTERED, QV_Graphics::TEXT_CENTERED);
    graphics.EndDraw();
    return Write(image, folder, "mesh_type_converted3d") && written;
}

// The layers panel's four buttons, 20 pixels square: a new page, two pages, a cross, an "i".
bool WriteLayerButtonPictures(const std::string& folder)
{
    const rgb_color page = { 250, 250, 245, 255 };
    const rgb_color rim = { 60, 60, 70, 255 };
    // Draws a page of 11 by 14 pixels with a rim one pixel wide by painting a smaller box over a
    // larger one. It leaves the page colour set, so whatever is drawn after it has to choose its
    // own colour.
    const auto drawPage = [&](QV_Graphics& graphics, float left, float top) {
        graphics.SetColor(rim);
        FillPolygon(graphics, Box(left, top, left + 11, top + 14), 0, 0);
        graphics.SetColor(page);
        FillPolygon(graphics, Box(left + 1, top + 1, left + 10, top + 13), 0, 0);
    };
    bool written = true;
    // The position in this list is the kind tested in the loop, so the names and the branches must
    // keep the same order, or a figure is saved under another button's name.
    const char* names[] = { "layer_new", "layer_dup", "layer_del", "layer_info" };
    for (int kind = 0; kind < 4; ++kind) {
        QV_BaseImage image;
        QV_Graphics graphics;
        if (!Prepare(image, graphics, 20, 20))
            return false;
        graphics.SetAntialiasedShapes(true);
        if (kind == 0) {
            drawPage(graphics, 3, 3);
            graphics.SetColor(rgb_color{ 40, 140, 60, 255 });
            // The two bars of the plus share the centre (15, 14), which puts the sign over the
            // lower right corner of the page, so it must be drawn after the page.
            FillPolygon(graphics, Box(11, 13, 19, 15), 0, 0);
            FillPolygon(graphics, Box(14, 10, 16, 18), 0, 0);
        } else if (kind == 1) {
            drawPage(graphics, 2, 2);
            // The second page is opaque and covers the lower right part of the first, which makes
            // the two look stacked. The first page has to be drawn before it.
            drawPage(graphics, 7, 5);
        } else if (kind == 2) {
            graphics.SetColor(rgb_color{ 190, 40, 40, 255 });
            FillPolygon(graphics, { { { 3, 5 }, { 5, 3 }, { 17, 15 }, { 15, 17 } } }, 0, 0);
            FillPolygon(graphics, { { { 15, 3 }, { 17, 5 }, { 5, 17 }, { 3, 15 } } }, 0, 0);
        } else {
            graphics.SetColor(rgb_color{ 50, 100, 180, 255 });
            graphics.FillCircle(8.5f, 10, 10);
            graphics.fFont = FontSlot(1);
            graphics.SetColor(kWhite);
            graphics.DrawTextInRect("i", QV_Rect(0, 0, 19, 19), QV_Graphics::TEXT_CENTERED,
                                    QV_Graphics::TEXT_CENTERED);
        }
        graphics.EndDraw();
        written = Write(image, folder, names[kind]) && written;
    }
    return written;
}

// A key of the timeline: a figure by interpolation mode, dark when plain, red when selected.
bool WriteKeyPicture(const std::string& folder, const std::string& name, const std::vector<Polygon>& figure,
                     bool selected)
{
    QV_BaseImage image;
    QV_Graphics graphics;
    if (!Prepare(image, graphics, 9, 13))
        return false;
    graphics.SetAntialiasedShapes(true);
    graphics.SetColor(selected ? rgb_color{ 220, 40, 40, 255 } : rgb_color{ 40, 40, 50, 255 });
    for (const Polygon& polygon : figure)
        FillPolygon(graphics, polygon, 0, 0);
    graphics.EndDraw();
    // Both branches yield a temporary string that lasts until the end of the statement, so the
    // pointer holds while Write uses it.
    return Write(image, folder, (selected ? name + "_sel" : name).c_str());
}

bool WriteKeyPictures(const std::string& folder)
{
    const Polygon diamond = { { { 4.5f, 1.5f }, { 8.5f, 6.5f }, { 4.5f, 11.5f }, { 0.5f, 6.5f } } };
    // The easing shapes are related. "keyframe_easein" has the notch on the left at (3, 6.5),
    // "keyframe_easeout" the one on the right at (6, 6.5), and "keyframe_ease" both. Moving a
    // notch in one calls for the same move in the others.
    const struct {
        const char* name;
        std::vector<Polygon> figure;
    } pictures[] = {
        { "keyframe", { { { { 4.5f, 2 }, { 8, 4 }, { 8.5f, 6.5f }, { 8, 9 }, { 4.5f, 11 }, { 1, 9 }, { 0.5f, 6.5f }, { 1, 4 } } } } },
        { "keyframe_linear", { diamond } },
        { "keyframe_ease", { { { { 1, 2 }, { 8, 2 }, { 6, 6.5f }, { 8, 11 }, { 1, 11 }, { 3, 6.5f } } } } },
        { "keyframe_step", { Box(1, 2, 8, 11) } },
        { "keyframe_noisy", { { { { 4.5f, 1 }, { 6, 4 }, { 8.5f, 4 }, { 7, 7 }, { 8.5f, 11 }, { 4.5f, 9 }, { 0.5f, 11 }, { 2, 7 }, { 0.5f, 4 }, { 3, 4 } } } } },
        { "keyframe_cycle", { { { { 1, 2 }, { 8, 6.5f }, { 1, 11 } } } } },
        { "keyframe_ref", { Box(1, 2, 8, 4), Box(1, 9, 8, 11), Box(3.5f, 4, 5.5f, 9) } },
        { "keyframe_easein", { { { { 1, 2 }, { 8, 2 }, { 8, 11 }, { 1, 11 }, { 3, 6.5f } } } } },
        { "keyframe_easeout", { { { { 1, 2 }, { 8, 2 }, { 6, 6.5f }, { 8, 11 }, { 1, 11 } } } } },
    };
    bool written = true;
    for (const auto& picture : pictures) {
        // Each figure is written twice, plain and selected, so one row added to the table produces
        // two files.
        written = WriteKeyPicture(folder, picture.name, picture.figure, false) && written;
        written = WriteKeyPicture(folder, picture.name, picture.figure, true) && written;
    }
    return written;
}

// The zoom buttons (a lens with a plus or a minus) and the grip that moves a sequencer lane.
bool WriteTimelineButtonPictures(const std::string& folder)
{
    bool written = true;
    for (bool in : { false, true }) {
        QV_BaseImage image;
        QV_Graphics graphics;
        if (!Prepare(image, graphics, 16, 16))
            return false;
        graphics.SetAntialiasedShapes(true);
        graphics.SetColor(rgb_color{ 50, 50, 60, 255 });
        // The lens is a dark disc of radius 6 with a white one of radius 4.5 over it, which leaves
        // a ring of 1.5 pixels. The handle is drawn between the two, so the white disc keeps the
        // glass clear if the handle is made longer.
        graphics.FillCircle(6.0f, 6.5f, 6.5f);
        FillPolygon(graphics, { { { 10, 11.5f }, { 11.5f, 10 }, { 15.5f, 14 }, { 14, 15.5f } } }, 0, 0);
        graphics.SetColor(kWhite);
        graphics.FillCircle(4.5f, 6.5f, 6.5f);
        // Dark has to be set again, because the sign would otherwise be white on the white glass.
        // The minus is drawn for both pictures, and zooming in adds the upright bar that makes it
        // a plus, centred like the first on (6.5, 6.5).
        graphics.SetColor(rgb_color{ 50, 50, 60, 255 });
        FillPolygon(graphics, Box(3.5f, 6, 9.5f, 7), 0, 0);
        if (in)
            FillPolygon(graphics, Box(6, 3.5f, 7, 9.5f), 0, 0);
        graphics.EndDraw();
        written = Write(image, folder, in ? "zoom_in" : "zoom_out") && written;
    }
    QV_BaseImage image;
    QV_Graphics graphics;
    if (!Prepare(image, graphics, 8, 16))
        return false;
    graphics.SetColor(rgb_color{ 90, 90, 100, 255 });
    // The bars start at 2, 5, 8 and 11; the next value, 14, ends the loop. That gives four bars,
    // each one unit high with gaps of two.
    for (int32_t y = 2; y < 14; y += 3)
        FillPolygon(graphics, Box(1, float(y), 7, float(y + 1)), 0, 0);
    graphics.EndDraw();
    return Write(image, folder, "sequence_mover") && written;
}

// The actions window's buttons (a new action, a reference to it, a copy of it, its removal) and
// the mark of the active action: a film strip with a sign, 16 pixels square.
bool WriteActionPictures(const std::string& folder)
{
    const rgb_color strip = { 70, 90, 130, 255 };
    // Draws a strip 8 pixels wide from the given left edge, with a column of white holes along
    // each side. It leaves white as the current colour, so the sign drawn next must set its own.
    const auto drawStrip = [&](QV_Graphics& graphics, float left) {
        graphics.SetColor(strip);
        FillPolygon(graphics, Box(left, 2, left + 8, 14), 0, 0);
        graphics.SetColor(kWhite);
        // The holes start at 3, 6, 9 and 12. These values are exact as floats, so the comparison
        // with 13 cannot gain or lose a hole through rounding.
        for (float y = 3; y < 13; y += 3) {
            FillPolygon(graphics, Box(left + 1, y, left + 2, y + 1), 0, 0);
            FillPolygon(graphics, Box(left + 6, y, left + 7, y + 1), 0, 0);
        }
    };
    // Here too the index is the kind that picks the branch below, so a name and its figure have to
    // be moved together.
    const char* names[] = { "action_new", "action_insert_ref", "action_insert_copy", "action_del" };
    bool written = true;
    for (int kind = 0; kind < 4; ++kind) {
        QV_BaseImage image;
        QV_Graphics graphics;
        if (!Prepare(image, graphics, 16, 16))
            return false;
        graphics.SetAntialiasedShapes(true);
        drawStrip(graphics, 1);
        if (kind == 0) {
            graphics.SetColor(rgb_color{ 40, 140, 60, 255 });
            FillPolygon(graphics, Box(9, 9, 16, 11), 0, 0);
            FillPolygon(graphics, Box(11.5f, 6.5f, 13.5f, 13.5f), 0, 0);
        } else if (kind == 1) {
            graphics.SetColor(rgb_color{ 50, 100, 180, 255 });
            FillPolygon(graphics, { { { 10, 5 }, { 15.5f, 8 }, { 10, 11 } } }, 0, 0);
        } else if (kind == 2) {
            // The second strip spans 7 to 15 and covers the right edge of the first, which spans 1
            // to 9, so the pair reads as a copy lying on top.
            drawStrip(graphics, 7);
        } else {
            graphics.SetColor(rgb_color{ 190, 40, 40, 255 });
            FillPolygon(graphics, { { { 8, 6 }, { 9.5f, 4.5f }, { 15.5f, 10.5f }, { 14, 12 } } }, 0, 0);
            FillPolygon(graphics, { { { 14, 4.5f }, { 15.5f, 6 }, { 9.5f, 12 }, { 8, 10.5f } } }, 0, 0);
        }
        graphics.EndDraw();
        written = Write(image, folder, names[kind]) && written;
    }
    QV_BaseImage image;
    QV_Graphics graphics;
    // The mark of the active action is smaller than the buttons, 12 pixels square, and its
    // triangle is symmetrical about y = 6.
    if (!Prepare(image, graphics, 12, 12))
        return false;
    graphics.SetAntialiasedShapes(true);
    graphics.SetColor(rgb_color{ 40, 150, 60, 255 });
    FillPolygon(graphics, { { { 2, 1 }, { 11, 6 }, { 2, 11 } } }, 0, 0);
    graphics.EndDraw();
    return Write(image, folder, "active_action") && written;
}

// The video service's badge on the preferences' Web Uploads tab: an upload arrow on a tile.
bool WriteVideoServiceBadge(const std::string& folder)
{
    QV_BaseImage image;
    QV_Graphics graphics;
    if (!Prepare(image, graphics, 96, 40))
        return false;
    graphics.SetAntialiasedShapes(true);
    graphics.SetColor(rgb_color{ 50, 90, 140, 255 });
    // The tile takes the middle 64 of the 96 pixels and leaves 16 clear on each side; its corners
    // are cut by 4 pixels. The arrow is symmetrical about x = 48, the middle of both tile and
    // picture.
    FillPolygon(graphics, { { { 20, 4 }, { 76, 4 }, { 80, 8 }, { 80, 32 }, { 76, 36 }, { 20, 36 }, { 16, 32 }, { 16, 8 } } },
                0, 0);
    graphics.SetColor(rgb_color{ 255, 255, 255, 255 });
    FillPolygon(graphics, { { { 48, 8 }, { 60, 20 }, { 52, 20 }, { 52, 32 }, { 44, 32 }, { 44, 20 }, { 36, 20 } } }, 0, 0);
    graphics.EndDraw();
    return Write(image, folder, "YouTubeBadge");
}

// The swatches picture the style palette offers after installation ("Swatches.png", copied into
// the folder "swatches" beside the program): 16 columns of 12-pixel cells, seven rows of hues from
// light to dark and a row of greys from white to black.
bool WriteSwatches(const std::string& folder)
{
    // The picture is 192 by 96 pixels: 16 columns, and eight rows counting the greys. The row
    // formula divides by kHueRows - 1, so at least two hue rows are needed.
    constexpr int32_t kCell = 12;
    constexpr int32_t kColumns = 16;
    constexpr int32_t kHueRows = 7;
    QV_BaseImage image;
    QV_Graphics graphics;
    if (!Prepare(image, graphics, kColumns * kCell, (kHueRows + 1) * kCell))
        return false;
    // The last pass, where row equals kHueRows, is the grey row, which is why the test includes
    // the limit.
    for (int32_t row = 0; row <= kHueRows; ++row) {
        for (int32_t column = 0; column < kColumns; ++column) {
            rgb_color color = kBlack;
            if (row < kHueRows) {
                // The hue moves by 16 for each column, from 0 to 240. It stops one step short of
                // 256, which would not fit the byte and would come round to the first hue again.
                const uint8_t hue = static_cast<uint8_t>(column * 256 / kColumns);
                // Whole-number division gives 210, 184, 157, 130, 104, 77 and 50 from top to
                // bottom. Multiplying before dividing lets the last row land exactly on 50.
                const uint8_t lightness = static_cast<uint8_t>(210 - row * 160 / (kHueRows - 1));
                // Only red, green and blue are filled in here; the alpha of 255 comes from kBlack,
                // with which the colour starts, and keeps the cell opaque.
                HslToRgb(hue, 255, lightness, color.r, color.g, color.b);
            } else {
                // Steps of 17 lead from 255 in the first column to exactly 0 in the sixteenth, as
                // 15 times 17 is 255. With more columns the value would fall below zero and wrap
                // to a light grey.
                color.r = color.g = color.b = static_cast<uint8_t>(255 - column * 17);
            }
            graphics.SetColor(color);
            // The next cell's start minus one is this cell's last pixel: column 0 covers 0 to 11
            // and column 1 starts at 12. Cells therefore meet with neither gap nor overlap, and
            // without antialiasing each keeps one flat colour.
            graphics.FillRect(column * kCell, row * kCell, (column + 1) * kCell - 1, (row + 1) * kCell - 1);
        }
    }
    graphics.EndDraw();
    return Write(image, folder, "Swatches");
}

} // namespace

// Draws all the pictures in turn into the folder named by the single argument. Each Write function
// prepares an image, draws and saves it, and answers whether that worked; the answers are gathered
// so that one failure does not stop the others. The exit code is 0 when every picture was written,
// 1 when one failed or the fonts could not be made, and 2 for a wrong number of arguments.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    bool written = WriteCursor(folder, "curs_crosshair", Crosshair());
    // The call comes before the && in each of these lines, so it runs whatever happened earlier,
    // while a false result, once stored, stays false to the end.
    written = WriteCursor(folder, "curs_resize", FourArrows()) && written;
    written = WriteCursor(folder, "curs_hresize", HorizontalArrows()) && written;
    written = WriteCursor(folder, "curs_vresize", VerticalArrows()) && written;
    written = WriteDocumentIcon(folder) && written;
    // The pictures up to this one do without the shared fonts. Those that take a face from
    // FontSlot have to be added below the call to CreateBuiltinFonts, whose failure ends the run
    // with only the pictures above attempted.
    written = WriteWelcomePicture(folder) && written;
    // One splash picture for each language of the string tables.
    if (!CreateBuiltinFonts())
        return 1;
    written = WriteSplash(folder, "EN") && written;
    written = WriteAlertIcon(folder, "information", "i", false) && written;
    written = WriteAlertIcon(folder, "exclamation", "!", true) && written;
    written = WriteAlertIcon(folder, "question", "?", false) && written;
    written = WriteMissingPicture(folder) && written;
    written = WriteAudioLayerPicture(folder) && written;
    written = WritePlaybackPictures(folder) && written;
    written = WriteRecordPicture(folder) && written;
    written = WriteLibraryPictures(folder) && written;
    written = WriteChannelPictures(folder) && written;
    written = WriteLayerTypePictures(folder) && written;
    written = WriteLayerTreePictures(folder) && written;
    written = WriteLayerButtonPictures(folder) && written;
    written = WriteKeyPictures(folder) && written;
    written = WriteTimelineButtonPictures(folder) && written;
    written = WriteActionPictures(folder) && written;
    written = WriteVideoServiceBadge(folder) && written;
    written = WriteSwatches(folder) && written;
    written = WriteLibraryPagePictures(folder) && written;
    // The shared faces are released only after the last picture. A picture added later that writes
    // text through FontSlot belongs above this line.
    DeleteFonts();
    return written ? 0 : 1;
}
