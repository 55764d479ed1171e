-- The mesh elements and styles as scripts see them. Fresh() builds the drawing the test file
-- describes (globals Layer, Other, Open, Closed, Single, Empty, Branch, Loose, Tri, Line, Arm,
-- OtherCurve; P(i) is point i); RangeLines() lists the console's red lines; NewStyle(name)
-- makes a style bound to the host's brush, DeleteStyle(style) deletes it; EffectTypes(style)
-- gives its three slots as "2 - 4", SharesEffect(a, b) whether two styles share an effect,
-- BoundToHostBrush(style) whether it holds the host brush's binding, PlaceGradient(style) puts a
-- position-dependent effect in a fill slot and Profile(curve) gives the profile link.
local cases = {}
local function case(name, fn) cases[#cases + 1] = { name, fn } end

local SMOOTH = KAVO.SMOOTH

local function color(r, g, b, a)
  local c = QV.rgb_color()
  c.r, c.g, c.b, c.a = r, g, b, a or 255
  return c
end

case("counts and the wrapping of points and curvatures", function()
  Fresh()
  for _, c in ipairs({ { Open, 4, 3 }, { Closed, 3, 3 }, { Single, 1, 0 }, { Empty, 0, -1 } }) do
    expect_eq(c[1]:CountPoints(), c[2], "points")
    expect_eq(c[1]:CountSegments(), c[3], "segments of " .. c[2] .. " points")
  end
  expect_eq(Open:Point(-1), P(3), "-1 is the last point")
  expect_eq(Open:Point(4), P(0), "n is point 0")
  expect_eq(Closed:Point(-4), P(6), "-4 of three")
  expect_eq(tolua.type(Open:Curvature(-1)), "AnimVal", "a curvature channel")
  expect_eq(Open:Curvature(7), Open:Curvature(3), "curvatures wrap")
  expect_eq(Open:Curvature(0).value, SMOOTH, "its value")
  expect_reports({
    { function() return Empty:Point(0) end, "K_Curve:Point - out of range", { nil } },
    { function() return Empty:Curvature(2) end, "K_Curve:Curvature - out of range", { nil } },
  })
  expect_eq(P(7):CountCurves(), 2, "a point on two curves")
  expect_eq(Loose:CountCurves(), 0, "a point on none")
  expect_eq(Tri:CountEdges(), 3, "edges")
  expect_eq(Arm:CountPoints(), 3, "group entries")
end)

case("segment indexes outside the curve report and give the neutral value", function()
  Fresh()
  local p0, p1, p2, p3 = vector2(9, 9), vector2(9, 9), vector2(9, 9), vector2(9, 9)
  local n = Open:CountPoints()
  local fresh = function() return QV.Vector2() end
  expect_reports({
    { function() return Open:IsSegmentOn(n) end, "K_Curve:IsSegmentOn - out of range", { false } },
    { function() return Open:IsSegmentOn(-1) end, "K_Curve:IsSegmentOn - out of range", { false } },
    { function() return Open:IsSegmentOn(n - 1) end, nil, { true } },
    { function() return Open:SetSegmentOn(n, false) end, "K_Curve:SetSegmentOn - out of range", {} },
    { function() return Open:SetSegmentOn(-1, false) end, "K_Curve:SetSegmentOn - out of range", {} },
    { function() return Open:SetCurvature(n, 0.5, 0) end, "K_Curve:SetCurvature - out of range", {} },
    { function() return Open:SetCurvature(-1, 0.5, 3) end, "K_Curve:SetCurvature - out of range", {} },
    { function() return Open:GetCurvature(n, 0) end, "K_Curve:GetCurvature - out of range", { SMOOTH } },
    { function() return Empty:GetCurvature(0, 0) end, "K_Curve:GetCurvature - out of range", { SMOOTH } },
    { function() return Open:GetControlPoints(n, p0, p1, p2, p3) end, "K_Curve:GetControlPoints - out of range", {} },
    { function() return Open:SegmentLength(n + 1) end, "K_Curve:SegmentLength - out of range", { 0 } },
    { function() return Empty:SegmentLength(0) end, "K_Curve:SegmentLength - out of range", { 0 } },
    { function() return Open:IsPointOnSegment(0, n) end, nil, { false } },
    { function() return Tri:GetEdge(3, 7, 9) end, "K_Shape::GetEdge - out of range", { 7, 9 } },
    { function() return Tri:GetEdge(-1, 7, 9) end, "K_Shape::GetEdge - out of range", { 7, 9 } },
    { function() return Tri:GetEdge(1, 7, 9) end, nil, { 1, 1 } },
    { function() return Tri:ContainsPoint(-1) end, "K_Mesh:Point - out of range", { false } },
    { function() return Tri:ContainsPoint(99) end, "K_Mesh:Point - out of range", { false } },
    { function() return Loose:Curve(0, 5) end, "K_Point:Curve - out of range", { nil, 5 } },
    { function() return Arm:Point(3) end, "K_PointGroup:Point - out of range", { nil } },
    { function() return Arm:Point(-1) end, "K_PointGroup:Point - out of range", { nil } },
    { function() return Arm:Point(2) end, "K_Mesh:Point - out of range", { nil } },
  })
  for _, v in ipairs({ p0, p1, p2, p3 }) do expect_eq(xy(v), "9.0000 9.0000", "vectors left as they were") end
  for seg = 0, n - 1 do expect_eq(Open:IsSegmentOn(seg), true, "segment " .. seg .. " still on") end
  for i = 0, n - 1 do
    expect_eq(Open:Curvature(i):CountKeys(), 1, "no key added to curvature " .. i)
    expect_eq(Open:Curvature(i).value, SMOOTH, "curvature " .. i)
  end
end)

case("segment queries without a neutral value of their own give false or a new (0, 0)", function()
  Fresh()
  for i = 0, 3 do P(i).fSelected = true end
  local target = vector2(0, 0)
  for _, c in ipairs({ { Open, 4 }, { Open, -1 }, { Empty, 0 } }) do
    local curve, seg = c[1], c[2]
    expect_reports({
      { function() return curve:IsSegmentSelected(seg) end, "K_Curve:IsSegmentSelected - out of range", { false } },
    })
    for _, call in ipairs({ { function() return curve:PointOnSegment(seg, 0) end, "PointOnSegment" },
                            { function() return curve:ClosestPointOnSegment(seg, target, true) end,
                              "ClosestPointOnSegment" } }) do
      local count = #RangeLines()
      local v = call[1]()
      expect_eq(RangeLines()[count + 1], "K_Curve:" .. call[2] .. " - out of range", call[2] .. " text")
      expect_eq(xy(v), "0.0000 0.0000", call[2] .. " of segment " .. seg)
      expect_eq(owned(v), true, call[2] .. " gives a new vector")
    end
  end
  expect_eq(Open:IsSegmentSelected(2), true, "a selected segment")
  P(3).fSelected = false
  expect_eq(Open:IsSegmentSelected(2), false, "one end unselected")
end)

case("a point's curves, end-point edges, curvature and position", function()
  Fresh()
  local rows = { { 0, Single, 0 }, { 1, Branch, 1 }, { 2, Single, 0 }, { -1, Branch, 1 }, { 2.9, Single, 0 } }
  for _, r in ipairs(rows) do
    local curve, where = P(7):Curve(r[1], 99)
    expect_eq(curve, r[2], "curve " .. r[1])
    expect_eq(where, r[3], "position on curve " .. r[1])
  end
  local ends = { { P(1), -1, -1 }, { P(0), 0, 0 }, { P(3), 0, 2 }, { P(7), -1, -1 }, { P(4), -1, -1 }, { Loose, -1, -1 } }
  for i, e in ipairs(ends) do
    local curveID, segID = e[1]:GetEndpointEdge(5, 6)
    expect_eq(curveID .. " " .. segID, e[2] .. " " .. e[3], "end-point edge " .. i)
    expect_eq(e[1]:IsEndpoint(), e[2] >= 0, "end point " .. i)
  end
  for c = 0, 4 do
    expect_eq(P(7):IsPointOnCurve(c), P(7):IsPointOnCurve(c, -1), "one argument is any position, curve " .. c)
  end
  expect_eq(P(7):IsPointOnCurve(4), true, "on Branch")
  expect_eq(P(7):IsPointOnCurve(4, 1), true, "at position 1")
  expect_eq(P(7):IsPointOnCurve(4, 0), false, "not at position 0")
  expect_eq(P(7):IsPointOnCurve(0), false, "not on Open")

  -- The value comes first, the frame second; every curve through the point gets it.
  P(7):SetCurvature(0.05, 3)
  expect_eq(Single:GetCurvature(0, 3), 0.05000000074505806, "Single at frame 3")
  expect_eq(Branch:GetCurvature(1, 3), 0.05000000074505806, "Branch at frame 3")
  expect_eq(Branch:GetCurvature(1, 0), SMOOTH, "frame 0 keeps its key")

  P(0):SetPos(vector2(4, 5), 6)
  expect_eq(xy(P(0).fPos), "0.0000 0.0000", "another frame leaves the current position")
  expect_eq(xy(P(0).fAnimPos:GetValue(6)), "4.0000 5.0000", "keyed at 6")
  P(0):SetPos(vector2(-1, 2), 0)
  expect_eq(xy(P(0).fPos), "-1.0000 2.0000", "the current frame moves the point")
  expect_error(function() P(0):SetPos(nil, 0) end,
               { "error in function 'SetPos'.\n     argument #2 is 'nil'; 'QV_Vector2' expected." }, "nil position")
  expect_eq(xy(P(0).fPos), "-1.0000 2.0000", "nothing changed")
end)

case("curve geometry: control points, samples, lengths and places along the curve", function()
  Fresh()
  local a = { vector2(0, 0), vector2(0, 0), vector2(0, 0), vector2(0, 0) }
  local b = { vector2(0, 0), vector2(0, 0), vector2(0, 0), vector2(0, 0) }
  Open:GetControlPoints(1, a[1], a[2], a[3], a[4], true)
  Open:GetControlPoints(1, b[1], b[2], b[3], b[4])
  for i = 1, 4 do expect_eq(xy(a[i]), xy(b[i]), "control point " .. i .. " whatever the flag") end
  expect_eq(xy(a[1]) .. " " .. xy(a[4]), "1.0000 0.0000 2.0000 1.0000", "the segment's ends")
  expect(xy(a[2]) ~= xy(a[1]), "a smooth point's handle")

  -- Closed is peaked: in the editing form its segments are straight, handles at the thirds.
  local c = Closed:ClosestPointOnSegment(0, vector2(5.33, 5))
  expect_near(c.x, 5.33, 1e-4, "t = 0.33")
  expect_eq(owned(c), true, "a new vector")
  expect_near(Closed:ClosestPointOnSegment(0, vector2(7, 0)).x, 6, 1e-4, "the samples reach t = 1")
  expect_eq(xy(Closed:ClosestPointOnSegment(0, vector2(5000, 0))), "0.0000 0.0000", "nothing within 1000")
  expect_eq(xy(Closed:PointOnSegment(1, 0.5)), "5.7500 0.5000", "the middle of segment 1")

  local length = Closed:CurveLength()
  local first, second = Closed:SegmentLength(0), Closed:SegmentLength(1)
  expect_near(first, 1, 1e-6, "segment 0")
  expect_near(length, 1 + 2 * math.sqrt(1.25), 1e-5, "the curve")
  local start, stop = Closed:GetSegmentRange(1, 0, 0)
  expect_near(start, first / length, 1e-6, "segment 1 starts")
  expect_near(stop, (first + second) / length, 1e-6, "segment 1 ends")
  local place = Closed:GetPercentLocation(0.1)
  expect_near(place.x, 5 + 0.1 * length, 1e-4, "linear along the straight editing form")
  expect_eq(owned(place), true, "a new place")
  local tangent = Closed:GetPercentTangent(0.1)
  expect_near(tangent.x, 0.0002 * length, 1e-5, "the difference over 0.0002, not normalised")
  expect_near(tangent.y, 0, 1e-6, "along segment 0")
  expect_eq(xy(Closed:GetPercentLocation(1)), "5.0000 0.0000", "1 on a closed curve is point 0")

  -- The wrap to point 0 only on a closed curve; the point before the segment.
  local rows = { { Open, 1, 0, true }, { Open, 0, 1, false }, { Open, 3, 2, true }, { Open, 0, 3, false },
                 { Closed, 4, 2, true }, { Closed, 6, 2, true }, { Closed, 5, 2, false }, { Closed, 4, 3, false } }
  for i, r in ipairs(rows) do expect_eq(r[1]:IsPointOnSegment(r[2], r[3]), r[4], "point on segment " .. i) end

  expect_eq(Empty:IsSelected(), true, "no points: all selected")
  expect_eq(Open:IsPartiallySelected(), false, "none selected")
  P(2).fSelected = true
  expect_eq(Open:IsPartiallySelected(), true, "one selected")
  expect_eq(Open:IsSelected(), false, "not all")
end)

case("curvature and segment flags in range, profile links and the curve's fields", function()
  Fresh()
  Open:SetCurvature(1, 0.5, 6)
  expect_eq(Open:GetCurvature(1, 6), 0.5, "keyed at 6")
  expect_eq(Open:Curvature(1):CountKeys(), 2, "a second key")
  Open:SetSegmentOn(2, false)
  expect_eq(Open:IsSegmentOn(2), false, "segment 2 off")

  Open:SetProfileCurve(nil, Single)
  expect_eq(table.concat({ tostring(Profile(Open)), tostring(select(2, Profile(Open))) }, " "), "2 false",
            "nil: a curve of the same mesh")
  Open:SetProfileCurve(Other, OtherCurve)
  expect_eq(Profile(Open), 0, "the other layer's curve")
  expect_eq(select(2, Profile(Open)), true, "named with its layer")
  Open:SetProfileCurve(Layer, OtherCurve)
  expect_eq(Profile(Open), -1, "not in that layer")
  expect_error(function() Open:SetProfileCurve(Tri, Single) end,
               { "argument #2 is 'K_Shape'; 'KavoLayer' expected." }, "a shape for a layer")

  Open.fClosed = true
  expect_eq(Open:CountSegments(), 4, "closed")
  Open.fProfileRepeat = 3.7
  expect_eq(Open.fProfileRepeat, 3, "truncated")
  Open.fEndPercent:SetValue(5, 0.5)
  Open.fStartPercent = Open.fEndPercent
  Open.fEndPercent:SetValue(9, 0.7)
  expect_eq(Open.fStartPercent:CountKeys(), 2, "a copy of the keys then")
  expect_eq(Open.fStartPercent:GetValue(5), 0.5, "and their values")
  expect_error(function() Open.fStartPercent = nil end,
               { "invalid type in variable assignment.\n     value is 'nil'; 'AnimVal' expected." }, "nil channel")
  expect_eq(Open.fStartPercent:CountKeys(), 2, "kept")
end)

case("point fields: references on read, copies on assignment", function()
  Fresh()
  local pos = P(2).fPos
  expect_eq(owned(pos), false, "a reference")
  pos.x = 7
  expect_eq(P(2).fPos.x, 7, "changing x moves the point")
  local v = vector2(1, 2)
  P(2).fPos = v
  v.x = 3
  expect_eq(xy(P(2).fPos), "1.0000 2.0000", "assigned by copy")
  P(2).fTempPos = v
  expect_eq(P(2).fTempPos.x, 3, "saved position")

  P(1).fWidth:SetValue(4, 0.5)
  P(0).fWidth = P(1).fWidth
  P(1).fWidth:SetValue(8, 0.7)
  expect_eq(P(0).fWidth:CountKeys(), 2, "a key added to the source later stays there")
  expect_eq(P(1).fWidth:CountKeys(), 3, "the source")
  expect_eq(P(0).fWidth:GetValue(4), 0.5, "the copied key")
  P(3).fAnimPos:SetValue(2, vector2(6, 6))
  P(0).fAnimPos = P(3).fAnimPos
  P(3).fAnimPos:SetValue(9, vector2(1, 1))
  expect_eq(P(0).fAnimPos:CountKeys(), 2, "position channel copied")
  expect_eq(xy(P(0).fAnimPos:GetValue(2)), "6.0000 6.0000", "with its value")

  local errors = {
    { function() P(0).fPos = nil end, "'QV_Vector2' expected." },
    { function() P(0).fWidth = nil end, "'AnimVal' expected." },
    { function() P(0).fWidth = P(0).fAnimPos end, "value is 'AnimVec2'; 'AnimVal' expected." },
    { function() P(0).fParent = "x" end, "value is 'string'; 'number' expected." },
  }
  for i, e in ipairs(errors) do
    expect_error(e[1], { "invalid type in variable assignment.", e[2] }, "assignment " .. i)
  end
  expect_eq(xy(P(0).fPos), "0.0000 0.0000", "position kept")
  expect_eq(P(0).fWidth:CountKeys(), 2, "width kept")
  P(0).fParent = 2.9
  P(0).fTempWidth = 0.1
  P(0).fPrevSelected = true
  expect_eq(P(0).fParent .. " " .. tostring(P(0).fPrevSelected), "2 true", "plain fields")
  expect_eq(P(0).fTempWidth, 0.10000000149011612, "a float")
end)

case("shape bounds, centre and effect handles", function()
  Fresh()
  P(6):SetPos(vector2(7, 3), 5)
  local min, max = vector2(0, 0), vector2(0, 0)
  Tri:ShapeBounds(min, max)
  expect_eq(xy(min) .. " " .. xy(max), "5.0000 0.0000 6.0000 1.0000", "at the current positions")
  Tri:ShapeBounds(min, max, 5)
  expect_eq(xy(min) .. " " .. xy(max), "5.0000 0.0000 7.0000 3.0000", "at frame 5")
  Tri:ShapeBounds(min, max, 0)
  expect_eq(xy(max), "6.0000 1.0000", "at frame 0")
  Tri.fEffectOffset.value = vector2(1, 2)
  local rows = { { Tri:ShapeCenter(), "5.5000 0.5000" }, { Tri:EffectHandle1(), "6.5000 2.5000" },
                 { Tri:EffectHandle2(), "6.5000 3.0000" } }
  for i, r in ipairs(rows) do
    expect_eq(xy(r[1]), r[2], "handle " .. i)
    expect_eq(owned(r[1]), true, "handle " .. i .. " is new")
  end
  expect_error(function() Tri:ShapeBounds(min, max, "x") end,
               { "error in function 'ShapeBounds'.\n     argument #4 is 'string'; '[no object]' expected." },
               "the first form's error")
  expect_error(function() Tri:ShapeBounds(min) end, { "argument #3 is '[no object]'; 'QV_Vector2' expected." },
               "too few")

  expect_eq(Tri:ContainsEdge(1, 2), true, "its edge")
  expect_eq(Tri:ContainsEdge(0, 2), false, "Line's edge")
  expect_eq(Tri:ContainsPoint(5), true, "a corner")
  expect_eq(Tri:ContainsPoint(1), false, "a point of Open")
  expect_eq(Tri:AllPointsSelected(), false, "nothing selected")
  for i = 4, 6 do P(i).fSelected = true end
  expect_eq(Tri:AllPointsSelected(), true, "all three")
end)

case("shape names, style copies between shapes, plain shapes and position-dependent styles", function()
  Fresh()
  Tri:SetName('T"r"i')
  expect_eq(Tri:Name(), "Tri", "quotes taken out")
  expect_eq(Tri.fName:Buffer(), "Tri", "the field")
  Tri:SetName(nil)
  expect_eq(Tri:Name(), nil, "no name")
  Tri.fName = QV.String("again")
  expect_eq(Tri:Name(), "again", "assigned name")
  expect_error(function() Tri.fName = "plain" end, { "value is 'string'; 'QV_String' expected." }, "a plain string")

  local S = NewStyle("S")
  Tri.fMyStyle.fFillCol:SetValue(0, color(255, 0, 0))
  Tri.fMyStyle.fLineCol:SetValue(0, color(0, 255, 0))
  Tri.fInheritedStyle = S
  Line.fMyStyle.fFillCol:SetValue(0, color(0, 0, 255))
  Line:CopyStyleProperties(nil)
  Line:CopyStyleProperties(Line)
  expect_eq(Line.fInheritedStyle, nil, "nil and itself copy nothing")
  Line:CopyStyleProperties(Tri, true)
  expect_eq(Line.fMyStyle.fFillCol.value.b, 255, "noFill keeps the fill")
  expect_eq(Line.fMyStyle.fLineCol.value.g, 255, "the line is copied")
  expect_eq(Line.fInheritedStyle, S, "and the link")
  Line:CopyStyleProperties(Tri, false, true)
  expect_eq(Line.fMyStyle.fFillCol.value.r, 255, "noLine copies the fill")

  Tri.fInheritedStyleName = QV.String("S")
  Tri.fInheritedStyle2 = S
  Tri.fMyStyle:SetSoftEdge(0.1)
  Tri:RemoveStyles()
  expect_eq(Tri.fInheritedStyle, nil, "first link gone")
  expect_eq(Tri.fInheritedStyle2, nil, "second link gone")
  expect_eq(Tri.fInheritedStyleName:Buffer(), "", "name gone")
  expect_eq(EffectTypes(Tri.fMyStyle), "2 - -", "own effects stay")
  Tri.fInheritedStyle = S
  Tri.fMyStyle.fBrushName = QV.String("Chalk.png")
  Tri.fMyStyle:SetStrokeHalo(0.1, 0.2, color(1, 2, 3), false)
  Tri:MakePlain()
  expect_eq(Tri.fInheritedStyle, nil, "plain: no link")
  expect_eq(Tri.fMyStyle.fBrushName:Buffer(), "", "no brush")
  expect_eq(EffectTypes(Tri.fMyStyle), "- - -", "no effects")

  expect_eq(Tri:HasPositionDependentStyles(), false, "none")
  PlaceGradient(S)
  Tri.fInheritedStyle2 = S
  expect_eq(Tri:HasPositionDependentStyles(), true, "through the second inherited style")
  Tri.fInheritedStyle2 = nil
  expect_eq(Tri:HasPositionDependentStyles(), false, "nil clears the link")
end)

case("a style's effect setters and their slots", function()
  Fresh()
  local S, T = NewStyle("S"), NewStyle("T")
  local c = color(10, 20, 30)
  local steps = {
    { function() S:SetSoftEdge(0.1) end, S, "2 - -" },
    { function() S:SetShading(1, 0.2, 0.3, c) end, S, "2 0 -" },
    { function() S:SetShadow(1, 0.2, 0.3, c) end, S, "2 0 -" },
    { function() S:SetHalo(0.1, 0.2, c, true) end, S, "2 0 -" },
    { function() S:SetSoftEdge(0.5) end, S, "2 0 -" },
    { function() T:SetHalo(0.1, 0.2, c, nil) end, T, "4 - -" },
    { function() T:SetShadow(1, 0.2, 0.3, c) end, T, "4 11 -" },
    { function() T:SetStrokeSoftEdge(0.3) end, T, "4 11 2" },
    { function() T:SetStrokeHalo(0.1, 0.2, c, false) end, T, "4 11 4" },
    { function() T:SetStrokeSoftEdge(0.3) end, T, "4 11 2" },
  }
  for i, s in ipairs(steps) do
    s[1]()
    expect_eq(EffectTypes(s[2]), s[3], "step " .. i)
  end
  local R = NewStyle("R")
  local errors = {
    { function() R:SetHalo(0.1, 0.2, c) end, "argument #5 is '[no object]'; 'boolean' expected." },
    { function() R:SetShading(1, 2, 3, nil) end, "argument #5 is 'nil'; 'rgb_color' expected." },
    { function() R:SetShadow(1, 2, 3, QV.ColorVector()) end, "argument #5 is 'QV_ColorVector'; 'rgb_color' expected." },
  }
  for i, e in ipairs(errors) do expect_error(e[1], { e[2] }, "call " .. i) end
  expect_eq(EffectTypes(R), "- - -", "failed calls change nothing")
end)

case("fMyStyle takes a deep copy of the style assigned", function()
  Fresh()
  local S = NewStyle("Ink")
  S.fDefineFillCol = false
  S.fFillCol:SetValue(10, color(9, 8, 7))
  S.fDefineLineWidth = false
  S.fLineWidth = 0.25
  S.fDefineLineCol = false
  S.fLineCol:SetValue(0, color(1, 2, 3))
  S.fLineCaps = 0
  S.fBrushIsColor, S.fBrushAlign, S.fBrushRandomize, S.fBrushTint = true, true, false, false
  S.fBrushJitter, S.fBrushSpacing = 1.5, 0.75
  S:SetSoftEdge(0.1)
  S:SetStrokeHalo(0.1, 0.2, color(4, 5, 6), true)
  Tri.fMyStyle = S
  local mine = Tri.fMyStyle
  expect_eq(tolua.type(mine), "K_Style", "read as a style")
  expect_eq(mine.fName:Buffer(), "Ink", "name")
  local fields = { "fDefineFillCol", "fDefineLineWidth", "fLineWidth", "fDefineLineCol", "fLineCaps", "fBrushIsColor",
                   "fBrushAlign", "fBrushJitter", "fBrushSpacing", "fBrushRandomize", "fBrushTint" }
  for _, f in ipairs(fields) do expect_eq(mine[f], S[f], f) end
  expect_eq(mine.fBrushName:Buffer(), "Chalk.png", "brush name")
  expect_eq(BoundToHostBrush(mine), true, "brush binding")
  expect_eq(mine.fFillCol:CountKeys(), 2, "fill colour keys")
  expect_eq(mine.fLineCol.value.b, 3, "line colour")
  expect_eq(EffectTypes(mine), "2 - 4", "the effects in their slots")
  expect_eq(SharesEffect(mine, S), false, "copies of their own")

  S.fFillCol:SetValue(20, color(0, 0, 0))
  S:SetStrokeSoftEdge(0.4)
  expect_eq(mine.fFillCol:CountKeys(), 2, "a later key stays with the source")
  expect_eq(EffectTypes(mine), "2 - 4", "a later stroke effect too")
  DeleteStyle(S)
  expect_eq(EffectTypes(Tri.fMyStyle), "2 - 4", "the source deleted: the copy intact")
  expect_eq(Tri.fMyStyle.fName:Buffer(), "Ink", "its name too")

  local U = NewStyle("U")
  U:SetShadow(1, 2, 3, color(0, 0, 0))
  Tri.fMyStyle = U
  expect_eq(EffectTypes(Tri.fMyStyle), "11 - -", "the effects held before are released")
  Tri.fMyStyle:SetStrokeHalo(0.1, 0.2, color(0, 0, 0), false)
  expect_eq(EffectTypes(U), "11 - -", "the shape's setter leaves the source")
  expect_error(function() Tri.fMyStyle = nil end,
               { "invalid type in variable assignment.\n     value is 'nil'; 'K_Style' expected." }, "nil style")
  expect_error(function() Tri.fMyStyle = Line end, { "value is 'K_Shape'; 'K_Style' expected." }, "a shape")
  expect_eq(EffectTypes(Tri.fMyStyle), "11 - 4", "kept")

  -- An inherited style is referred to, never owned: the shape goes, the style stays.
  Tri.fInheritedStyle = U
  expect_eq(Tri.fInheritedStyle, U, "the same style")
  expect_eq(owned(Tri.fInheritedStyle), false, "not owned")
  Fresh()
  expect_eq(U.fName:Buffer(), "U", "the style outlives the shape")
end)

case("point groups: entries, their points and the name", function()
  Fresh()
  expect_eq(Arm:Name(), "arm", "name")
  expect_eq(Arm:Point(1), P(1), "entry 1")
  expect_eq(Arm:ContainsPointID(42), true, "an index outside the mesh is kept")
  expect_eq(Arm:ContainsPointID(2), false, "not there")
  Arm:AddPointID(5)
  Arm:AddPointID(5.8)
  expect_eq(Arm:CountPoints(), 5, "two more entries")
  expect_eq(Arm:Point(3), P(5), "the first 5")
  expect_eq(Arm:Point(4), P(5), "the second 5")
  Arm.fName = QV.String("")
  expect_eq(Arm:Name(), nil, "no name")
  expect_error(function() Arm.fName = nil end, { "value is 'nil'; 'QV_String' expected." }, "nil name")
end)

case("argument checks and self errors name the members", function()
  Fresh()
  local calls = {
    { function() P(0):Curve(0) end, "error in function 'Curve'.\n     argument #3 is '[no object]'; 'number' expected." },
    { function() P(0):GetEndpointEdge(0) end, "argument #3 is '[no object]'; 'number' expected." },
    { function() Open:GetSegmentRange(0, 0) end, "error in function 'GetSegmentRange'.\n     argument #4 is '[no object]'" },
    { function() Tri:GetEdge(0, 0) end, "error in function 'GetEdge'.\n     argument #4 is '[no object]'" },
    { function() Open:Point() end, "error in function 'Point'.\n     argument #2 is '[no object]'; 'number' expected." },
    { function() Open:IsSegmentOn(1, 2) end, "argument #3 is 'number'; '[no object]' expected." },
    { function() Open:GetControlPoints(0, vector2(0, 0), nil, vector2(0, 0), vector2(0, 0)) end,
      "argument #4 is 'nil'; 'QV_Vector2' expected." },
    { function() Open:GetControlPoints(0, vector2(0, 0), vector2(0, 0), vector2(0, 0), vector2(0, 0), 0) end,
      "argument #7 is 'number'; 'boolean' expected." },
    { function() KAVO.K_Point.Curve(nil, 0, 0) end, "invalid 'self' in function 'GetCurve'" },
    { function() KAVO.K_Point.CountCurves(nil) end, "invalid 'self' in function 'GetNumCurves'" },
    { function() KAVO.K_Curve.CountSegments(nil) end, "invalid 'self' in function 'GetNumSegments'" },
    { function() KAVO.K_Curve.IsPointOnSegment(nil, 0, 0) end, "invalid 'self' in function 'IsPointOnSegment'" },
    { function() KAVO.K_Curve.GetPercentLocation(nil, 0) end, "invalid 'self' in function 'GetPercentLocation'" },
    { function() KAVO.K_Shape.Name(nil) end, "invalid 'self' in function 'Name'" },
    { function() KAVO.K_Shape.CountEdges(nil) end, "invalid 'self' in function 'GetNumEdges'" },
    { function() KAVO.K_PointGroup.Name(nil) end, "invalid 'self' in function 'GroupName'" },
    { function() KAVO.K_PointGroup.Point(nil, 0) end, "invalid 'self' in function 'GetPoint'" },
    { function() KAVO.K_Style.SetSoftEdge(nil, 1) end, "invalid 'self' in function 'SetSoftEdge'" },
    { function() Open.Point(Tri, 0) end, "argument #1 is 'K_Shape'; 'K_Curve' expected." },
  }
  for i, c in ipairs(calls) do expect_error(c[1], { c[2] }, "call " .. i) end
  expect_eq(Open:Point("2"), P(2), "an index as text")
  expect_eq(Open:Point(-0.5), P(0), "truncated toward zero")
end)

return cases
