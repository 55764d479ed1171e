// Draws the library page's pictures: its buttons, tabs, cursors, folder and category icons, and
// the default thumbnails of documents and sounds.
//
// Every figure is given on a grid of 24 units and scaled to its picture, so one figure serves a
// small button and a large icon alike.
#include "tools/librarypictures.h"

#include "framework/core/streams/qv_path.h"
#include "framework/graphics/context/qv_graphics.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "framework/graphics/imagefiles/pngwriter.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using Points = std::vector<QV_Vector2>;

// Colours are red, green, blue and alpha. These are fully opaque, so a figure hides what was drawn
// beneath it, and the order of the calls decides what is seen.
const rgb_color kInk = { 52, 60, 74, 255 };
const rgb_color kPaper = { 250, 250, 246, 255 };
const rgb_color kBlue = { 48, 112, 196, 255 };
const rgb_color kGreen = { 46, 150, 70, 255 };
const rgb_color kRed = { 200, 50, 50, 255 };
const rgb_color kGold = { 232, 176, 40, 255 };
const rgb_color kFolderFront = { 228, 180, 72, 255 };
const rgb_color kFolderBack = { 184, 136, 44, 255 };
const rgb_color kRim = { 255, 255, 255, 255 };

// Units along the shorter side of a picture. A 64 by 64 icon gets 64 / 24 = 2.67 pixels to the
// unit and a 16 by 16 one 0.67. A 96 by 24 tab gets exactly 1 and is therefore 96 units wide.
constexpr float kGrid = 24.0f;
constexpr float kPi = 3.14159265f;

// One picture being drawn: a clear 32-bit image whose figures are filled antialiased.
class Picture {
public:
    // Makes the image ready to draw on. If the allocation or the target fails, fReady stays false
    // and BeginDraw is not called; Save then returns false without ending a drawing that never
    // began.
    Picture(int32_t width, int32_t height)
        : fUnit(static_cast<float>(width < height ? width : height) / kGrid)
    {
        fReady = fImage.Allocate(width, height, 32) == 0;
        if (!fReady)
            return;
        QV_PixelBuffer buffer;
        fImage.GetPixelBuffer(buffer);
        // The ground is fully transparent, so whatever no figure covers stays clear in the written
        // file.
        FillImage(buffer, rgb_color{ 0, 0, 0, 0 });
        fReady = fGraphics.SetTarget(&buffer) == 0;
        if (!fReady)
            return;
        fGraphics.BeginDraw();
        fGraphics.SetAntialiasedShapes(true);
    }

    // For drawing that goes round the grid: coordinates passed here are pixels, not units. The tab
    // backgrounds use it with a bottom of 30 in a picture 24 pixels high, so the lower edge of
    // their box falls outside the picture.
    QV_Graphics& Graphics() { return fGraphics; }

    // A polygon of grid points.
    void Fill(const rgb_color& color, const Points& points)
    {
        fGraphics.SetColor(color);
        fGraphics.BeginShape();
        for (size_t i = 0; i < points.size(); ++i) {
            const QV_Vector2& a = points[i];
            // The index wraps to join the last point to the first: with four points, i = 3 gives
            // (3 + 1) % 4 = 0. Callers list each corner once and do not repeat the first.
            const QV_Vector2& b = points[(i + 1) % points.size()];
            fGraphics.AddLine(a.x * fUnit, a.y * fUnit, b.x * fUnit, b.y * fUnit);
        }
        fGraphics.EndShape();
    }

    // The radius comes before the centre, and all three are in grid units. A radius of 6 in a 64
    // pixel icon is 16 pixels.
    void Circle(const rgb_color& color, float radius, float x, float y)
    {
        fGraphics.SetColor(color);
        fGraphics.FillCircle(radius * fUnit, x * fUnit, y * fUnit);
    }

