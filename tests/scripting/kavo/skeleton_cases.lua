-- Skeletons as scripts see them. NewSkeleton() gives the empty skeleton of a new bone layer;
-- xy and expect_reports are those of kavocasecheck.lua.
local cases = {}
local function case(name, fn) cases[#cases + 1] = { name, fn } end

local up = 1.5707964

-- A bone at the position (in its parent's frame) with the angle, as rest values at frame 0 and
-- as current values.
local function place(skeleton, parent, x, y, angle, length)
  local bone = skeleton:AddBone(0)
  bone.fParent = parent
  bone.fAnimPos:SetValue(0, vector2(x, y))
  bone.fAnimAngle:SetValue(0, angle)
  bone.fPos = vector2(x, y)
  bone.fAngle = angle
  bone.fLength = length or 1
  return bone
end

-- n bones of length 1 standing on one another, the root at the origin pointing up.
local function chain(n)
  local skeleton = NewSkeleton()
  for i = 0, n - 1 do
    if i == 0 then place(skeleton, -1, 0, 0, up) else place(skeleton, i - 1, 1, 0, 0) end
  end
  skeleton:UpdateBoneMatrix()
  return skeleton
end

-- The selected flags in index order, "-" for an empty slot.
local function flags(skeleton)
  local text = {}
  for i = 0, skeleton:CountBones() - 1 do
    local bone = skeleton:Bone(i)
    text[#text + 1] = bone == nil and "-" or (bone.fSelected and "1" or "0")
  end
  return table.concat(text)
end

-- The vector as xy writes it, a negative zero written as zero.
local function at(v)
  return (string.gsub(xy(v), "%-(0%.0000)", "%1"))
end

-- Where the matrix takes the point.
local function through(matrix, x, y)
  local v = vector2(x, y)
  matrix:Transform(v)
  return at(v)
end

local function tip(bone)
  return through(bone.fMovedMatrix, bone.fLength, 0)
end

local function distance(text, x, y)
  local px, py = string.match(text, "(%S+) (%S+)")
  return math.sqrt((tonumber(px) - x) ^ 2 + (tonumber(py) - y) ^ 2)
end

case("bones by index and by object, never wrapped", function()
  local skeleton = chain(3)
  local other = chain(1)
  expect_eq(skeleton:CountBones(), 3, "three bones")
  expect_reports({
    { function() return skeleton:Bone(-1) end, nil, { nil } },
    { function() return skeleton:Bone(3) end, nil, { nil } },
    { function() return skeleton:BoneID(skeleton:Bone(2)) end, nil, { 2 } },
    { function() return skeleton:BoneID(other:Bone(0)) end, nil, { -1 } },
    { function() return skeleton:BoneID(nil) end, nil, { -1 } },
  })
  expect(skeleton:Bone(2) ~= nil, "the last bone")
  expect_eq(skeleton:Bone(1).fParent, 0, "the chain's links")
  local empty = NewSkeleton()
  expect_eq(empty:CountBones(), 0, "an empty skeleton")
  expect_eq(empty:Bone(0), nil, "has no bone 0")
end)

case("selection works in index order and spreads over whole trees", function()
  -- 0 <- 1 <- 2, 3 <- 4, 5 alone.
  local skeleton = chain(3)
  place(skeleton, -1, 4, 0, 0)
  place(skeleton, 3, 1, 0, 0)
  place(skeleton, -1, 8, 0, 0)
  expect_eq(flags(skeleton), "000000", "new bones are not selected")
  expect_eq(skeleton:SelectedBoneID(), -1, "nothing selected")
  skeleton:Bone(4).fSelected = true
  skeleton:Bone(1).fSelected = true
  expect_eq(skeleton:SelectedBoneID(), 1, "the first selected index")
  local steps = {
    { "SelectInverse", "101101" },
    { "SelectAll", "111111" },
    { "SelectNone", "000000" },
  }
  for _, step in ipairs(steps) do
    skeleton[step[1]](skeleton)
    expect_eq(flags(skeleton), step[2], step[1])
  end
  skeleton:Bone(1).fSelected = true
  skeleton:SelectConnected()
  expect_eq(flags(skeleton), "111000", "the tree of bone 1, up and down")
  skeleton:SelectNone()
  skeleton:Bone(4).fSelected = true
  skeleton:Bone(2).fSelected = true
  skeleton:SelectConnected()
  expect_eq(flags(skeleton), "111110", "both trees")
end)

case("AddBone keys the new bone at its frame and names it by number with AutoNaming on", function()
  local skeleton = NewSkeleton()
  local bone = skeleton:AddBone(3)
  expect_eq(skeleton:CountBones(), 1, "added")
  expect_eq(skeleton:Bone(0), bone, "the bone returned")
  expect_eq(bone:Name(), nil, "unnamed with AutoNaming off")
  for _, channel in ipairs({ "fAnimPos", "fAnimAngle", "fAnimScale" }) do
    expect_eq(bone[channel]:CountKeys(), 1, channel .. " has one key")
    expect(bone[channel]:HasKey(3), channel .. " keyed at frame 3")
  end
  expect_near(bone.fAnimAngle:GetValue(3), up, 1e-6, "pointing up")
  KAVO.KavoGlobals.AutoNaming = true
  expect_eq(skeleton:AddBone(0):Name(), "2", "named by the count")
  KAVO.KavoGlobals.AutoNaming = false
end)

case("DeleteBone closes the slot with keepSlot 0 and keeps it with 1", function()
  -- 0 <- 1 <- 2, 3 <- 4.
  local function tree()
    local skeleton = chain(3)
    place(skeleton, -1, 4, 0, 0)
    place(skeleton, 3, 1, 0, 0)
    skeleton:UpdateBoneMatrix()
    return skeleton
  end
  local skeleton = tree()
  local bones = { skeleton:Bone(2), skeleton:Bone(3), skeleton:Bone(4) }
  local deleted = skeleton:Bone(1)
  local restTip = through(bones[1].fRestMatrix, 1, 0)
  expect_reports({ { function() return skeleton:DeleteBone(1) end, nil, {} } })
  expect_error(function() return deleted.fLength end, { "object no longer exists in accessing variable 'fLength'" },
               "a deleted bone is gone for the script too")
  expect_eq(skeleton:CountBones(), 4, "one bone fewer")
  for i, bone in ipairs(bones) do expect_eq(skeleton:BoneID(bone), i, "later bones move down") end
  expect_eq(bones[1].fParent, 0, "the child goes to its grandparent")
  expect_eq(bones[3].fParent, 2, "parent links move down too")
  skeleton:UpdateBoneMatrix()
  expect_eq(through(bones[1].fRestMatrix, 1, 0), restTip, "the child keeps its rest place")
  expect_eq(restTip, "0.0000 3.0000", "on top of the chain")

  skeleton = tree()
  bones = { skeleton:Bone(2), skeleton:Bone(3), skeleton:Bone(4) }
  skeleton:DeleteBone(1, 1)
  expect_eq(skeleton:CountBones(), 5, "the slot stays")
  expect_eq(skeleton:Bone(1), nil, "empty")
  for i, bone in ipairs(bones) do expect_eq(skeleton:BoneID(bone), i + 1, "no index moves") end
  expect_eq(bones[3].fParent, 3, "nor any link")
  skeleton:DeleteBone(0, 0)
  expect_eq(skeleton:CountBones(), 3, "a plain deletion closes every empty slot")
  for i, bone in ipairs(bones) do expect_eq(skeleton:BoneID(bone), i - 1, "after both slots") end
  expect_eq(bones[3].fParent, 1, "and the links follow")

  local text = "K_Skeleton:DeleteBone - out of range"
  expect_reports({
    { function() return skeleton:DeleteBone(3) end, text, {} },
    { function() return skeleton:DeleteBone(-1, 1) end, text, {} },
  })
  expect_eq(skeleton:CountBones(), 3, "nothing deleted")
end)

case("direct children, free ones only when asked", function()
  -- 0 <- 1, 0 <- 2, and 1 driven by 2.
  local skeleton = chain(2)
  place(skeleton, 0, 1, 0, 0.5)
  skeleton:Bone(1).fPosControlParent = 2
  expect_reports({
    { function() return skeleton:CountBoneChildren(0) end, nil, { 2 } },
    { function() return skeleton:CountBoneChildren(0, true) end, nil, { 1 } },
    { function() return skeleton:GetFirstChildBone(0) end, nil, { 1 } },
    { function() return skeleton:GetFirstChildBone(0, true) end, nil, { 2 } },
    { function() return skeleton:CountBoneChildren(2) end, nil, { 0 } },
    { function() return skeleton:GetFirstChildBone(2) end, nil, { -1 } },
    { function() return skeleton:CountBoneChildren(3) end, "K_Skeleton:CountBoneChildren - out of range", { 0 } },
    { function() return skeleton:CountBoneChildren(-1, true) end, "K_Skeleton:CountBoneChildren - out of range", { 0 } },
    { function() return skeleton:GetFirstChildBone(3) end, "K_Skeleton:GetFirstChildBone - out of range", { -1 } },
    { function() return skeleton:GetFirstChildBone(-1) end, "K_Skeleton:GetFirstChildBone - out of range", { -1 } },
  })
end)

case("hierarchy tests count a bone as its own child and parent", function()
  -- 0 <- 1 <- 2, 3 alone.
  local skeleton = chain(3)
  place(skeleton, -1, 4, 0, 0)
  for a = 0, 3 do
    expect_eq(skeleton:IsBoneChild(a, a), true, "IsBoneChild " .. a)
    expect_eq(skeleton:IsBoneParent(a, a), true, "IsBoneParent " .. a)
  end
  local rows = {
    { "IsBoneChild", 0, 2, true },
    { "IsBoneChild", 2, 0, false },
    { "IsBoneChild", 3, 2, false },
    { "IsBoneParent", 2, 0, true },
    { "IsBoneParent", 0, 2, false },
    { "IsBoneChild", -1, 0, false },
    { "IsBoneChild", 0, -1, false },
    { "IsBoneParent", -1, -1, false },
    { "IsBoneChild", 4, 4, false },
  }
  for _, row in ipairs(rows) do
    expect_eq(skeleton[row[1]](skeleton, row[2], row[3]), row[4], row[1] .. " " .. row[2] .. " " .. row[3])
  end

  skeleton:Bone(0).fSelected = true
  local text = "K_Skeleton:IsAncestorSelected - out of range"
  expect_reports({
    { function() return skeleton:IsAncestorSelected(2) end, nil, { true } },
    { function() return skeleton:IsAncestorSelected(0) end, nil, { false } },
    { function() return skeleton:IsAncestorSelected(3) end, nil, { false } },
    { function() return skeleton:IsAncestorSelected(4) end, text, { true } },
    { function() return skeleton:IsAncestorSelected(-1) end, text, { true } },
  })
end)

case("NearestBone measures to the segments of the last full matrix update", function()
  local skeleton = NewSkeleton()
  expect_eq(skeleton:NearestBone(vector2(0, 0)), -1, "no bones")
  place(skeleton, -1, 0, -2, 0)
  place(skeleton, -1, 0, 2, 0)
  local near1 = vector2(0.5, 1.9)
  expect_eq(skeleton:NearestBone(near1), 0, "before any update every segment is a point at the origin")
  skeleton:UpdateBoneMatrix(1)
  expect_eq(through(skeleton:Bone(1).fMovedMatrix, 0, 0), "0.0000 2.0000", "one bone updated")
  expect_eq(through(skeleton:Bone(0).fMovedMatrix, 0, 0), "0.0000 0.0000", "the other not")
  expect_eq(skeleton:NearestBone(near1), 0, "the segments wait for a full update")
  skeleton:UpdateBoneMatrix()
  expect_eq(through(skeleton:Bone(0).fMovedMatrix, 0, 0), "0.0000 -2.0000", "without an id every bone")
  expect_eq(skeleton:NearestBone(near1), 1, "then the segments")
  expect_eq(skeleton:NearestBone(vector2(0.5, 0)), 0, "equally near both: the first")
  expect_eq(skeleton:NearestBone(vector2(5000000, 0)), -1, "too far from every bone")
end)

case("IKAngleSolver turns the free chain toward the target, one pass by default", function()
  -- Too far for the end bone alone.
  local target = vector2(1, 0.5)
  local skeleton = chain(2)
  skeleton:IKAngleSolver(1, target)
  expect(distance(tip(skeleton:Bone(1)), 1, 0.5) < 0.01, "the tip reaches the target: " .. tip(skeleton:Bone(1)))
  expect(math.abs(skeleton:Bone(0).fAngle - up) > 0.1, "the root turned with it")
  expect_near(skeleton:Bone(1).fAnimAngle:GetValue(0), 0, 1e-6, "no key changed")

  local explicit = chain(2)
  explicit:IKAngleSolver(1, target, 1)
  expect_eq(explicit:Bone(0).fAngle, skeleton:Bone(0).fAngle, "the default is one pass (root)")
  expect_eq(explicit:Bone(1).fAngle, skeleton:Bone(1).fAngle, "the default is one pass (end)")

  local still = chain(2)
  still:IKAngleSolver(1, target, 0)
  expect_eq(tip(still:Bone(1)), "0.0000 2.0000", "no pass, no turn")

  -- A root with two free children does not join either chain.
  local forked = chain(2)
  place(forked, 0, 1, 0, 0.5)
  forked:UpdateBoneMatrix()
  forked:IKAngleSolver(1, target)
  expect_near(forked:Bone(0).fAngle, up, 1e-6, "the forked root stays")
  expect(math.abs(forked:Bone(1).fAngle) > 0.1, "the end bone turns alone")

  local driven = chain(2)
  driven:Bone(1).fAngleControlParent = 0
  driven:IKAngleSolver(1, target)
  expect_eq(tip(driven:Bone(1)), "0.0000 2.0000", "a driven bone is not solved")
  expect_reports({
    { function() return driven:IKAngleSolver(2, target) end, nil, {} },
    { function() return driven:IKAngleSolver(-1, target, 3) end, nil, {} },
  })
end)

case("LockBone and UnlockBone key the lock, its target and the angle", function()
  local skeleton = chain(2)
  local bone = skeleton:Bone(1)
  bone.fAngle = -up
  skeleton:UpdateBoneMatrix()
  skeleton:LockBone(1, 5)
  expect_eq(bone.fIKLock:GetValue(5), true, "locked at 5")
  expect_eq(bone.fIKLock:GetValue(0), false, "not before")
  expect_eq(at(bone.fIKParentTarget:GetValue(5)), "0.0000 1.0000", "the parent's tip")
  expect_near(bone.fIKGlobalAngle:GetValue(5), 0, 1e-5, "pointing along x")
  skeleton:UnlockBone(1, 8)
  expect_eq(bone.fIKLock:GetValue(8), false, "unlocked at 8")
  expect(bone.fIKParentTarget:HasKey(8), "target keyed at 8")
  expect(bone.fIKGlobalAngle:HasKey(8), "angle keyed at 8")
  expect_eq(at(bone.fIKParentTarget:GetValue(8)), "0.0000 1.0000", "with the value it had there")

  skeleton:LockBone(0, 5)
  expect_eq(skeleton:Bone(0).fIKLock:CountKeys(), 1, "a root bone is never locked")
  expect_reports({
    { function() return skeleton:LockBone(2, 5) end, "K_Skeleton:LockBone - out of range", {} },
    { function() return skeleton:LockBone(-1, 5) end, "K_Skeleton:LockBone - out of range", {} },
    { function() return skeleton:UnlockBone(2, 5) end, "K_Skeleton:UnlockBone - out of range", {} },
    { function() return skeleton:UnlockBone(-1, 5) end, "K_Skeleton:UnlockBone - out of range", {} },
  })
end)

case("fBindingMode reads the flexible binding and takes the region binding", function()
  local skeleton = NewSkeleton()
  expect_eq(skeleton.fBindingMode, KAVO.FLEXI_BINDING, "flexible at first")
  expect_eq(KAVO.FLEXI_BINDING, 1, "which is 1")
  skeleton.fBindingMode = KAVO.REGION_BINDING
  expect_eq(skeleton.fBindingMode, 2, "region")
  skeleton.fBindingMode = 1.9
  expect_eq(skeleton.fBindingMode, 1, "truncated")
end)

case("every member passes over a slot left empty", function()
  -- 0 <- 1 <- 2, 3 alone; then bone 1 deleted with its slot kept, so 2 hangs from 0.
  local skeleton = chain(3)
  place(skeleton, -1, 3, 0, 0)
  skeleton:UpdateBoneMatrix()
  skeleton:DeleteBone(1, 1)
  expect_eq(skeleton:Bone(2).fParent, 0, "re-parented")
  local range = " - out of range"
  local rows = {
    { function() skeleton:SelectAll() return flags(skeleton) end, nil, { "1-11" } },
    { function() skeleton:SelectInverse() return flags(skeleton) end, nil, { "0-00" } },
    { function() return skeleton:SelectedBoneID() end, nil, { -1 } },
    { function() skeleton:Bone(3).fSelected = true return skeleton:SelectedBoneID() end, nil, { 3 } },
    { function() skeleton:SelectNone() return flags(skeleton) end, nil, { "0-00" } },
    { function() skeleton:Bone(2).fSelected = true skeleton:SelectConnected() return flags(skeleton) end, nil, { "1-10" } },
    { function() return skeleton:IsAncestorSelected(2) end, nil, { true } },
    { function() return skeleton:IsAncestorSelected(1) end, "K_Skeleton:IsAncestorSelected" .. range, { true } },
    { function() skeleton:UpdateBoneMatrix() return through(skeleton:Bone(3).fMovedMatrix, 0, 0) end, nil, { "3.0000 0.0000" } },
    { function() return skeleton:UpdateBoneMatrix(1) end, nil, {} },
    { function() return skeleton:NearestBone(vector2(3.5, 0.1)) end, nil, { 3 } },
    { function() return skeleton:NearestBone(vector2(0.1, 2.5)) end, nil, { 2 } },
    { function() return skeleton:CountBoneChildren(1) end, nil, { 0 } },
    { function() return skeleton:CountBoneChildren(0) end, nil, { 1 } },
    { function() return skeleton:GetFirstChildBone(1) end, nil, { -1 } },
    { function() return skeleton:GetFirstChildBone(0) end, nil, { 2 } },
    { function() return skeleton:IsBoneChild(1, 1) end, nil, { false } },
    { function() return skeleton:IsBoneParent(1, 1) end, nil, { false } },
    { function() return skeleton:IsBoneChild(0, 2) end, nil, { true } },
    { function() return skeleton:BoneID(nil) end, nil, { -1 } },
    { function() return skeleton:LockBone(1, 4) end, "K_Skeleton:LockBone" .. range, {} },
    { function() return skeleton:UnlockBone(1, 4) end, "K_Skeleton:UnlockBone" .. range, {} },
    { function() return skeleton:IKAngleSolver(1, vector2(1, 1)) end, nil, {} },
    { function() return skeleton:DeleteBone(1, 1) end, "K_Skeleton:DeleteBone" .. range, {} },
  }
  expect_reports(rows)
  expect_eq(skeleton:CountBones(), 4, "the slot is still there")
  skeleton:IKAngleSolver(2, vector2(1, 0.5))
  expect(distance(tip(skeleton:Bone(2)), 1, 0.5) < 0.01, "the chain solves: " .. tip(skeleton:Bone(2)))
  expect(math.abs(skeleton:Bone(0).fAngle - up) > 0.1, "bone 2's new parent joined the chain")
end)

case("self and argument errors", function()
  local skeleton = chain(1)
  local calls = {
    { function() KAVO.K_Skeleton.CountBones(nil) end, "invalid 'self' in function 'GetNumBones'" },
    { function() KAVO.K_Skeleton.Bone(nil, 0) end, "invalid 'self' in function 'GetBone'" },
    { function() KAVO.K_Skeleton.BoneID(nil, nil) end, "invalid 'self' in function 'GetBoneID'" },
    { function() KAVO.K_Skeleton.SelectedBoneID(nil) end, "invalid 'self' in function 'SelectedBoneID'" },
    { function() KAVO.K_Skeleton.IKAngleSolver(nil, 0, vector2(0, 0)) end, "invalid 'self' in function 'IKAngleSolver'" },
    { function() skeleton:Bone() end, "error in function 'Bone'.\n     argument #2 is '[no object]'; 'number' expected." },
    { function() skeleton:NearestBone(nil) end, "argument #2 is 'nil'; 'QV_Vector2' expected." },
    { function() skeleton:IKAngleSolver(0, nil) end, "argument #3 is 'nil'; 'const QV_Vector2' expected." },
    { function() skeleton:DeleteBone(0, true) end, "argument #3 is 'boolean'; 'number' expected." },
    { function() skeleton:LockBone(0) end, "error in function 'LockBone'." },
    { function() skeleton:BoneID(vector2(0, 0)) end, "argument #2 is 'QV_Vector2'; 'K_Bone' expected." },
  }
  for i, c in ipairs(calls) do
    expect_error(c[1], { c[2] }, "call " .. i)
  end
  expect_eq(skeleton:CountBones(), 1, "the errors delete nothing")
end)

return cases
