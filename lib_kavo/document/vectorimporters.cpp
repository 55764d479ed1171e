// VectorImporters: the SVG and Illustrator readers of lib_kavo; the others empty until the application
// installs them.
#include "lib_kavo/document/vectorimporters.h"

#include "lib_kavo/import/epsreader.h"
#include "lib_kavo/import/svgreader.h"

void (*VectorImporters::ImportIllustratorFile)(int32_t, ShapeBuildOptions*, QV_IoStream&, int32_t, ProgressCallback,
                                               int32_t) = ::ImportIllustratorFile;
bool (*VectorImporters::ImportSvgFile)(QV_IoStream&, int64_t, ShapeBuildOptions*, ProgressCallback,
                                       QV_String&) = ::ImportSvgFile;
void (*VectorImporters::TextToShapes)(const char*, const char*, ShapeBuildOptions*, int32_t, bool, bool, bool, bool,
                                      int32_t, ProgressCallback) = nullptr;
ProgressCallback VectorImporters::SetProgress = nullptr;