    // Must be the last call on a picture, since it ends the drawing before the pixels are read.
    // The folder has to exist already. A failed write is reported with its path, while a picture
    // that never became ready only returns false.
    bool Save(const std::string& folder, const char* name)
    {
        if (!fReady)
            return false;
        fGraphics.EndDraw();
        QV_PixelBuffer buffer;
        fImage.GetPixelBuffer(buffer);
        const std::string path = folder + "/" + name + ".png";
        if (!WritePngImage(path.c_str(), buffer)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return false;
        }
        return true;
    }

private:
    float fUnit;
    bool fReady = false;
    QV_BaseImage fImage;
    // Declared after the image it draws into, so it is destroyed before it.
    QV_Graphics fGraphics;
};

// Takes the four edges, not a size: Rect(3, 4, 7, 20) is 4 units wide and 16 high.
Points Rect(float left, float top, float right, float bottom)
{
    return { { left, top }, { right, top }, { right, bottom }, { left, bottom } };
}

// A bar from a to b, width thick.
Points Bar(float ax, float ay, float bx, float by, float thick)
{
    // The pair (nx, ny) stands at a right angle to the bar and is half its thickness long. Bar(5,
    // 5, 19, 19, 4) has a length of 19.8 and the offset (-1.41, 1.41), which is added on one side
    // and subtracted on the other. The two ends must differ, because the length is a divisor.
    const float length = std::sqrt((bx - ax) * (bx - ax) + (by - ay) * (by - ay));
    const float nx = -(by - ay) / length * thick / 2;
    const float ny = (bx - ax) / length * thick / 2;
    return { { ax + nx, ay + ny }, { bx + nx, by + ny }, { bx - nx, by - ny }, { ax - nx, ay - ny } };
}

// Five tips and five notches alternate, 36 degrees apart, with the tips at even i. Since y grows
// downwards, starting at -90 degrees puts the first tip straight up: Star(12, 12.5, 10.5, 4.5)
// begins at (12, 2).
Points Star(float x, float y, float outer, float inner)
{
    Points points;
    for (int i = 0; i < 10; ++i) {
        const float angle = -kPi / 2 + static_cast<float>(i) * kPi / 5;
        const float radius = i % 2 == 0 ? outer : inner;
        points.push_back({ x + radius * std::cos(angle), y + radius * std::sin(angle) });
    }
    return points;
}

// A ring piece around (x, y) from angle first to last (radians, clockwise on screen).
Points Arc(float x, float y, float inner, float outer, float first, float last)
{
    // Each edge of the ring is made of 24 straight pieces, or 25 points. A quarter circle turns
    // 3.75 degrees a piece; longer arcs get coarser.
    const int steps = 24;
    Points points;
    for (int i = 0; i <= steps; ++i) {
        const float angle = first + (last - first) * static_cast<float>(i) / steps;
        points.push_back({ x + outer * std::cos(angle), y + outer * std::sin(angle) });
    }
    // The inner edge runs backwards, from last to first, so that the outline goes round the piece.
    // Running it forwards would make the closing lines cross.
    for (int i = steps; i >= 0; --i) {
        const float angle = first + (last - first) * static_cast<float>(i) / steps;
        points.push_back({ x + inner * std::cos(angle), y + inner * std::sin(angle) });
    }
    return points;
}

// The front covers the back from y = 10 down, leaving the tab and a strip 3 units high in view.
void Folder(Picture& picture)
{
    picture.Fill(kFolderBack, { { 2, 5 }, { 9, 5 }, { 11, 7 }, { 22, 7 }, { 22, 20 }, { 2, 20 } });
    picture.Fill(kFolderFront, { { 2, 10 }, { 22, 10 }, { 22, 20 }, { 2, 20 } });
}

// The half is the reach of each arm from the centre, and the thickness follows from it: with 9,
// the bars are 18 units long and 7.2 thick. They overlap in the middle, which does not show in an
// opaque colour.
void Plus(Picture& picture, const rgb_color& color, float x, float y, float half)
{
    const float thick = half / 2.5f;
    picture.Fill(color, Rect(x - half, y - thick, x + half, y + thick));
    picture.Fill(color, Rect(x - thick, y - half, x + thick, y + half));
}

// Keep the divisor equal to the one in Plus, or the badges of the add and remove library buttons
// will no longer match.
void Minus(Picture& picture, const rgb_color& color, float x, float y, float half)
{
    const float thick = half / 2.5f;
    picture.Fill(color, Rect(x - half, y - thick, x + half, y + thick));
}

