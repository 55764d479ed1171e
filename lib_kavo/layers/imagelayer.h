// A layer that shows a picture, one layer of a Photoshop file, or a movie.
#pragma once

#include "framework/core/streams/qv_path.h"
#include "lib_kavo/layers/audiolayer.h"

// Derives from the audio layer so that a movie's own sound travels with it. So far the layer
// holds its path; loading, drawing and the block come with the layer's own work.
class ImageLayer : public AudioLayer {
public:
    // Pictures are not panned by their place.
    ImageLayer() { fSpatialPositioning = false; }

    int32_t LayerType() const override;

    // The path names a movie (its kind is "video").
    bool IsMovieLayer() const;

    // The picture or movie file.
    QV_Path imagePath;
};
