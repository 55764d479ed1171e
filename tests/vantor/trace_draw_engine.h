// A back end that writes the calls it receives, one line each, into a text trace, and answers
// the options and queries a test sets.
#pragma once

#include "tests/vantor/null_draw_engine.h"
#include "vantor/vtscenedrawoptions.h"

#include <string>

namespace test {

class TraceDrawEngine : public NullDrawEngine {
public:
    // Also called by the tests' procs, so that their calls land in the same trace.
    void Record(const std::string& line) { trace += line + "\n"; }

    VTSceneDrawOptions* DrawOptions() override { return withOptions ? &options : nullptr; }
    void LightRemoved(VTLight* /*light*/) override { Record("LightRemoved"); }
    int DrawScene(VTScene* scene, float matrix[4][4]) override
    {
        Record("DrawScene");
        return VTSceneDrawEngine::DrawScene(scene, matrix);
    }

    std::string trace;
    VTSceneDrawOptions options;
    bool withOptions = true;
};

} // namespace test