// The third book leans, so it is given by its corners. The library buttons later lay a badge over
// its foot.
void Books(Picture& picture)
{
    picture.Fill(kBlue, Rect(3, 4, 7, 20));
    picture.Fill(kGreen, Rect(8, 6, 12, 20));
    picture.Fill(kRed, { { 13, 5 }, { 16, 4 }, { 19, 19 }, { 16, 20 } });
}

// A pointer with a white rim, its tip at the top left.
void Pointer(Picture& picture)
{
    // The rim is a larger outline of its own, not a stroke around the arrow, so a change to one
    // shape needs the matching change in the other. It must be filled first, or it would hide the
    // arrow.
    const Points rim = { { 1, 0 }, { 13, 12 }, { 8, 12.5f }, { 11, 19 }, { 8, 20.5f }, { 5, 14 }, { 1, 18 } };
    const Points arrow = { { 2, 2.5f }, { 11, 11.5f }, { 6.8f, 11.8f }, { 9.8f, 18.3f }, { 8.4f, 19 },
                           { 5.4f, 12.5f }, { 2, 15.6f } };
    picture.Fill(kRim, rim);
    picture.Fill(kInk, arrow);
}

void Document(Picture& picture)
{
    // The paper lies one unit inside the ink sheet, which leaves an outline of that width. The
    // grey flap comes after both because it covers part of their cut corner.
    picture.Fill(kInk, { { 5, 1 }, { 15, 1 }, { 20, 6 }, { 20, 23 }, { 5, 23 } });
    picture.Fill(kPaper, { { 6, 2 }, { 14.5f, 2 }, { 19, 6.5f }, { 19, 22 }, { 6, 22 } });
    picture.Fill({ 200, 200, 210, 255 }, { { 15, 1 }, { 15, 6 }, { 20, 6 } });
    picture.Fill(kBlue, { { 8, 18 }, { 9, 12 }, { 13, 9.5f }, { 17, 11 }, { 13, 13 }, { 12, 18.5f } });
    picture.Circle({ 230, 120, 40, 255 }, 2, 15.5f, 17);
}

void Speaker(Picture& picture)
{
    picture.Fill(kInk, { { 3, 9 }, { 7.5f, 9 }, { 12.5f, 4 }, { 12.5f, 20 }, { 7.5f, 15 }, { 3, 15 } });
    // Both waves share the centre (12, 12), close to the mouth of the horn. Their angles lie
    // evenly around 0, which points right, and reach 45 degrees to each side for the near wave and
    // 60 for the far one.
    picture.Fill(kBlue, Arc(12, 12, 3.5f, 5, -kPi / 4, kPi / 4));
    picture.Fill(kBlue, Arc(12, 12, 7, 8.5f, -kPi / 3, kPi / 3));
}

// A picture of a hill under a sun in a frame.
void Landscape(Picture& picture, const rgb_color& frame, const rgb_color& ground, const rgb_color& sun)
{
    // The paper is inset by 1.5 units on each side, so that much of the frame stays visible. The
    // ground and the sun are laid over the paper.
    picture.Fill(frame, Rect(3, 5, 21, 19));
    picture.Fill(kPaper, Rect(4.5f, 6.5f, 19.5f, 17.5f));
    picture.Fill(ground, { { 4.5f, 17.5f }, { 10, 10 }, { 13.5f, 14.5f }, { 15.5f, 12.5f }, { 19.5f, 17.5f } });
    picture.Circle(sun, 1.8f, 16, 9.5f);
}

// One picture to write. The name becomes the file name without its extension, and the size is in
// pixels although draw works in grid units.
struct Drawing {
    const char* name;
    int32_t width;
    int32_t height;
    std::function<void(Picture&)> draw;
};

