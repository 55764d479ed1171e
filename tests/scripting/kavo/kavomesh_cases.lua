-- Meshes and bones as scripts see them. NewMesh() gives an empty mesh, NewBone() a bone;
-- AddShape(mesh, curveID) puts an outlined shape over a curve, Join(mesh, curveID, pointID)
-- appends an existing point to a curve; xy and expect_reports are those of kavocasecheck.lua.
local cases = {}
local function case(name, fn) cases[#cases + 1] = { name, fn } end

local function counts(mesh)
  return string.format("%d %d %d %d", mesh:CountPoints(), mesh:CountCurves(), mesh:CountShapes(), mesh:CountGroups())
end

-- A mesh of separate two-point curves, the first point of each at the given places and the
-- second one unit right of it; nothing selected.
local function curves(...)
  local mesh = NewMesh()
  for _, at in ipairs({ ... }) do
    mesh:AddLonePoint(vector2(at[1], at[2]), 0)
    mesh:AppendPoint(vector2(at[1] + 1, at[2]), 0)
  end
  mesh:SelectNone()
  return mesh
end

local function selected(mesh)
  local flags = {}
  for i = 0, mesh:CountPoints() - 1 do flags[#flags + 1] = mesh:Point(i).fSelected and "1" or "0" end
  return table.concat(flags)
end

case("elements outside the lists report and give nil, without wrapping", function()
  local mesh = curves({ 0, 0 })
  AddShape(mesh, 0)
  mesh:SelectAll()
  mesh:AddGroup("g")
  expect_eq(counts(mesh), "2 1 1 1", "the mesh")
  for _, kind in ipairs({ { "Point", 2 }, { "Curve", 1 }, { "Shape", 1 }, { "Group", 1 } }) do
    local name, n = kind[1], kind[2]
    local text = "K_Mesh:" .. name .. " - out of range"
    expect_reports({
      { function() return mesh[name](mesh, -1) end, text, { nil } },
      { function() return mesh[name](mesh, n) end, text, { nil } },
    })
    expect(mesh[name](mesh, n - 1) ~= nil, name .. " of the last index")
  end
  local empty = NewMesh()
  expect_reports({ { function() return empty:Point(0) end, "K_Mesh:Point - out of range", { nil } } })
end)

case("a lone point waits for the next appended point", function()
  local mesh = NewMesh()
  mesh:AppendPoint(vector2(4, 4), 0)
  expect_eq(counts(mesh), "0 0 0 0", "appending to nothing")
  mesh:AddLonePoint(vector2(0, 0), 0)
  expect_eq(counts(mesh), "0 0 0 0", "a lone point adds nothing")
  mesh:AppendPoint(vector2(1, 0), 0)
  expect_eq(counts(mesh), "2 1 0 0", "the first append makes a curve")
  expect_eq(xy(mesh:Point(0).fPos) .. " " .. xy(mesh:Point(1).fPos), "0.0000 0.0000 1.0000 0.0000", "from the lone point")
  mesh:AppendPoint(vector2(2, 0), 0)
  expect_eq(counts(mesh), "3 1 0 0", "a further append continues it")
  expect_eq(mesh:Curve(0):CountPoints(), 3, "on that curve")
  expect_eq(mesh:Curve(0):Point(2), mesh:Point(2), "at its end")
  -- Left set over other edits, the pending point starts the next curve.
  mesh:AddLonePoint(vector2(7, 7), 0)
  mesh:SelectAll()
  mesh:PrepMovePoints()
  mesh:AppendPoint(vector2(8, 7), 0)
  expect_eq(counts(mesh), "5 2 0 0", "a second curve")
  expect_eq(xy(mesh:Point(3).fPos), "7.0000 7.0000", "from the pending place")
  expect_eq(mesh:Curve(1):CountPoints(), 2, "of two points")
end)

case("the two forms of AddPoint", function()
  local mesh = NewMesh()
  mesh:AddPoint(vector2(2, 3), -1, 0)
  expect_eq(counts(mesh), "2 1 0 0", "a new curve")
  for i = 0, 1 do expect_eq(xy(mesh:Point(i).fPos), "2.0000 3.0000", "point " .. i .. " at pos") end
  expect_eq(selected(mesh), "01", "the new end is selected")

  mesh = curves({ 0, 0 })
  mesh:Point(0).fParent = 4
  mesh:AddPoint(vector2(0.5, 1), 0, 0, 0)
  expect_eq(counts(mesh), "3 1 0 0", "inserted")
  expect_eq(mesh:Curve(0):Point(1), mesh:Point(2), "after point 0 of the curve")
  expect_eq(mesh:Point(2).fParent, 4, "with that point's binding")
  expect_reports({
    { function() return mesh:AddPoint(vector2(0, 0), 1, 0, 0) end, "K_Mesh:Curve - out of range", {} },
    { function() return mesh:AddPoint(vector2(0, 0), -1, 0, 0) end, "K_Mesh:Curve - out of range", {} },
    { function() return mesh:AddPoint(vector2(0, 0), 0, 3, 0) end, "K_Curve:AddPoint - out of range", {} },
    { function() return mesh:AddPoint(vector2(0, 0), 3, 0) end, "K_Mesh:AddPoint - out of range", {} },
    { function() return mesh:AddPoint(vector2(0, 0), -2, 0) end, "K_Mesh:AddPoint - out of range", {} },
  })
  expect_eq(counts(mesh), "3 1 0 0", "nothing added")
  expect_error(function() mesh:AddPoint(vector2(0, 0), 0, 0, "x") end,
               { "error in function 'AddPoint'.", "argument #5 is 'string'; '[no object]' expected." }, "neither form")
  expect_error(function() mesh:AddPoint(nil, -1, 0) end, { "argument #2 is 'nil'; 'QV_Vector2' expected." }, "nil pos")
  expect_eq(counts(mesh), "3 1 0 0", "nothing added by the errors")
end)

case("welding points", function()
  local mesh = curves({ 0, 0 })
  mesh:AppendPoint(vector2(2, 0), 0)
  expect_reports({
    { function() return mesh:WeldPoints(2, 2, 0) end, "K_Mesh:WeldPoints - can't weld a point to itself", { false } },
    { function() return mesh:WeldPoints(0, 3, 0) end, "K_Mesh:WeldPoints - out of range", { false } },
    { function() return mesh:WeldPoints(-1, 0, 0) end, "K_Mesh:WeldPoints - out of range", { false } },
  })
  expect_eq(counts(mesh), "3 1 0 0", "unchanged")
  local pair = curves({ 0, 0 })
  expect_reports({ { function() return pair:WeldPoints(0, 1, 0) end, nil, { false } } })
  expect_eq(counts(pair), "2 1 0 0", "a two-point curve stays")
  local two = curves({ 0, 0 }, { 5, 0 })
  expect_reports({ { function() return two:WeldPoints(1, 2, 0) end, nil, { true } } })
  expect_eq(two:CountPoints(), 3, "one point fewer")
end)

case("edits outside the lists report and change nothing", function()
  local mesh = curves({ 0, 0 })
  mesh:AppendPoint(vector2(2, 0), 0)
  AddShape(mesh, 0)
  local before = counts(mesh)
  expect_reports({
    { function() return mesh:DeletePoint(3) end, "K_Mesh:DeletePoint - out of range", {} },
    { function() return mesh:DeletePoint(-1) end, "K_Mesh:DeletePoint - out of range", {} },
    { function() return mesh:DeleteEdge(1, 0, 0) end, "K_Mesh:DeleteEdge - out of range", {} },
    { function() return mesh:DeleteEdge(0, 3, 0) end, "K_Mesh:DeleteEdge - out of range", {} },
    { function() return mesh:DeleteShape(1) end, "K_Mesh:DeleteShape - out of range", {} },
    { function() return mesh:ArePointsAdjacent(0, 5) end, "K_Mesh:ArePointsAdjacent - out of range", { false } },
    { function() return mesh:ArePointsAdjacent(0, 1) end, nil, { true } },
    { function() return mesh:SimplifyCurve(1, 0.1) end, "K_Mesh:SimplifyCurve - out of range", {} },
    { function() return mesh:LowerShape(1, false) end, "K_Mesh:LowerShape - out of range", {} },
    { function() return mesh:RaiseShape(-1, true) end, "K_Mesh:RaiseShape - out of range", {} },
  })
  expect_eq(counts(mesh), before, "counts")
  expect_eq(mesh:Curve(0):CountPoints(), 3, "the curve")
end)

case("shape order", function()
  local mesh = curves({ 0, 0 }, { 0, 2 }, { 0, 4 }, { 0, 6 })
  local shapes = {}
  for c = 0, 3 do shapes[c] = AddShape(mesh, c) end
  local function order()
    local ids = {}
    for c = 0, 3 do ids[#ids + 1] = tostring(mesh:ShapeID(shapes[c])) end
    return table.concat(ids, " ")
  end
  mesh:LowerShape(0, false)
  mesh:RaiseShape(3, false)
  mesh:RaiseShape(3, true)
  expect_eq(order(), "0 1 2 3", "the ends stay")
  mesh:LowerShape(3, true)
  expect_eq(order(), "1 2 3 0", "shape 3 to the bottom, 0 to 2 up")
  mesh:RaiseShape(0, false)
  expect_eq(order(), "0 2 3 1", "one place up")
  mesh:RaiseShape(0, true)
  expect_eq(order(), "3 1 2 0", "to the top")
end)

case("ids of elements, -1 for nil or a stranger", function()
  local mesh = curves({ 0, 0 }, { 0, 2 })
  AddShape(mesh, 0)
  mesh:SelectAll()
  mesh:AddGroup("all")
  local other = curves({ 0, 0 }, { 0, 2 })
  AddShape(other, 1)
  other:SelectAll()
  other:AddGroup("all")
  expect_eq(mesh:IsCurveValid(mesh:Curve(0)), 0, "the first curve")
  expect_eq(mesh:IsCurveValid(mesh:Curve(1)), 1, "the second")
  expect_eq(mesh:IsCurveValid(other:Curve(0)), -1, "another mesh's")
  expect_eq(mesh:IsCurveValid(nil), -1, "nil")
  local rows = {
    { "PointID", "Point", 3 }, { "CurveID", "Curve", 1 }, { "ShapeID", "Shape", 0 }, { "GroupID", "Group", 0 },
  }
  for _, r in ipairs(rows) do
    local id, get, last = r[1], r[2], r[3]
    expect_eq(mesh[id](mesh, mesh[get](mesh, last)), last, id .. " of its own")
    expect_eq(mesh[id](mesh, other[get](other, 0)), -1, id .. " of a stranger")
    expect_eq(mesh[id](mesh, nil), -1, id .. " of nil")
  end
  expect_error(function() mesh:PointID(mesh:Curve(0)) end, { "argument #2 is 'K_Curve'; 'K_Point' expected." },
               "another type")
end)

case("the closest point", function()
  expect_eq(NewMesh():ClosestPoint(vector2(0, 0)), -1, "an empty mesh")
  local mesh = NewMesh()
  mesh:AddPoint(vector2(0, 0), -1, 0)
  mesh:AddPoint(vector2(3, 0), -1, 0)
  local rows = {
    { vector2(1003, 0), -1, -1, -1 }, { vector2(0, -1000), -1, -1, -1 }, { vector2(1002, 0), -1, -1, 2 },
    { vector2(0.1, 0), -1, -1, 0 }, { vector2(0.1, 0), 0, -1, 1 }, { vector2(2.9, 0), -1, 1, 0 },
    { vector2(2.9, 0), -1, 2, 2 }, { vector2(2.9, 0), 2, 99, 3 }, { vector2(0, 0), 1, 1, 0 },
    { vector2(0, 0), 0, 0, -1 },
  }
  for i, r in ipairs(rows) do
    expect_eq(mesh:ClosestPoint(r[1], r[2], r[3]), r[4], "row " .. i)
  end
  expect_eq(mesh:ClosestPoint(vector2(2.9, 0)), 2, "exclude and last default to all points")
  expect_error(function() mesh:ClosestPoint(nil) end, { "argument #2 is 'nil'; 'QV_Vector2' expected." }, "nil")
end)

case("centre and bounds of the selection", function()
  local mesh = curves({ 1, 2 }, { 5, 8 })
  local lower, upper = vector2(7, 7), vector2(7, 7)
  mesh:SelectedBounds(lower, upper)
  expect_eq(xy(lower) .. " " .. xy(upper), "1000000.0000 1000000.0000 -1000000.0000 -1000000.0000", "nothing selected")
  local center = mesh:SelectedCenter()
  expect_eq(xy(center), "0.0000 0.0000", "centre of nothing")
  expect_eq(owned(center), true, "a new vector")
  mesh:Point(0).fSelected = true
  mesh:Point(3).fSelected = true
  mesh:SelectedBounds(lower, upper)
  expect_eq(xy(lower) .. " " .. xy(upper), "1.0000 2.0000 6.0000 8.0000", "two points")
  expect_eq(xy(mesh:SelectedCenter()), "3.5000 5.0000", "their centre")
end)

case("moves work from the saved positions", function()
  local mesh = curves({ 1, 2 }, { 5, 5 })
  mesh:Point(0).fSelected = true
  local keys = mesh:Point(0).fAnimPos:CountKeys()
  mesh:PrepMovePoints()
  local moves = {
    { function() mesh:TranslatePoints(vector2(1, 0)) mesh:TranslatePoints(vector2(1, 0)) end, "2.0000 2.0000" },
    { function() mesh:ScalePoints(2, 3, vector2(1, 0)) end, "1.0000 6.0000" },
    { function() mesh:RotatePoints(math.pi / 2, vector2(0, 0)) end, "-2.0000 1.0000" },
    { function() mesh:TransformPoints(vector2(10, 0), 2, 1, math.pi / 2, vector2(0, 0)) end, "8.0000 2.0000" },
  }
  for i, m in ipairs(moves) do
    m[1]()
    expect_eq(xy(mesh:Point(0).fPos), m[2], "move " .. i)
    expect_eq(xy(mesh:Point(0).fTempPos), "1.0000 2.0000", "saved place after move " .. i)
    for p = 1, 3 do expect_eq(mesh:Point(p).fPos.x == mesh:Point(p).fTempPos.x, true, "point " .. p .. " stays") end
    expect_eq(mesh:Point(0).fAnimPos:CountKeys(), keys, "no key from move " .. i)
  end
  local before = xy(mesh:Point(0).fPos)
  expect_error(function() mesh:TranslatePoints(nil) end, { "argument #2 is 'nil'; 'QV_Vector2' expected." }, "nil")
  expect_error(function() mesh:TransformPoints(vector2(1, 0), 1, 1, 0) end,
               { "argument #6 is '[no object]'; 'QV_Vector2' expected." }, "four arguments")
  expect_eq(xy(mesh:Point(0).fPos), before, "the errors move nothing")
end)

case("selection of points and shapes", function()
  local mesh = curves({ 0, 0 }, { 0, 2 }, { 0, 4 })
  local shape = AddShape(mesh, 0)
  mesh:Point(1).fSelected = true
  mesh:SelectAll()
  expect_eq(selected(mesh) .. tostring(shape.fSelected), "111111false", "all points, not the shape")
  shape.fSelected = true
  mesh:Point(2).fSelected = false
  mesh:SelectInverse()
  expect_eq(selected(mesh) .. tostring(shape.fSelected), "001000true", "inverse flips points only")
  mesh:SelectNone()
  expect_eq(selected(mesh) .. tostring(shape.fSelected), "000000false", "none clears shapes too")
  -- Curves 0, 1 and 2 hang together through points 1 and 3; the spread runs against the curve order.
  Join(mesh, 1, 1)
  Join(mesh, 2, 3)
  mesh:Point(4).fSelected = true
  mesh:SelectConnected()
  expect_eq(selected(mesh), "111111", "spread to the end of the chain")
end)

case("point groups by name", function()
  local mesh = curves({ 0, 0 }, { 0, 2 })
  mesh:AddGroup("none")
  expect_eq(mesh:CountGroups(), 0, "no group without a selection")
  mesh:Point(0).fSelected = true
  mesh:Point(1).fSelected = true
  mesh:AddGroup('a"b"')
  expect_eq(mesh:CountGroups(), 1, "a group")
  expect_eq(mesh:Group(0):Name(), "ab", "without quotes")
  mesh:SelectNone()
  mesh:Point(2).fSelected = true
  mesh:AddGroup("ab")
  expect_eq(mesh:CountGroups(), 1, "replaced")
  expect_eq(mesh:Group(0):CountPoints() .. " " .. tostring(mesh:Group(0):ContainsPointID(2)), "1 true", "its points")
  mesh:SelectNone()
  mesh:SelectGroup('a"b')
  expect_eq(selected(mesh), "0000", "quotes kept when selecting")
  mesh:Point(0).fSelected = true
  mesh:SelectGroup("ab")
  expect_eq(selected(mesh), "1010", "the group's points added")
  mesh:DeleteGroup("nothing")
  expect_eq(mesh:CountGroups(), 1, "an unknown name")
  mesh:DeleteGroup('"ab"')
  expect_eq(mesh:CountGroups(), 0, "quotes dropped when deleting")
end)

case("curve interpretation and clearing", function()
  local mesh = curves({ 0, 0 })
  mesh:SetCurveInterpretation(5)
  expect_eq(mesh:CurveInterpretation(), 5, "stored as given")
  mesh:SetCurveInterpretation(KAVO.CURVE_INTERP_LEGACY)
  expect_eq(mesh:CurveInterpretation(), KAVO.CURVE_INTERP_LEGACY, "the legacy value")
  local other = curves({ 0, 0 })
  local kept = AddShape(other, 0)
  AddShape(mesh, 0)
  mesh:SelectAll()
  mesh:AddGroup("g")
  KAVO.KavoGlobals.NewShapeProperties = kept
  mesh:Clear()
  expect_eq(counts(mesh), "0 0 0 0", "cleared")
  expect_eq(KAVO.KavoGlobals.NewShapeProperties, kept, "another mesh's shape stays named")
  local named = curves({ 1, 1 })
  KAVO.KavoGlobals.NewShapeProperties = AddShape(named, 0)
  named:Clear()
  expect_eq(KAVO.KavoGlobals.NewShapeProperties, nil, "its own shape no longer named")
end)

case("bone names, matrices and fields", function()
  local bone = NewBone()
  expect_eq(bone:Name(), nil, "no name")
  bone:SetName('up"per" arm')
  expect_eq(bone:Name(), "upper arm", "quotes dropped")
  expect_eq(bone.fName:Buffer(), "upper arm", "the field")
  local m = QV.Matrix()
  m:Identity()
  m:Scale(2, 3, 1)
  m:Translate(4, 5, 0)
  bone.fRestMatrix = m
  local probe = vector2(1, 1)
  m:Transform(probe)
  local expected = xy(probe)
  m:Identity()
  local moved = vector2(1, 1)
  bone.fRestMatrix:Transform(moved)
  expect_eq(xy(moved), expected, "the bone keeps the copy")
  expect(expected ~= "1.0000 1.0000", "a matrix that moves the probe")

  local source = NewBone()
  source.fAnimAngle:SetValue(0, 0.5)
  source.fIKLock:SetValue(0, true)
  source.fIKParentTarget:SetValue(0, vector2(3, 4))
  bone.fAnimAngle = source.fAnimAngle
  bone.fIKLock = source.fIKLock
  bone.fIKParentTarget = source.fIKParentTarget
  source.fAnimAngle:SetValue(0, 0.9)
  source.fIKLock:SetValue(0, false)
  source.fIKParentTarget:SetValue(0, vector2(0, 0))
  expect_eq(bone.fAnimAngle.value, 0.5, "angle copied")
  expect_eq(bone.fIKLock.value, true, "lock copied")
  expect_eq(xy(bone.fIKParentTarget.value), "3.0000 4.0000", "target copied")
  expect(bone.fAnimAngle ~= source.fAnimAngle, "two channels")

  local pos = bone.fPos
  pos.x = 6
  bone.fOffset.y = 2
  expect_eq(bone.fPos.x, 6, "a reference into the bone")
  expect_eq(bone.fOffset.y, 2, "fOffset too")
  bone.fTempPos = vector2(1, 2)
  expect_eq(xy(bone.fTempPos), "1.0000 2.0000", "vectors assigned by copy")
  bone.fParent = 3
  bone.fLength = 2.5
  bone.fConstraints = true
  expect_eq(bone.fParent .. " " .. bone.fLength .. " " .. tostring(bone.fConstraints), "3 2.5 true", "plain fields")
  expect_error(function() bone.fRestMatrix = nil end, { "invalid type in variable assignment." }, "nil matrix")
end)

case("self and argument errors", function()
  local mesh = NewMesh()
  local calls = {
    { function() KAVO.K_Mesh.Point(nil, 0) end, "invalid 'self' in function 'GetPoint'" },
    { function() KAVO.K_Mesh.Clear(nil) end, "invalid 'self' in function 'Empty'" },
    { function() KAVO.K_Mesh.CountPoints(nil) end, "invalid 'self' in function 'GetNumPoints'" },
    { function() KAVO.K_Mesh.IsCurveValid(nil, nil) end, "invalid 'self' in function 'IsCurveValid'" },
    { function() KAVO.K_Bone.Name(nil) end, "invalid 'self' in function 'BoneName'" },
    { function() KAVO.K_Bone.SetName(nil, "x") end, "invalid 'self' in function 'SetName'" },
    { function() mesh:Point() end, "error in function 'Point'.\n     argument #2 is '[no object]'; 'number' expected." },
    { function() mesh:LowerShape(0) end, "error in function 'LowerShape'.\n     argument #3 is '[no object]'; 'boolean' expected." },
    { function() mesh:AddLonePoint(vector2(0, 0)) end, "error in function 'AddLonePoint'.\n     argument #3 is '[no object]'" },
    { function() mesh:WeldPoints(0, 1) end, "error in function 'WeldPoints'." },
  }
  for i, c in ipairs(calls) do expect_error(c[1], { c[2] }, "call " .. i) end
  expect_eq(counts(mesh), "0 0 0 0", "the errors add nothing")
end)

return cases
