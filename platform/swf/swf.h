// The SWF writer: movies, movie clips, display items, shapes with fills and gradients,
// bitmaps and MP3 sound streams, called as the document code's SWF output calls them.
#pragma once

#include "platform/swf/swf_bitmap.h"
#include "platform/swf/swf_displayitem.h"
#include "platform/swf/swf_fill.h"
#include "platform/swf/swf_gradient.h"
#include "platform/swf/swf_movie.h"
#include "platform/swf/swf_movieclip.h"
#include "platform/swf/swf_shape.h"
#include "platform/swf/swf_soundstream.h"
