// Forward declarations of the movie file classes, for headers that only pass them along.
#pragma once

struct AviCompressOptions;
struct AviFrameFormat;
struct QtCompressionSettings;
class QV_AviReader;
class QV_AviWriter;
class QV_Movie;
class QV_MovieWriter;
class QV_QtReader;
class QV_QtWriter;
