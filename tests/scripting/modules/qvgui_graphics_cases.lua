-- QV_Graphics in scripts: each case takes a context of the host's on a cleared 24 x 24 image
-- (TestGraphics), calls its members and looks at the context's fields and pixels, or compares
-- the picture with the one the framework draws for the same calls in C++.
local cases = {}
local function case(name, fn) cases[#cases + 1] = { name, fn } end

local Graphics = QV.GUI.QV_Graphics

local function point(x, y) local p = QV.Point() p.x = x p.y = y return p end
local function rect(l, t, r, b) local q = QV.Rect() q.left = l q.top = t q.right = r q.bottom = b return q end
local function color(r, g, b, a) local c = QV.rgb_color() c.r = r c.g = g c.b = b c.a = a return c end

local function expect_color(g, expected, what)
  local state = TestGraphicsState(g)
  expect_fields(state, { "r", "g", "b", "a" }, expected, what)
end

local function expect_pixel(g, x, y, expected, what)
  local r, gr, b, a = TestGraphicsPixel(g, x, y)
  local actual = string.format("%d %d %d %d", r, gr, b, a)
  expect_eq(actual, table.concat(expected, " "), what or string.format("pixel (%d, %d)", x, y))
end

local function expect_same_matrix(actual, expected, what)
  for i = 1, 16 do
    expect_near(actual[i], expected[i], 1e-5, (what or "matrix") .. " element " .. (i - 1))
  end
end

case("the size and the drawing settings", function()
  local g = TestGraphics()
  expect_eq(g:Width(), 24, "Width")
  expect_eq(g:Height(), 24, "Height")
  local rows = {
    { function() g:SetColor(255, 0, 0) end, { 255, 0, 0, 255 }, "three numbers" },
    { function() g:SetColor(1, 2, 3, 4) end, { 1, 2, 3, 4 }, "four numbers" },
    { function() g:SetColor(263, -1, 2.9, "128") end, { 7, 255, 2, 128 }, "low 8 bits of truncated numbers" },
    { function() g:SetColor(color(9, 8, 7, 6)) end, { 9, 8, 7, 6 }, "a colour" },
  }
  for _, row in ipairs(rows) do
    row[1]()
    expect_color(g, row[2], row[3])
  end
  g:SetPenWidth(2.9)
  expect_eq(TestGraphicsState(g).penWidth, 2, "SetPenWidth(2.9)")
  g:SetPenWidth(-1.5)
  expect_eq(TestGraphicsState(g).penWidth, -1, "SetPenWidth(-1.5)")
  g:SetSmoothing(true)
  expect_eq(TestGraphicsState(g).smoothing, true, "SetSmoothing(true)")
  g:SetSmoothing(nil)
  expect_eq(TestGraphicsState(g).smoothing, false, "SetSmoothing(nil)")
  g:SetBezierTolerance(0.1)
  local tolerance = TestGraphicsState(g).tolerance
  expect(tolerance ~= 0.1 and math.abs(tolerance - 0.1) < 1e-8, "the tolerance narrowed to single precision, got " .. tolerance)
end)

case("SetColor refuses what is neither a colour nor three or four numbers", function()
  local g = TestGraphics()
  g:SetColor(1, 2, 3, 4)
  local rows = {
    { function() g:SetColor(nil) end, { "error in function 'SetColor'.", "argument #2" } },
    { function() g:SetColor() end, { "error in function 'SetColor'.", "argument #2" } },
    { function() g:SetColor(point(1, 2)) end, { "error in function 'SetColor'.", "argument #2 is 'QV_Point'; 'const rgb_color' expected" } },
    { function() g:SetColor(1, 2) end, { "error in function 'SetColor'." } },
    { function() g:SetColor(1, 2, 3, 4, 5) end, { "error in function 'SetColor'." } },
    { function() g:SetColor(1, "red", 3) end, { "error in function 'SetColor'." } },
  }
  for i, row in ipairs(rows) do
    expect_error(row[1], row[2], "row " .. i)
  end
  expect_color(g, { 1, 2, 3, 4 }, "the colour after refused calls")
end)

case("MoveTo and LineTo truncate to whole pixels", function()
  local g = TestGraphics()
  g:SetColor(255, 255, 0)
  g:MoveTo(10.7, -3.2)
  local state = TestGraphicsState(g)
  expect_eq(state.penX, 10, "pen x")
  expect_eq(state.penY, -3, "pen y")
  g:MoveTo(1.9, 1.2)
  g:LineTo(5.5, 5.5)
  state = TestGraphicsState(g)
  expect_eq(state.penX, 5, "pen x after LineTo")
  expect_eq(state.penY, 5, "pen y after LineTo")
  for _, xy in ipairs({ { 1, 1 }, { 3, 3 }, { 5, 5 } }) do
    expect_pixel(g, xy[1], xy[2], { 255, 255, 0, 255 })
  end
  expect_pixel(g, 6, 6, { 0, 0, 0, 0 }, "no pixel past (5, 5)")
  expect_eq(TestPaintedPixels(g), 5, "the pixels of the line")
end)

case("Push and Pop stay within the 32 levels", function()
  local g = TestGraphics()
  g:Translate(3, 4)
  local base = TestMatrixElements(g)
  for i = 1, 40 do
    g:Push()
    expect_eq(TestGraphicsState(g).level, math.min(i, 31), "level after push " .. i)
  end
  expect_same_matrix(TestMatrixElements(g), base, "the matrix copied up")
  g:Translate(1, 1)
  for i = 1, 40 do
    g:Pop()
    expect_eq(TestGraphicsState(g).level, math.max(31 - i, 0), "level after pop " .. i)
  end
  expect_same_matrix(TestMatrixElements(g), base, "the matrix at level 0")
end)

case("CurrentTransform copies the matrix and ApplyMatrix multiplies as Matrix.Multiply does", function()
  local g = TestGraphics()
  g:Translate(3, 4)
  g:Scale(2, 0.5)
  local copy = g:CurrentTransform()
  expect_eq(TestCollectorOwns(copy), true, "a collected copy")
  expect_same_matrix(TestMatrixElements(copy), TestMatrixElements(g), "CurrentTransform")
  g:Translate(5, 5)
  expect(TestMatrixElements(copy)[13] ~= TestMatrixElements(g)[13], "the copy does not follow the context")

  local m = QV.Matrix()
  m:Rotate(2, 0.5)
  m:Translate(1, 2, 0)
  local expected = g:CurrentTransform()
  expected:Multiply(m)
  expect_eq(TestGraphicsState(g).axisAligned, true, "axis-aligned before")
  g:ApplyMatrix(m)
  expect_same_matrix(TestMatrixElements(g), TestMatrixElements(expected), "ApplyMatrix")
  expect_eq(TestGraphicsState(g).axisAligned, false, "axis-aligned after ApplyMatrix")

  local before = TestMatrixElements(g)
  expect_error(function() g:ApplyMatrix(nil) end, { "error in function 'ApplyMatrix'.", "argument #2" }, "nil")
  expect_error(function() g:ApplyMatrix(QV.Vector3()) end,
               { "error in function 'ApplyMatrix'.", "argument #2 is 'QV_Vector3'; 'const QV_Matrix' expected" }, "a vector")
  expect_same_matrix(TestMatrixElements(g), before, "the matrix after refused calls")
end)

case("CurrentScale follows the matrix", function()
  local g = TestGraphics()
  local plain = g:CurrentScale(false)
  expect(plain > 0, "a scale, got " .. plain)
  expect_eq(g:CurrentScale(true), plain, "divided by a zoom of 1")
  g:Scale(2, 2)
  expect_near(g:CurrentScale(false), 2 * plain, 1e-4, "after Scale(2, 2)")
end)

case("WorldToScreen and ScreenToWorld pick their form by the result object", function()
  local g = TestGraphics()
  local p = point(0, 0)
  expect_eq(g:WorldToScreen(vector2(3.4, 5.6), p), true, "in front of the eye")
  expect_fields(p, { "x", "y" }, { 3, 6 }, "the nearest pixel")
  local frame = vector2(0, 0)
  expect_eq(g:WorldToScreen(vector2(6, 18), frame), true, "the frame form")
  expect_fields(frame, { "x", "y" }, { -0.5, -0.5 }, "frame coordinates")

  local world2 = vector2(9, 9)
  local world3 = QV.Vector3()
  world3.z = 9
  g:Scale(2, 4)
  g:ScreenToWorld(point(8, 6), world2)
  expect_fields(world2, { "x", "y" }, { 4, 1.5 }, "ScreenToWorld into a Vector2")
  g:ScreenToWorld(point(8, 6), world3)
  expect_fields(world3, { "x", "y", "z" }, { 4, 1.5, 0 }, "ScreenToWorld into a Vector3")

  -- Behind the eye: a perspective matrix leaves w at 0 for every point of the plane.
  local perspective = QV.Matrix()
  perspective:Perspective(1, 1, 10, 1)
  g:ApplyMatrix(perspective)
  expect_eq(g:WorldToScreen(vector2(1, 1), p), false, "behind the eye")
  expect_fields(p, { "x", "y" }, { -10, -10 }, "the point behind the eye")
  expect_eq(g:WorldToScreen(vector2(1, 1), frame), false, "behind the eye, frame form")
  expect_near(frame.x, -2, 1e-6, "frame x behind the eye")
  expect_near(frame.y, 1.1, 1e-6, "frame y behind the eye")
end)

case("value arguments and results may not be nil or of another type", function()
  local g = TestGraphics()
  local v, p = vector2(1, 1), point(1, 1)
  local rows = {
    { "WorldToScreen", function() return g:WorldToScreen(v, nil) end },
    { "WorldToScreen", function() return g:WorldToScreen(nil, p) end },
    { "WorldToScreen", function() return g:WorldToScreen(v, rect(0, 0, 1, 1)) end },
    { "ScreenToWorld", function() g:ScreenToWorld(p, nil) end },
    { "ScreenToWorld", function() g:ScreenToWorld(nil, v) end },
    { "ScreenToWorld", function() g:ScreenToWorld(p, p) end },
    { "AddLine", function() g:AddLine(v, nil) end },
    { "AddLine", function() g:AddLine(nil, v) end },
    { "FrameCircle", function() g:FrameCircle(nil, 3) end },
    { "FillCircle", function() g:FillCircle(nil, 3) end },
    { "FillCircle", function() g:FillCircle(p, 3) end },
    { "BeginPicking", function() g:BeginPicking(nil, 2) end },
    { "IsFullWhite", function() return g:IsFullWhite(nil) end },
    { "IsFullWhite", function() return g:IsFullWhite(v) end },
    { "SelectionRect", function() g:SelectionRect(nil, true) end },
    { "SelectionRect", function() g:SelectionRect(p) end },
  }
  for i, row in ipairs(rows) do
    expect_error(row[2], { "error in function '" .. row[1] .. "'." }, "row " .. i .. " " .. row[1])
  end
  expect_eq(TestPaintedPixels(g), 0, "nothing drawn by refused calls")
end)

case("members test self and name their operation", function()
  -- name, then the arguments after self
  local rows = {
    { "Width" }, { "Height" }, { "SetPenWidth", 1 }, { "SetSmoothing", true }, { "SetBezierTolerance", 1 },
    { "BeginDraw" }, { "Push" }, { "Pop" }, { "CurrentTransform" }, { "Translate", 1, 1 }, { "Rotate", 1 },
    { "CurrentScale", true }, { "EndDraw" }, { "Pick" }, { "Clear", 1, 2, 3 }, { "MoveTo", 1, 1 },
    { "LineTo", 1, 1 }, { "DrawLine", 1, 1, 2, 2 }, { "BeginShape" }, { "EndShape" }, { "DrawMarker", 1, 1 },
    { "DrawFatMarker", 1, 1, 1 }, { "FloodFill", 1, 1 }, { "SetColor", 1, 2, 3 },
    { "AddLine", vector2(0, 0), vector2(1, 1) }, { "FillCircle", vector2(0, 0), 1 },
    { "WorldToScreen", vector2(0, 0), point(0, 0) }, { "ScreenToWorld", point(0, 0), QV.Vector3() },
  }
  for _, row in ipairs(rows) do
    expect_error(function() Graphics[row[1]](nil, unpack(row, 2)) end,
                 { "invalid 'self' in function '" .. row[1] .. "'" }, row[1] .. " on nil")
  end
  expect_error(function() Graphics.Width(QV.GUI.QV_Message()) end,
               { "error in function 'Width'.", "argument #1 is 'QV_Message'" }, "Width on a message")
  expect_eq(Graphics.new, nil, "scripts make no contexts")
end)

-- Each row draws in a script what the reference drawing of that name draws in C++.
local drawings = {
  { "shape", function(g)
      g:SetColor(200, 30, 40)
      g:BeginShape()
      g:AddLine(vector2(2.3, 3.1), vector2(19.7, 5.2))
      g:AddLine(vector2(19.7, 5.2), vector2(9.4, 20.6))
      g:AddLine(vector2(9.4, 20.6), vector2(2.3, 3.1))
      g:EndShape()
    end },
  { "circles", function(g)
      g:SetColor(10, 120, 250)
      g:FillCircle(vector2(8.2, 9.7), 5.3)
      g:SetColor(250, 250, 10, 180)
      g:FrameCircle(vector2(13.6, 12.4), 7.1)
    end },
  { "markers", function(g)
      g:SetColor(0, 255, 0)
      g:DrawMarker(5.6, 6.4)
      g:DrawFatMarker(16.3, 15.8, 2.6)
    end },
  { "lines", function(g)
      g:SetColor(255, 255, 255)
      g:SetPenWidth(3)
      g:DrawLine(1.2, 2.7, 21.9, 18.3)
      g:SetPenWidth(1)
      g:SetSmoothing(true)
      g:DrawLine(3.5, 20.5, 20.5, 1.5)
    end },
  { "flood", function(g)
      g:SetColor(255, 255, 255)
      g:DrawLine(3, 3, 20, 3)
      g:DrawLine(20, 3, 20, 20)
      g:DrawLine(20, 20, 3, 20)
      g:DrawLine(3, 20, 3, 3)
      g:SetColor(90, 60, 30)
      expect_eq(g:FloodFill(10.9, 9.2), true, "FloodFill inside the box")
      expect_eq(g:FloodFill(1, 1), false, "FloodFill of a region that reaches the first column")
      expect_eq(g:FloodFill(30, 1), false, "FloodFill outside the target")
    end },
  { "clear and selection", function(g)
      g:Clear(20, 40, 60)
      g:SelectionRect(rect(3, 4, 17, 19), true)
      g:SelectionRect(rect(6, 2, 9, 5))
    end },
  { "matrix", function(g)
      g:SetColor(255, 0, 255)
      g:Push()
      g:Translate(12.5, 11.5)
      g:Rotate(0.7)
      g:Scale(1.5, 0.75)
      g:DrawLine(-6, -6, 6, 6)
      g:Pop()
      g:DrawLine(1, 22, 22, 22)
    end },
}

case("drawing members draw what the framework draws for the same calls", function()
  for _, row in ipairs(drawings) do
    local g = TestGraphics()
    row[2](g)
    expect(TestPaintedPixels(g) > 0, row[1] .. " drew something")
    local same, where = TestSamePicture(g, TestReferenceDrawing(row[1]))
    expect(same, row[1] .. " differs at " .. tostring(where))
  end
end)

case("picking and the white test look at the target's pixels", function()
  local g = TestGraphics()
  g:Clear(255, 255, 255)
  expect_eq(g:IsFullWhite(point(3, 3)), true, "white with full alpha")
  g:Clear(255, 255, 255, 254)
  expect_eq(g:IsFullWhite(point(3, 3)), false, "white below full alpha")
  g:Clear(255, 255, 255)
  expect_eq(g:IsFullWhite(point(40, 3)), false, "outside the target")

  g:BeginPicking(point(10, 10), 2)
  expect_eq(g:Pick(), false, "nothing drawn yet")
  g:SetColor(0, 0, 255)
  g:DrawFatMarker(20, 20, 1)
  expect_eq(g:Pick(), false, "drawn outside the square")
  g:DrawFatMarker(12, 12, 1)
  expect_eq(g:Pick(), true, "drawn inside the square")
  expect_pixel(g, 12, 12, { 255, 255, 255, 255 }, "the picked pixel set back")
  expect_eq(g:Pick(), false, "nothing new since the last pick")
end)

case("the program's drawing context answers the same members with its own operations", function()
  local g = TestGraphics("xgraphics")
  expect_eq(g:Width(), 24, "Width")
  drawings[1][2](g)
  local begins, endShapes = TestXGraphicsCounts(g)
  expect_eq(endShapes, 1, "its own EndShape ran")
  local same, where = TestSamePicture(g, TestReferenceDrawing("shape"))
  expect(same, "the shape differs at " .. tostring(where))

  TestDirtyDepth(g)
  g:Translate(3, 3)
  g:Push()
  g:BeginDraw()
  begins = TestXGraphicsCounts(g)
  expect_eq(begins, 1, "its own BeginDraw ran")
  expect_eq(TestDepthCleared(g), true, "its BeginDraw cleared the depths")
  expect_eq(TestGraphicsState(g).level, 0, "the framework's BeginDraw ran too")
  g:EndDraw()
  expect_eq(TestGraphicsState(g).axisAligned, true, "EndDraw")
end)

case("numbers far out of range draw what fits and end", function()
  local huge, nan = 1e300, 0 / 0
  local values = { huge, -huge, nan, 1e9, -1e9 }
  for _, n in ipairs(values) do
    local g = TestGraphics()
    g:SetColor(255, 255, 255)
    g:SetPenWidth(n)
    g:SetPenWidth(2)
    g:SetBezierTolerance(0)
    g:FillCircle(vector2(12, 12), n)
    g:FrameCircle(vector2(n, 12), 5)
    g:SetBezierTolerance(n)
    g:FillCircle(vector2(12, 12), 4)
    g:DrawFatMarker(n, 3, n)
    g:DrawMarker(n, n)
    g:DrawLine(0, 0, n, n)
    g:MoveTo(n, n)
    g:LineTo(n, -n)
    g:FloodFill(n, n)
    g:BeginPicking(point(n, n), n)
    g:BeginPicking(point(3, 3), n)
    g:Pick()
    g:SelectionRect(rect(-n, -n, n, n), true)
    g:BeginShape()
    g:AddLine(vector2(n, 0), vector2(0, n))
    g:AddLine(vector2(0, n), vector2(5, 5))
    g:EndShape()
    g:Translate(n, n)
    g:Scale(n, 0)
    g:Rotate(n)
    local p = point(0, 0)
    g:WorldToScreen(vector2(1, 1), p)
    g:ScreenToWorld(point(n, n), QV.Vector3())
    g:CurrentScale(true)
  end
end)

return cases