// The 22 pictures the page's configuration names.
std::vector<Drawing> NamedPictures()
{
    return {
        { "applyButtonImage", 24, 24,
          [](Picture& p) { p.Fill(kGreen, { { 3, 13 }, { 6, 10 }, { 10, 14 }, { 19, 5 }, { 22, 8 }, { 10, 20 } }); } },
        { "addButtonImage", 24, 24, [](Picture& p) { Plus(p, kGreen, 12, 12, 9); } },
        { "saveButtonImage", 24, 24,
          [](Picture& p) {
              // The arrow's tip at y = 16 stops 2 units above the floor of the tray at 18.
              p.Fill(kInk, { { 3, 15 }, { 6, 15 }, { 6, 18 }, { 18, 18 }, { 18, 15 }, { 21, 15 }, { 21, 21 }, { 3, 21 } });
              p.Fill(kBlue, { { 10, 3 }, { 14, 3 }, { 14, 10 }, { 18, 10 }, { 12, 16 }, { 6, 10 }, { 10, 10 } });
          } },
        { "deleteButtonImage", 24, 24,
          [](Picture& p) {
              p.Fill(kRed, Bar(5, 5, 19, 19, 4));
              p.Fill(kRed, Bar(19, 5, 5, 19, 4));
          } },
        { "favoriteButtonImage", 24, 24, [](Picture& p) { p.Fill(kGold, Star(12, 12.5f, 10.5f, 4.5f)); } },
        { "addFolderButtonImage", 24, 24,
          [](Picture& p) {
              Folder(p);
              // The disc clears room for the badge. It reaches 1.5 units beyond the ends of the
              // plus, and 17 + 6 = 23 keeps it inside the grid.
              p.Circle(kRim, 6, 17, 17);
              Plus(p, kGreen, 17, 17, 4.5f);
          } },
        { "defaultFolderImage", 16, 16, Folder },
        { "folderIconLarge", 64, 64, Folder },
        { "upButtonImage", 24, 24,
          [](Picture& p) {
              p.Fill(kInk, { { 12, 3 }, { 20, 12 }, { 15, 12 }, { 15, 21 }, { 9, 21 }, { 9, 12 }, { 4, 12 } });
          } },
        { "refreshButtonImage", 24, 24,
          [](Picture& p) {
              // The ring runs clockwise from -45 to 252 degrees, which leaves a gap of 63 degrees
              // at the upper right. The triangle sits over the end at -45 degrees and makes it an
              // arrow head.
              p.Fill(kBlue, Arc(12, 12, 5.5f, 8.5f, -kPi / 4, 1.4f * kPi));
              p.Fill(kBlue, { { 13, 2 }, { 21, 4 }, { 17, 11 } });
          } },
        { "addLibraryButtonImage", 24, 24,
          [](Picture& p) {
              Books(p);
              p.Circle(kRim, 5.5f, 18, 18);
              Plus(p, kGreen, 18, 18, 4);
          } },
        { "removeLibraryButtonImage", 24, 24,
          [](Picture& p) {
              Books(p);
              p.Circle(kRim, 5.5f, 18, 18);
              // The disc and the size of the sign are the same as in the add button, so the two
              // buttons differ only in their sign.
              Minus(p, kRed, 18, 18, 4);
          } },
        { "showInFinderButtonImage", 24, 24,
          [](Picture& p) {
              p.Circle(kInk, 7.5f, 10, 10);
              p.Circle({ 214, 232, 250, 255 }, 5.5f, 10, 10);
              // The handle starts about 6.4 units from the centre of the lens, between the radii
              // 5.5 and 7.5 of the ring, so no gap shows where they meet.
              p.Fill(kInk, Bar(14.5f, 14.5f, 21, 21, 3.5f));
          } },
        { "missingPreviewImage", 64, 64,
          [](Picture& p) {
              p.Fill({ 150, 154, 162, 255 }, Rect(1, 1, 23, 23));
              p.Fill({ 232, 234, 238, 255 }, Rect(2, 2, 22, 22));
              Landscape(p, { 170, 174, 182, 255 }, { 190, 194, 200, 255 }, { 200, 204, 210, 255 });
          } },
        { "topTabLibraryBG", 96, 24, [](Picture& p) { p.Graphics().DrawBevelBox(5, true, kPaper, { 214, 222, 236, 255 }, 0, 0, 95, 30); } },
        { "topTabSearchBG", 96, 24, [](Picture& p) { p.Graphics().DrawBevelBox(5, true, kPaper, { 214, 232, 218, 255 }, 0, 0, 95, 30); } },
        { "topTabFavoritesBG", 96, 24, [](Picture& p) { p.Graphics().DrawBevelBox(5, true, kPaper, { 240, 228, 200, 255 }, 0, 0, 95, 30); } },
        { "itemMenuPopImage", 16, 16,
          [](Picture& p) {
              p.Circle(kInk, 11, 12, 12);
              p.Fill(kRim, { { 6.5f, 9 }, { 17.5f, 9 }, { 12, 16.5f } });
          } },
        { "optionsDrawerImage", 16, 16,
          [](Picture& p) {
              // The bars are 3 units thick with 3.5 between them. At 16 pixels a unit is two
              // thirds of a pixel, so each bar is 2 pixels thick.
              for (float y : { 4.0f, 10.5f, 17.0f })
                  p.Fill(kInk, Rect(2, y, 22, y + 3));
          } },
        { "dragCursor", 24, 24,
          [](Picture& p) {
              Pointer(p);
              p.Fill(kInk, Rect(13, 13, 23, 23));
              p.Fill(kPaper, Rect(14, 14, 22, 22));
          } },
        { "dropCursor", 24, 24,
          [](Picture& p) {
              Pointer(p);
              // One unit larger on each side than the green square, which gives the badge a white
              // rim.
              p.Fill(kRim, Rect(12, 12, 24, 24));
              p.Fill(kGreen, Rect(13, 13, 23, 23));
              Plus(p, kRim, 18, 18, 3.5f);
          } },
        { "topTabTailBG", 16, 24,
          [](Picture& p) {
              // These are pixels. The box ends at row 22 and leaves row 23, the last of the
              // picture, to the darker line drawn below.
              p.Graphics().DrawBevelBox(0, true, { 232, 235, 240, 255 }, { 214, 218, 226, 255 }, 0, 0, 15, 22);
              p.Graphics().SetColor(rgb_color{ 160, 166, 178, 255 });
              p.Graphics().FillRect(0, 23, 15, 23);
          } },
    };
}

