// K_Material3D: the colours, edges and texture maps of the faces of a 3D model that name it.
#pragma once

#include <cstdint>

#include "framework/core/forward.h"
#include "framework/core/streams/qv_path.h"
#include "framework/core/text/qv_string.h"
#include "framework/core/values/rgb_color.h"
#include "framework/graphics/imagefiles/qv_cachedimage.h"
#include "framework/media/moviefiles/qv_movie.h"

// A texture or opacity path names a still image or a movie. The pixels for the frame being
// drawn are prepared by UpdateImages; a movie stays open until the material is destroyed or
// loaded again. Only regular files are opened.
class K_Material3D {
public:
    // White with black edges drawn; the edge width is the style palette's current line width,
    // else the application's default width of new lines.
    K_Material3D();
    ~K_Material3D();
    K_Material3D(const K_Material3D&) = delete;
    K_Material3D& operator=(const K_Material3D&) = delete;

    // One material line. Before version 20 it holds the name, the colour and the texture path
    // only. Reading forgets both slots' images and movies, so the next UpdateImages opens the
    // files again.
    bool Load(QV_IoStream& stream);
    void Save(QV_IoStream& stream) const;

    // Takes the source's saved settings; this material's images are forgotten, so the next
    // UpdateImages loads them from the new paths.
    void CopySettings(const K_Material3D& source);

    // The texture and opacity pixels for the frame, at the depth (32 through the image cache,
    // 8, 15 and 16 converted with dither); a texture-less opacity map gets a texture of the
    // colour.
    void UpdateImages(int32_t frame, int32_t depth);

    QV_String name;
    bool selected = false;
    rgb_color color = {255, 255, 255, 255};
    bool drawEdges = true;
    rgb_color edgeColor = {0, 0, 0, 255};
    // In the units of the layers' line widths.
    float edgeWidth;
    QV_Path texturePath;
    QV_CachedImage textureImage;
    QV_Path opacityPath;
    QV_CachedImage opacityImage;
    bool textureIsMovie = false;
    // The movie frame last decoded into the image, -1 for none.
    int32_t textureMovieFrame = -1;
    QV_Movie textureMovie;
    bool opacityIsMovie = false;
    int32_t opacityMovieFrame = -1;
    QV_Movie opacityMovie;

private:
    struct Slot {
        const QV_Path& path;
        QV_CachedImage& image;
        bool& isMovie;
        int32_t& movieFrame;
        QV_Movie& movie;
    };
    Slot TextureSlot();
    Slot OpacitySlot();
    // Closes the movie and frees the image of the slot.
    static void ResetSlot(Slot slot);
    static void OpenMovie(Slot slot, int32_t depth);
    static void DecodeMovieFrame(Slot slot, int32_t frame, int32_t depth);
    static void LoadStill(Slot slot, int32_t depth);
};
