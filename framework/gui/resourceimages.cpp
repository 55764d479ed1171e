// The interface picture table: names and images side by side, grown by doubling.
#include "framework/gui/resourceimages.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "framework/core/application/alert.h"
#include "framework/core/text/localize.h"
#include "framework/core/application/qv_app.h"
#include "framework/graphics/imagefiles/imagefile.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "framework/graphics/context/qv_graphics.h"

namespace {

const int32_t kFirstCapacity = 4;
const int32_t kPlaceholderSize = 32;

// Entry i of names and images belongs together; the table owns both.
struct PictureTable {
    PictureTable() { Empty(); }

    void Empty()
    {
        count = 0;
        capacity = kFirstCapacity;
        names.reset(new std::string[capacity]);
        images.reset(new std::unique_ptr<QV_BaseImage>[capacity]);
    }

    int32_t count;
    int32_t capacity;
    std::unique_ptr<std::string[]> names;
    std::unique_ptr<std::unique_ptr<QV_BaseImage>[]> images;
};

PictureTable& Table()
{
    static PictureTable table;
    return table;
}

// Export workers build and render layers too (channel icons, an image layer's missing-picture
// mark), so every use of the table holds this lock. Pictures never move once made, so a pointer
// handed out stays good without it.
std::mutex& TableLock()
{
    static std::mutex lock;
    return lock;
}

void MakeRoom(PictureTable& table)
{
    if (table.count < table.capacity)
        return;
    const int32_t capacity = table.capacity * 2;
    std::unique_ptr<std::string[]> names(new std::string[capacity]);
    std::unique_ptr<std::unique_ptr<QV_BaseImage>[]> images(new std::unique_ptr<QV_BaseImage>[capacity]);
    for (int32_t i = 0; i < table.count; ++i) {
        names[i] = std::move(table.names[i]);
        images[i] = std::move(table.images[i]);
    }
    table.names = std::move(names);
    table.images = std::move(images);
    table.capacity = capacity;
}

// Picture names come from scripts too; they must name a file inside the Resources folder.
bool SafeName(const char* name)
{
    return std::strchr(name, '/') == nullptr && std::strchr(name, '\\') == nullptr &&
           std::strstr(name, "..") == nullptr;
}

bool LoadPicture(const char* name, QV_BaseImage& image)
{
    if (!gApp || !SafeName(name))
        return false;
    std::string path = gApp->ResourcesFolder().Buffer();
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    path += ".png";
    return LoadImageFile(path.c_str(), image, 0, false) == 0;
}

// Black, solid, with red diagonals from corner to corner.
void DrawPlaceholder(QV_BaseImage& image)
{
    QV_PixelBuffer pixels;
    if (image.Allocate(kPlaceholderSize, kPlaceholderSize, 32) != 0 || image.GetPixelBuffer(pixels) != 0)
        return;
    rgb_color black;
    black.a = 255;
    FillImage(pixels, black);
    QV_Graphics graphics;
    graphics.SetTarget(&pixels);
    graphics.SetColor(255, 0, 0, 255);
    const float last = static_cast<float>(kPlaceholderSize - 1);
    graphics.DrawLine(0.0f, 0.0f, last, last);
    graphics.DrawLine(0.0f, last, last, 0.0f);
}

} // namespace

QV_BaseImage* GetResourceImage(const char* name)
{
    if (!name)
        name = "";
    QV_BaseImage* image;
    {
        std::lock_guard<std::mutex> hold(TableLock());
        PictureTable& table = Table();
        for (int32_t i = 0; i < table.count; ++i) {
            if (table.names[i] == name)
                return table.images[i].get();
        }
        MakeRoom(table);
        const int32_t entry = table.count++;
        table.images[entry].reset(new QV_BaseImage());
        image = table.images[entry].get();
        table.names[entry] = name;
        // Loaded or drawn before the lock goes, so no other thread sees a half-made picture.
        if (LoadPicture(name, *image))
            return image;
        DrawPlaceholder(*image);
    }
    // Outside the lock: the alert box may ask for its own pictures. The name is already stored,
    // so an alert whose own picture is missing gets the square quietly.
    Alert(nullptr, ALERT_EXCLAMATION, "Uh-oh, that ain't right...", "Missing resource image!", name,
          Localize("/Strings/OK=OK"), nullptr, nullptr);
    return image;
}

int32_t ResourceImageCount()
{
    std::lock_guard<std::mutex> hold(TableLock());
    return Table().count;
}

int32_t ResourceImageCapacity()
{
    std::lock_guard<std::mutex> hold(TableLock());
    return Table().capacity;
}

void ReleaseResourceImages()
{
    std::lock_guard<std::mutex> hold(TableLock());
    Table().Empty();
}