// The figure of each category, by its id.
std::vector<std::pair<const char*, std::function<void(Picture&)>>> CategoryFigures()
{
    // The id goes into the file name as it stands: audio gives catIconaudio.png and
    // catIconaudioSelected.png.
    return {
        { "characters",
          [](Picture& p) {
              p.Circle(kBlue, 4.5f, 12, 7);
              p.Fill(kBlue, { { 4, 22 }, { 5, 15 }, { 8.5f, 12.5f }, { 15.5f, 12.5f }, { 19, 15 }, { 20, 22 } });
          } },
        { "props",
          [](Picture& p) {
              // The front, the lighter top and the darker side share their corners, and (16, 9)
              // belongs to all three. Moving a corner means changing it in each face that uses it,
              // or a gap opens.
              p.Fill({ 196, 140, 70, 255 }, Rect(3, 9, 16, 21));
              p.Fill({ 226, 178, 108, 255 }, { { 3, 9 }, { 8, 4 }, { 21, 4 }, { 16, 9 } });
              p.Fill({ 160, 108, 48, 255 }, { { 16, 9 }, { 21, 4 }, { 21, 16 }, { 16, 21 } });
          } },
        { "images", [](Picture& p) { Landscape(p, kInk, kGreen, kGold); } },
        { "audio",
          [](Picture& p) {
              p.Circle(kInk, 3.8f, 8, 18);
              p.Fill(kInk, Rect(10, 4, 12.5f, 18));
              p.Fill(kInk, { { 12.5f, 4 }, { 19.5f, 7.5f }, { 19.5f, 11 }, { 12.5f, 8.5f } });
          } },
        { "video",
          [](Picture& p) {
              p.Fill(kInk, Rect(2, 5, 22, 19));
              // The x values are 3.5, 7.5, 11.5, 15.5 and 19.5, so each edge of the film gets five
              // holes. The last one ends at 21.5, just inside the film's right side at 22.
              for (float x = 3.5f; x < 21; x += 4) {
                  p.Fill(kRim, Rect(x, 6, x + 2, 7.5f));
                  p.Fill(kRim, Rect(x, 16.5f, x + 2, 18));
              }
              p.Fill(kRim, { { 9.5f, 9 }, { 15.5f, 12 }, { 9.5f, 15 } });
          } },
        { "effects",
          [](Picture& p) {
              p.Fill(kGold, Star(10, 13, 9, 3.5f));
              p.Fill({ 120, 80, 200, 255 }, Star(19, 5, 4, 1.5f));
          } },
        { "scenes",
          [](Picture& p) {
              p.Fill({ 120, 30, 40, 255 }, Rect(2, 2, 22, 6));
              p.Fill(kRed, { { 2, 6 }, { 9, 6 }, { 6.5f, 12 }, { 8, 20 }, { 2, 20 } });
              // The left curtain mirrored about the middle, each x becoming 24 - x. Change both
              // together.
              p.Fill(kRed, { { 22, 6 }, { 15, 6 }, { 17.5f, 12 }, { 16, 20 }, { 22, 20 } });
              p.Fill(kInk, Rect(1, 20, 23, 22.5f));
          } },
    };
}

