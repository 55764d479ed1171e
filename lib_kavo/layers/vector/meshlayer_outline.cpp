// MeshLayer: a shape's outline as runs of curve segments chained end to start, for the physics
// bodies and the 3D models.
#include "lib_kavo/layers/vector/meshlayer.h"

#include <utility>

#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_shape.h"

namespace {

// Measured against the length of the whole curve, not of one segment: a curve shorter than this
// gives no runs at all.
constexpr float kShortestCurve = 1e-6f;
// A squared distance, so ends up to 0.001 apart count as the same point.
constexpr float kSameSquared = 1e-6f;

float SquaredDistance(const QV_Vector2& a, const QV_Vector2& b)
{
    float dx = a.x - b.x;
    float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Reads the segment's points in the curve's own direction and leaves the reversed flag alone, so a
// run that had been turned round would need the flag cleared as well.
void FillBezier(MeshOutlineRun& run)
{
    QV_Vector2 points[4];
    run.curve->CalcControlPoints(run.segment, points, true);
    run.p0 = points[0];
    run.c1 = points[1];
    run.c2 = points[2];
    run.p3 = points[3];
}

// Swapping both pairs describes the same Bezier walked backwards. The flag has to change with
// them, because the physics sampling goes back to the curve and uses it to choose the end to start
// from.
void Reverse(MeshOutlineRun& run)
{
    std::swap(run.p0, run.p3);
    std::swap(run.c1, run.c2);
    run.reversed = !run.reversed;
}

// Unfilled runs on open curves go in segment order, so that strokes are walked from the start.
void SortOpenRuns(std::vector<MeshOutlineRun>& runs)
{
    // Each move puts a run behind its predecessor; the bound only guards against damaged edges.
    size_t movesLeft = runs.size() * runs.size();
    // Segments 2, 1, 0 become 1, 2, 0, then 2, 0, 1, then 0, 1, 2: three moves out of the nine
    // allowed.
    for (size_t i = 0; i < runs.size(); ++i) {
        if (runs[i].curve->fClosed)
            continue;
        for (size_t j = i + 1; j < runs.size(); ++j) {
            if (runs[j].curve == runs[i].curve && runs[j].segment == runs[i].segment - 1 && movesLeft > 0) {
                --movesLeft;
                MeshOutlineRun moved = runs[i];
                runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(i));
                // The erase has shifted the predecessor from j to j - 1, so inserting at j lands
                // directly behind it.
                runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(j), moved);
                // Another run now stands at i and must be examined too. At i = 0 the unsigned
                // index wraps, and the loop's increment brings it back to 0.
                --i;
                break;
            }
        }
    }
}

// Each run is followed by the first later run that starts (or, reversed, ends) where it ends.
void ChainRuns(std::vector<MeshOutlineRun>& runs)
{
    for (size_t i = 0; i < runs.size(); ++i) {
        // The run at i is final by now, since the previous pass has already put its follower
        // there.
        runs[i].startsContour = i == 0 || SquaredDistance(runs[i].p0, runs[i - 1].p3) > kSameSquared;
        for (size_t j = i + 1; j < runs.size(); ++j) {
            bool forward = SquaredDistance(runs[j].p0, runs[i].p3) < kSameSquared;
            bool backward = !forward && SquaredDistance(runs[j].p3, runs[i].p3) < kSameSquared;
            if (!forward && !backward)
                continue;
            MeshOutlineRun found = runs[j];
            runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(j));
            if (backward)
                Reverse(found);
            runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(i + 1), found);
            break;
        }
    }
}

} // namespace

// Appends to runs without clearing them. Edges naming a missing curve or segment are dropped, and
// skipLoose also drops marked segments.
void MeshLayer::CollectShapeOutline(std::vector<MeshOutlineRun>& runs, K_Shape* shape, bool skipLoose)
{
    if (!shape)
        return;
    std::vector<MeshOutlineRun> collected;
    bool oneCurve = true;
    for (int32_t e = shape->GetNumEdges() - 1; e >= 0; --e) {
        int32_t curveIndex = shape->fEdgeCurveIDs[e];
        int32_t segment = shape->fEdgeSegmentIDs[e];
        K_Curve* curve = curveIndex >= 0 && curveIndex < fMesh.GetNumCurves() ? fMesh.GetCurve(curveIndex) : nullptr;
        if (!curve || segment < 0 || segment >= curve->GetNumSegments() || curve->CurveLength() < kShortestCurve)
            continue;
        if (skipLoose && curve->IsSegmentMarked(segment))
            continue;
        MeshOutlineRun run;
        run.curveIndex = curveIndex;
        run.segment = segment;
        run.curve = curve;
        FillBezier(run);
        if (!collected.empty() && collected.front().curve != curve)
            oneCurve = false;
        collected.push_back(run);
    }
    if (collected.empty())
        return;
    K_Curve* first = collected.front().curve;
    // With fewer runs than the curve has points, some segment was left out, and the rest must be
    // chained by position instead.
    if (shape->fHasFill && oneCurve && first->fClosed
        && static_cast<int32_t>(collected.size()) == first->GetNumPoints()) {
        // Exactly one closed curve: walked in the curve's own order.
        for (size_t i = 0; i < collected.size(); ++i) {
            MeshOutlineRun& run = collected[i];
            // The runs came in edge order. Renumbering them 0, 1, 2 and so on is enough, because
            // they share one curve and their points are read again below.
            run.segment = static_cast<int32_t>(i);
            run.startsContour = i == 0;
            run.reversed = false;
            FillBezier(run);
        }
        runs.insert(runs.end(), collected.begin(), collected.end());
        return;
    }
    // Must come before chaining, which only looks at later runs: an open stroke left as 2, 1, 0
    // would fall into three contours instead of one.
    if (!shape->fHasFill)
        SortOpenRuns(collected);
    ChainRuns(collected);
    runs.insert(runs.end(), collected.begin(), collected.end());
}

// Compares the end of each contour with its own start, marked segments included. An outline
// without runs counts as closed.
bool MeshLayer::IsOutlineClosed(K_Shape* shape)
{
    std::vector<MeshOutlineRun> runs;
    CollectShapeOutline(runs, shape, false);
    size_t start = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        bool lastOfContour = i + 1 == runs.size() || runs[i + 1].startsContour;
        if (!lastOfContour)
            continue;
        QV_Vector2 gap = runs[i].p3 - runs[start].p0;
        // Squared again, so the gap may be 0.000001 at most, far tighter than the 0.001 that joins
        // runs in a chain.
        if (gap.x * gap.x + gap.y * gap.y > 1e-12f)
            return false;
        start = i + 1;
    }
    return true;
}
