// Input files for the SWF writer's tests, made by the tests themselves: JPEG through libjpeg,
// PNG through libpng and MP3 through libsndfile's MPEG layer III encoder.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <png.h>
#include <sndfile.h>

namespace test {

enum class JpegKind { BASELINE, PROGRESSIVE, CMYK };

// A grey-ramp JPEG of the given size: baseline or progressive colour, or baseline CMYK.
inline bool WriteJpegFile(const std::string& path, int width, int height, JpegKind kind = JpegKind::BASELINE)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    int components = kind == JpegKind::CMYK ? 4 : 3;
    info.input_components = components;
    info.in_color_space = kind == JpegKind::CMYK ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    if (kind == JpegKind::PROGRESSIVE)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(width) * components);
    while (info.next_scanline < info.image_height) {
        for (int x = 0; x < width; x++) {
            for (int c = 0; c < components; c++)
                row[x * components + c] = static_cast<uint8_t>(x * 255 / (width > 1 ? width - 1 : 1));
        }
        JSAMPROW rows[1] = { row.data() };
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(file) == 0;
}

// An RGBA PNG from straight (not premultiplied) pixels, four bytes each.
inline bool WritePngFile(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba)
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

// A sine tone as an MP3 file.
inline bool WriteMp3File(const std::string& path, int rate, int channels, double seconds)
{
    SF_INFO info {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    sf_count_t frames = static_cast<sf_count_t>(rate * seconds);
    std::vector<float> samples(static_cast<size_t>(frames) * channels);
    for (sf_count_t i = 0; i < frames; i++) {
        for (int c = 0; c < channels; c++)
            samples[static_cast<size_t>(i * channels + c)] = static_cast<float>(0.3 * std::sin(i * 0.05));
    }
    bool written = sf_writef_float(file, samples.data(), frames) == frames;
    return sf_close(file) == 0 && written;
}

} // namespace test
