// The JPEG library's error manager with an error exit that jumps back instead of ending the process.
#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

// The standard manager (standard message table) whose error exit lets the library print the
// message and then longjmps to jump, which the operation that called into the library set.
// A premature end of a JPEG file, only a warning to the library, counts as an error too.
// With quiet set nothing is printed: the BMP, GIF and Targa readers show no texts.
//
// Code between the setjmp and the library call keeps its state in heap records and has no
// locals with destructors, so the jump skips nothing that needs to run.
struct JpegErrorManager {
    jpeg_error_mgr library;
    std::jmp_buf jump;
    bool quiet = false;
};

// Binds the manager to a compression or decompression object; call before creating it.
jpeg_error_mgr* InitJpegErrorManager(JpegErrorManager& manager, bool quiet);

// Ends the current operation through the error exit with one of the library's message codes.
[[noreturn]] void JpegFail(j_common_ptr info, int messageCode);
