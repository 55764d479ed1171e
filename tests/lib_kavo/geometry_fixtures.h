// Shared by the geometry tests: record text through memory streams, and meshes built from positions.
#pragma once

#include "framework/core/streams/qv_memstream.h"
#include "framework/core/values/qv_vector2.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace test {

// What write (a callable taking the stream) puts into a fresh memory stream.
template <typename Writer>
std::string WrittenText(Writer write, int32_t indent = 0, int32_t version = 32)
{
    QV_MemStream stream;
    stream.Open(0);
    stream.SetVersion(version);
    stream.SetIndent(indent);
    write(stream);
    EXPECT_EQ(stream.Indent(), indent);
    std::string text(static_cast<size_t>(stream.Size()), '\0');
    stream.Rewind();
    stream.Read(text.data(), static_cast<int32_t>(text.size()));
    return text;
}

// The stream holds the text, rewound, at the version.
inline void FillStream(QV_MemStream& stream, const std::string& text, int32_t version = 32)
{
    stream.Open(0);
    stream.Write(text.data(), static_cast<int32_t>(text.size()));
    stream.Rewind();
    stream.SetVersion(version);
}

// A channel block holding one key at frame 0 with the value text.
inline std::string Block(const char* value)
{
    return std::string("[\nkeys 1\n0 1 0.1 0.5 ") + value + "\n]\n";
}

inline std::string ReadError(const char* file, int32_t line, int32_t site)
{
    return "Read error at line " + std::to_string(line) + ". In code file ..\\..\\..\\lib_kavo\\" + file +
           ", line " + std::to_string(site) + ".";
}

// A curve through new points at the positions, every curvature set at frame 0.
inline K_Curve* MakeCurve(K_Mesh& mesh, std::initializer_list<QV_Vector2> positions, bool closed,
                          float curvature = K_Curve::SMOOTH)
{
    K_Curve* curve = mesh.AddCurve();
    for (const QV_Vector2& position : positions)
        curve->AddPoint(mesh.NewPoint(position, 0), curve->GetNumPoints(), 0);
    for (int32_t i = 0; i < curve->GetNumPoints(); ++i)
        curve->SetCurvature(i, curvature, 0);
    curve->fClosed = closed;
    return curve;
}

} // namespace test