// A category icon, and its selected form: the same figure on a light blue tile.
bool WriteCategoryIcons(const std::string& folder)
{
    bool written = true;
    for (const auto& category : CategoryFigures()) {
        for (bool selected : { false, true }) {
            // Each form needs a picture of its own, because saving ends the drawing.
            Picture picture(32, 32);
            if (selected) {
                // The tile has to be painted before the figure. The lighter square leaves a blue
                // border one unit wide, which is 1.33 pixels at this size.
                picture.Fill(kBlue, Rect(0, 0, 24, 24));
                picture.Fill({ 206, 226, 250, 255 }, Rect(1, 1, 23, 23));
            }
            category.second(picture);
            const std::string name = std::string("catIcon") + category.first + (selected ? "Selected" : "");
            // Save stands before the && so that it runs even after a failure: one icon that cannot
            // be written does not keep the others from being tried.
            written = picture.Save(folder, name.c_str()) && written;
        }
    }
    return written;
}

bool WriteDrawing(const std::string& folder, const Drawing& drawing)
{
    Picture picture(drawing.width, drawing.height);
    drawing.draw(picture);
    return picture.Save(folder, drawing.name);
}

// The default thumbnails, the same in the service's folder and in the page's own.
const Drawing kDocumentIcon = { "DocumentIcon", 64, 64, Document };
const Drawing kAudioIcon = { "AudioIcon", 64, 64, Speaker };

} // namespace

bool WriteLibraryPagePictures(const std::string& resourcesFolder)
{
    const std::string pictureFolder = resourcesFolder + "/Library RSRC";
    const std::string pageFolder = resourcesFolder + "/LHVGUI";
    // The folders come first because saving a picture does not create them. If one cannot be made,
    // that shows in the result through the pictures that fail to be written there.
    QV_Path(pictureFolder.c_str()).CreateFolder();
    QV_Path(pageFolder.c_str()).CreateFolder();
    // Turns false at the first failure and stays so, while the remaining pictures are still tried.
    // A full run writes 41 files: 22 named pictures, 14 category icons, missing_img, and two
    // thumbnails in each of the two folders.
    bool written = true;
    for (const Drawing& drawing : NamedPictures())
        written = WriteDrawing(pictureFolder, drawing) && written;
    written = WriteCategoryIcons(pictureFolder) && written;
    // The same grey card as missingPreviewImage, but at 32 by 32 and with a red cross in place of
    // the landscape.
    const Drawing missing = { "missing_img", 32, 32, [](Picture& p) {
                                 p.Fill({ 150, 154, 162, 255 }, Rect(1, 1, 23, 23));
                                 p.Fill({ 232, 234, 238, 255 }, Rect(2, 2, 22, 22));
                                 p.Fill(kRed, Bar(5, 5, 19, 19, 2.5f));
                                 p.Fill(kRed, Bar(19, 5, 5, 19, 2.5f));
                             } };
    written = WriteDrawing(pictureFolder, missing) && written;
    for (const std::string& folder : { pictureFolder, pageFolder }) {
        written = WriteDrawing(folder, kDocumentIcon) && written;
        written = WriteDrawing(folder, kAudioIcon) && written;
    }
    return written;
}
