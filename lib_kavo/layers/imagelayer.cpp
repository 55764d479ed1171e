// ImageLayer: what kind of file it shows.
#include "lib_kavo/layers/imagelayer.h"

int32_t ImageLayer::LayerType() const
{
    return LT_IMAGE;
}

bool ImageLayer::IsMovieLayer() const
{
    return imagePath.MimeCategory() == "video";
}
