// Inverse kinematics of a skeleton: cyclic coordinate descent on the current angles of a chain.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/forward.h"
#include "lib_kavo/forward.h"

// The chain rises from the end bone while the parent exists, is free and has no other free
// child, up to 32 bones. Each pass turns every chain bone, from the end up, so that the
// end's tip points at the target, within the angle limits; the skeleton is then updated.
// Solving stops when the tip is within 0.0005 of the target, when it stops moving in the
// second half of the budget (10 passes per iteration), or when the budget is spent.
class IKSolver {
public:
    static void Solve(K_Skeleton& skeleton, int32_t index, const QV_Vector2& target, int32_t iterations);

private:
    // From the end bone up to the chain's root; empty when the end bone is missing or not free.
    static std::vector<K_Bone*> Chain(const K_Skeleton& skeleton, int32_t index);
};
