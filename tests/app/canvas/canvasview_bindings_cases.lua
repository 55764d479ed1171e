-- The canvas's script members. Fresh() gives a new canvas (the global view) over the squares of
-- curve 0 about (0, 0) and curve 1 about (0.4, 0), half side 0.4, with filled shapes 0 and 1, on
-- the current vector layer (the global layer); 75 pixels make a unit and the origin lies at pixel
-- (100, 75). State() describes the navigation state, Zoom() gives zoom, pan x, pan y and
-- rotation, Redraws() counts full redraws; the other host functions are described where the
-- test program defines them.
local cases = {}
local function case(name, fn) cases[#cases + 1] = { name, fn } end

-- The pixel of a world point.
local function at(x, y)
  return point(math.floor(100 + 75 * x + 0.5), math.floor(75 - 75 * y + 0.5))
end

local function results(...)
  return select("#", ...), { ... }
end

-- On segment 0 (the bottom edge) of curve 0 only.
local BOTTOM = point(80, 105)
local NOWHERE = point(5, 5)

case("pickers take their defaults: size 3, every shape", function()
  Fresh()
  -- Point 0 lies at (70, 105); its marker reaches 2 pixels, so size 3 reaches 4 pixels off.
  local nearPoint = point(70, 109)
  for _, c in ipairs({ { { nearPoint }, 0 }, { { nearPoint, 3 }, 0 }, { { nearPoint, 1 }, -1 },
                       { { NOWHERE }, -1 } }) do
    expect_eq(view:PickPoint(unpack(c[1])), c[2], "PickPoint with " .. #c[1] .. " arguments")
  end
  local overlap = at(0.2, 0)
  -- Shape 0 fills from x 71: 3 pixels off it counts with size 3 only.
  local besideShape = point(68, 75)
  for _, c in ipairs({ { { overlap }, 1 }, { { overlap, -1 }, 1 }, { { overlap, 0 }, 0 },
                       { { besideShape }, 0 }, { { besideShape, -1, 0 }, -1 }, { { NOWHERE }, -1 } }) do
    expect_eq(view:PickShape(unpack(c[1])), c[2], "PickShape case " .. _)
  end
  expect_eq(view:PickGlobalShape(overlap), Shape(1), "PickGlobalShape tests every shape")
  expect_eq(view:PickGlobalShape(overlap, 0), Shape(0), "PickGlobalShape up to shape 0")
  expect_eq(view:PickGlobalShape(NOWHERE), nil, "PickGlobalShape misses")
  expect_eq(view:PickGlobalLayer(besideShape), layer, "PickGlobalLayer with size 3")
  expect_eq(view:PickGlobalLayer(besideShape, 0), nil, "PickGlobalLayer with size 0")
  expect_eq(tolua.type(view:PickGlobalLayer(overlap)), "KavoLayer", "the layer's type")
end)

case("edge ids go in and come back after the result, curve first", function()
  Fresh()
  local n, r = results(view:PickEdge(BOTTOM, 0, 0))
  expect_eq(n, 2, "PickEdge results")
  expect_eq(r[1], -1, "segment 0 of curve 0 is passed over")
  expect_eq(r[2], -1, "no other segment there")
  n, r = results(view:PickEdge(BOTTOM, -1, -1))
  expect_eq(n, 2, "PickEdge results")
  expect_eq(r[1] .. " " .. r[2], "0 0", "nothing passed over")
  n, r = results(view:PickEdge(BOTTOM, "1", 2.9))
  expect_eq(r[1] .. " " .. r[2], "0 0", "ids as text and truncated")
  n, r = results(view:PickEdge(point(130, 90), -1, -1))
  expect_eq(r[1] .. " " .. r[2], "0 1", "the right edge of curve 0")
  expect_eq(table.concat({ view:PickEdge(NOWHERE, 1, 1) }, " "), "-1 -1", "a miss")
  -- Size 3 reaches an edge 3 pixels away; size 1 does not.
  expect_eq(table.concat({ view:PickEdge(point(80, 108), -1, -1) }, " "), "0 0", "default size")
  expect_eq(table.concat({ view:PickEdge(point(80, 108), -1, -1, 1) }, " "), "-1 -1", "size 1")

  n, r = results(view:PickGlobalEdge(BOTTOM, 7, 9))
  expect_eq(n, 3, "PickGlobalEdge results")
  expect_eq(r[1], layer, "the layer found")
  expect_eq(r[2] .. " " .. r[3], "0 0", "7 and 9 are ignored")
  n, r = results(view:PickGlobalEdge(BOTTOM, 0, 0))
  expect_eq(r[2] .. " " .. r[3], "0 0", "0 and 0 pass over nothing")
  n, r = results(view:PickGlobalEdge(NOWHERE, 0, 0))
  expect_eq(n, 3, "PickGlobalEdge results on a miss")
  expect_eq(r[1], nil, "no layer")
  expect_eq(r[2] .. " " .. r[3], "-1 -1", "no ids")
end)

case("PickEdgeAlongLine gives a new point where an edge was met, then the ids", function()
  Fresh()
  local from, to = point(80, 130), point(80, 80)
  local n, r = results(view:PickEdgeAlongLine(from, to, -1, -1, -1, -1))
  expect_eq(n, 3, "results")
  expect_eq(tolua.type(r[1]), "QV_Point", "the point's type")
  expect(owned(r[1]), "the script owns the point")
  expect(r[1].x >= 79 and r[1].x <= 81, "met at x " .. r[1].x)
  expect(r[1].y > 100 and r[1].y < 110, "met near the bottom edge, not at " .. r[1].y)
  expect_eq(r[2] .. " " .. r[3], "0 0", "the bottom edge of curve 0")
  -- The bottom edge of curve 0 passed over: the line meets nothing else.
  n, r = results(view:PickEdgeAlongLine(from, to, 0, 0, -1, -1))
  expect_eq(r[2] .. " " .. r[3], "-1 -1", "passed over")
  expect(not rawequal(r[1], from), "a copy of the start, not the start itself")
  expect(owned(r[1]), "the copy is the script's")
  expect_eq(r[1].x .. " " .. r[1].y, "80 130", "the start point")
  expect_eq(from.x .. " " .. from.y, "80 130", "the start is unchanged")
  -- The excluded range of curve 0 covers segments 0 to 1.
  n, r = results(view:PickEdgeAlongLine(from, to, 0, -1, 0, 1))
  expect_eq(r[2] .. " " .. r[3], "-1 -1", "the range is passed over")
end)

case("required arguments and the face picker's unused size", function()
  Fresh()
  expect_error(function() view:PickEdgeAlongLine(BOTTOM, NOWHERE, -1, -1) end,
               { "error in function 'PickEdgeAlongLine'.", "argument #6 is '[no object]'; 'number' expected." },
               "PickEdgeAlongLine without its range")
  expect_error(function() view:FloodSelect(at(0.1, 0)) end,
               { "error in function 'FloodSelect'.", "argument #3 is '[no object]'; 'number' expected." },
               "FloodSelect without a radius")
  expect_error(function() view:PickFace(BOTTOM, "many") end,
               { "error in function 'PickFace'.", "argument #3 is 'string'; 'number' expected." },
               "PickFace with a size that is no number")
  expect_eq(view:PickFace(BOTTOM), -1, "a vector layer has no faces")
  expect_eq(view:PickFace(BOTTOM, 100), -1, "a vector layer has no faces, whatever the size")
  Make3D()
  expect_eq(view:PickFace(BOTTOM), 7, "the 3D layer's face")
  expect_eq(view:PickFace(BOTTOM, 100), 7, "size 100 changes nothing")
  expect_error(function() view:PickFace(BOTTOM, 3, 3) end,
               { "argument #4 is 'number'; '[no object]' expected." }, "one argument too many")
end)

case("PickBone takes the pointer in layer units, the layer and exact", function()
  Fresh()
  local bones = Bones()
  local far, vec = point(190, 10), QV.Vector2()
  vec:Set(3, 3)
  expect_eq(view:PickBone(far, vec, nil, false), -1, "a nil layer")
  expect_eq(view:PickBone(far, vec, layer, false), -1, "a vector layer")
  expect_eq(view:PickBone(far, vec, bones, false), 0, "the nearest bone")
  expect_eq(view:PickBone(far, vec, bones, true), -1, "exact")
  expect_eq(view:PickBone(at(0.25, 0), vec, bones, true), 0, "on the bone")
  expect_eq(view:PickBone(at(0.25, 0.1), vec, bones, true, 2), -1, "7 pixels off with size 2")
  expect_eq(view:PickBone(at(0.25, 0.1), vec, bones, true), -1, "7 pixels off with size 3")
  expect_eq(view:PickBone(at(0.25, 0.05), vec, bones, true), 0, "4 pixels off with size 3")
  expect_eq(view:PickBone(at(0.25, 0.05), vec, bones, true, 0), -1, "4 pixels off with size 0")
end)

case("FloodSelect selects the points round the region under the pointer", function()
  Fresh()
  Select()
  view:FloodSelect(at(0.1, 0), 2)
  expect(SelectedCount() > 0, "points selected")
  Select(0, 1, 2)
  view:FloodSelect(NOWHERE, 2)
  expect_eq(SelectedCount(), 0, "outside every outline nothing is selected")
end)

case("Point2Vec uses the current layer's transform unless a matrix is given", function()
  Fresh()
  MoveLayer(0.5, 0)
  local v = view:Point2Vec(at(0, 0))
  expect_eq(tolua.type(v), "QV_Vector2", "the type")
  expect(owned(v), "the script owns the vector")
  expect_near(v.x, -0.5, 1e-4, "x in the layer")
  expect_near(v.y, 0, 1e-4, "y in the layer")
  local same = view:Point2Vec(at(0, 0), nil)
  expect_near(same.x, -0.5, 1e-4, "nil is no matrix")
  expect(not rawequal(v, same), "each call gives a new vector")
  local identity = QV.Matrix()
  identity:Identity()
  local world = view:Point2Vec(at(0, 0), identity)
  expect_near(world.x, 0, 1e-4, "the matrix given")
  local shifted = QV.Matrix()
  shifted:Identity()
  shifted:Translate(0, 1, 0)
  expect_near(view:Point2Vec(at(0, 0), shifted).y, -1, 1e-4, "through the given matrix's inverse")
  expect_error(function() view:Point2Vec(at(0, 0), vector2(1, 1)) end,
               { "error in function 'Point2Vec'.", "argument #3 is 'QV_Vector2'; 'QV_Matrix' expected." },
               "a vector is no matrix")
  -- Many owned vectors, all freed by the collector.
  for i = 1, 200 do view:Point2Vec(at(0, 0)) end
  for i = 1, 200 do view:PickEdgeAlongLine(NOWHERE, NOWHERE, -1, -1, -1, -1) end
  collectgarbage("collect")
end)

case("Graphics is the view's drawing context, lent and with the framework's members only", function()
  Fresh()
  local g = view:Graphics()
  expect_eq(tolua.type(g), "XGraphics", "the type")
  expect(rawequal(g, view:Graphics()), "one script object for one context")
  expect(not owned(g), "the view keeps it")
  expect_eq(rawget(KAVO.XGraphics, "SetColor"), nil, "no member of its own")
  expect(g.SetColor ~= nil and g.Clear ~= nil, "the framework's members")
  g:Clear(1, 2, 3, 255)
  local r, gr, b = Pixel(5, 5)
  expect_eq(r .. " " .. gr .. " " .. b, "1 2 3", "it draws into the canvas")
end)

case("ResetView frames the camera frame by default, the points or the selection", function()
  Fresh()
  Select(0, 1)
  -- The points span x -0.4 .. 0.8 and y -0.4 .. 0.4; points 0 and 1 lie on y = -0.4.
  for _, c in ipairs({ { {}, 0.9, 0, 0 }, { { 2 }, 0.9, 0, 0 }, { { 0 }, 2.0, -0.2, 0 },
                       { { 1 }, 0.9, 0, 0.4 } }) do
    view:SetQualityFlags(view:QualityFlags())
    SetRotation(1)
    view:ResetView(unpack(c[1]))
    local zoom, x, y, rotation = Zoom()
    local what = "ResetView(" .. table.concat(c[1], ", ") .. ")"
    expect_near(zoom, c[2], 1e-4, what .. " zoom")
    expect_near(x, c[3], 1e-4, what .. " pan x")
    expect_near(y, c[4], 1e-4, what .. " pan y")
    expect_eq(rotation, 0, what .. " rotation")
  end
  Select(0)
  view:ResetView(1)
  expect_near(Zoom(), 2.0, 1e-4, "one selected point: all points")
end)

case("RotateDown starts from the current rotation at the point", function()
  Fresh()
  view:RotateDown(at(0.5, 0))
  view:RotateMoved(at(0, 0.5))
  local _, _, _, quarter = Zoom()
  expect_near(quarter, math.pi / 2, 1e-3, "a quarter turn")
  SetRotation(0.25)
  view:RotateDown(point(100, 37))
  expect(string.find(State(), "drag 100 37 100 37", 1, true), "drag start and last: " .. State())
  expect(string.find(State(), "saved 0.0000 0.0000 0.2500", 1, true), "the accumulated rotation: " .. State())
  view:RotateMoved(point(100, 37))
  local _, _, _, rotation = Zoom()
  expect_near(rotation, 0.25, 1e-4, "turning from the rotation at the press")
end)

case("PanUp, RotateUp and OrbitUp check their point and change nothing", function()
  Fresh()
  view:PanDown(at(0, 0))
  view:PanMoved(at(0.2, 0))
  for _, name in ipairs({ "PanUp", "RotateUp", "OrbitUp" }) do
    local before = State()
    view[name](view, at(0.6, -0.3))
    expect_eq(State(), before, name .. " changes nothing")
    expect_error(function() view[name](view) end,
                 { "error in function '" .. name .. "'.", "argument #2 is '[no object]'; 'QV_Point' expected." },
                 name .. " without a point")
    expect_error(function() view[name](view, at(0, 0), 1) end,
                 { "argument #3 is 'number'; '[no object]' expected." }, name .. " with one argument too many")
    expect_error(function() view[name](view, nil) end,
                 { "argument #2 is 'nil'; 'QV_Point' expected." }, name .. " with nil")
  end
end)

case("the moves redraw, ZoomUp does not", function()
  Fresh()
  local counts = {}
  local function step(name, point)
    local before = Redraws()
    view[name](view, point)
    counts[#counts + 1] = name .. " " .. (Redraws() - before)
  end
  step("PanDown", at(0, 0))
  step("PanMoved", at(0.2, 0))
  step("ZoomDown", at(0, 0))
  step("ZoomMoved", at(0.4, 0))
  step("ZoomUp", at(0.4, 0))
  step("RotateDown", at(0.5, 0))
  step("RotateMoved", at(0, 0.5))
  expect_eq(table.concat(counts, ", "),
            "PanDown 0, PanMoved 1, ZoomDown 0, ZoomMoved 1, ZoomUp 0, RotateDown 0, RotateMoved 1", "redraws")
  -- With the zoom box ZoomUp zooms to the box, still without a redraw.
  KAVO.KavoGlobals.ZoomBox = true
  view:ZoomDown(at(0, 0))
  view:ZoomMoved(at(0.5, 0.5))
  local before, zoomBefore = Redraws(), Zoom()
  view:ZoomUp(at(0.9, 0.9))
  expect_eq(Redraws(), before, "ZoomUp does not redraw")
  expect(math.abs(Zoom() - zoomBefore) > 0.01, "but zooms to the box")
  KAVO.KavoGlobals.ZoomBox = false
  -- Orbiting turns the view into outside view.
  view:OrbitDown(at(0, 0))
  before = Redraws()
  view:OrbitMoved(at(0.3, 0))
  expect_eq(Redraws() - before, 1, "OrbitMoved redraws")
end)

case("quality flags are stored and used by the next DrawMe", function()
  Fresh()
  local before = Redraws()
  view:SetQualityFlags(12.8)
  expect_eq(view:QualityFlags(), 12, "read back")
  expect_eq(Redraws(), before, "storing does not redraw")
  expect(DrawnQuality() ~= 12, "nothing drawn yet")
  view:DrawMe()
  expect_eq(Redraws(), before + 1, "DrawMe redraws")
  expect_eq(DrawnQuality(), 12, "the next drawing uses them")
  view:Refresh()
  expect_eq(Redraws(), before + 1, "Refresh does not redraw")
end)

case("stereo needs a separation and a document", function()
  Fresh()
  SetSeparation(0)
  view:TurnStereoOn(true)
  expect_eq(view:IsStereoEnabled(), false, "no separation")
  expect_eq(view:IsStereoOn(), false, "stays off")
  SetSeparation(0.1)
  expect_eq(view:IsStereoEnabled(), true, "a separation")
  view:TurnStereoOn(true)
  expect_eq(view:IsStereoOn(), true, "on")
  view:TurnStereoOn(nil)
  expect_eq(view:IsStereoOn(), false, "nil is false")
  WithoutDocument(function()
    expect_eq(view:IsStereoEnabled(), false, "without a document")
  end)
  expect_error(function() view:TurnStereoOn(1) end, { "argument #2 is 'number'; 'boolean' expected." },
               "a number is no boolean")
end)

case("tracing follows the canvas", function()
  Fresh()
  expect_eq(view:IsTracingOn(), false, "off at first")
  expect_eq(view:IsTracingEnabled(), false, "no picture at first")
  local before = Redraws()
  view:SetTracingImage(TracingPicture())
  expect_eq(view:IsTracingOn(), true, "on")
  expect_eq(Redraws(), before + 1, "SetTracingImage redraws")
  expect_eq(view:IsTracingEnabled(), true, "the drawing loaded the picture")
  view:TurnTracingOn(false)
  expect_eq(view:IsTracingOn(), false, "off")
  expect_eq(Redraws(), before + 2, "TurnTracingOn redraws")
  view:SetTracingImage(nil)
  expect_eq(view:IsTracingEnabled(), false, "nil names no picture")
end)

case("DrawPreviewShape draws the selected outline", function()
  Fresh()
  KAVO.KavoGlobals.SelCol.r, KAVO.KavoGlobals.SelCol.g, KAVO.KavoGlobals.SelCol.b = 0, 250, 0
  local g = view:Graphics()
  g:Clear(0, 0, 0, 255)
  Select(0, 1, 2, 3)
  local before = Redraws()
  -- As inside a tool's DrawMe handler, with the view's transform.
  g:BeginDraw()
  view:DrawPreviewShape()
  g:EndDraw()
  expect_eq(Redraws(), before, "no redraw")
  local r, gr, b = Pixel(100, 105)
  expect_eq(r .. " " .. gr .. " " .. b, "0 250 0", "the bottom edge in the selection colour")
end)

case("a canvas has no view members, and errors name the member", function()
  Fresh()
  expect_error(function() view:Enable(true) end, { "attempt to call method 'Enable' (a nil value)" }, "Enable")
  expect_error(function() view:SetSize(10, 10) end, { "attempt to call method 'SetSize'" }, "SetSize")
  expect_error(function() KAVO.KavoView.PickBone(nil, BOTTOM, QV.Vector2(), nil, false) end,
               { "invalid 'self' in function 'PickBone'" }, "a nil view")
  expect_error(function() view:PickBone(BOTTOM) end,
               { "error in function 'PickBone'.", "argument #3 is '[no object]'; 'QV_Vector2' expected." },
               "PickBone without its vector")
  expect_error(function() view.DrawMe(layer) end,
               { "error in function 'DrawMe'.", "argument #1 is 'KavoLayer'; 'KavoView' expected." },
               "a layer is no view")
  expect_error(function() view:ResetView(2, 2) end,
               { "error in function 'ResetView'.", "argument #3 is 'number'; '[no object]' expected." },
               "ResetView with one argument too many")
end)

case("a view the program deleted is gone for scripts that kept it", function()
  Fresh()
  local g = view:Graphics()
  DeleteView()
  expect_error(function() view:DrawMe() end, {}, "the view")
  expect_error(function() g:SetColor(1, 2, 3, 4) end, {}, "its drawing context")
end)

return cases
