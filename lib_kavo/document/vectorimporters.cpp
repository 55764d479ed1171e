// VectorImporters: empty until the application installs its readers and progress panel.
#include "lib_kavo/document/vectorimporters.h"

void (*VectorImporters::ImportIllustratorFile)(int32_t, ShapeBuildOptions*, QV_IoStream&, int32_t, ProgressCallback,
                                               int32_t) = nullptr;
void (*VectorImporters::ImportSvgFile)(QV_IoStream&, int64_t, ShapeBuildOptions*) = nullptr;
void (*VectorImporters::TextToShapes)(const char*, const char*, ShapeBuildOptions*, int32_t, bool, bool, bool, bool,
                                      int32_t, ProgressCallback) = nullptr;
ProgressCallback VectorImporters::SetProgress = nullptr;
