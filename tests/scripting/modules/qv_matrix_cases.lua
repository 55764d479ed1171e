-- Matrix: a 4x4 transform, seen through the points it moves.
local cases = {}
local function case(name, fn) cases[#cases + 1] = { name, fn } end

-- The point through the matrix, compared within a relative tolerance.
local function expect_moves(m, from, to, what)
  local v = #from == 3 and vector3(unpack(from)) or vector2(unpack(from))
  m:Transform(v)
  local names = { "x", "y", "z" }
  for i = 1, #from do
    local tolerance = 1e-5 * math.max(1, math.abs(to[i]))
    expect_near(v[names[i]], to[i], tolerance, what .. " " .. names[i])
  end
end

case("a new matrix is the identity, made in each of the three ways", function()
  local owned = QV.Matrix:new()
  for i, m in ipairs({ owned, QV.Matrix:new_local(), QV.Matrix() }) do
    expect_moves(m, { 1, -2, 3 }, { 1, -2, 3 }, "form " .. i)
    expect_moves(m, { 4, 5 }, { 4, 5 }, "form " .. i)
  end
  owned:delete()
end)

case("building operations", function()
  local rows = {
    { function(m) m:Translate(1, 2, 3) end, { 0, 0, 0 }, { 1, 2, 3 }, "Translate" },
    { function(m) m:Scale(2, 3, 4) end, { 1, 1, 1 }, { 2, 3, 4 }, "Scale" },
    { function(m) m:Rotate(QV.Z_AXIS, math.pi / 2) end, { 1, 0, 0 }, { 0, 1, 0 }, "Rotate about z" },
    { function(m) m:Rotate(2.7, math.pi / 2) end, { 1, 0, 0 }, { 0, 1, 0 }, "axis truncated" },
    { function(m) m:Rotate(7, 1) end, { 1, 2, 3 }, { 1, 2, 3 }, "Rotate about axis 7" },
    { function(m) m:Rotate(QV.FREE_AXIS, 1) end, { 1, 2, 3 }, { 1, 2, 3 }, "Rotate about FREE_AXIS" },
    { function(m) m:Translate(1, 2, 3) m:Invert() end, { 1, 2, 3 }, { 0, 0, 0 }, "Invert" },
    { function(m) m:Translate(1, 2, 3) m:Identity() end, { 1, 2, 3 }, { 1, 2, 3 }, "Identity" },
    { function(m) local n = QV.Matrix() n:Scale(2, 2, 2) m:Translate(1, 0, 0) m:Multiply(n) end,
      { 1, 1, 1 }, { 3, 2, 2 }, "Multiply: the argument acts first" },
    { function(m) local n = QV.Matrix() n:Translate(5, 6, 7) m:Set(n) end, { 0, 0, 0 }, { 5, 6, 7 }, "Set" },
  }
  for _, row in ipairs(rows) do
    local m = QV.Matrix()
    row[1](m)
    expect_moves(m, row[2], row[3], row[4])
  end
end)

case("Transform takes a Vector3 through TransformHomo and a Vector2 through Transform", function()
  -- w is 0 for points in the plane z = 0: TransformHomo scales by 10, Transform by 1e6
  local m = QV.Matrix()
  m:Perspective(math.pi / 2, 1, 3, 1)
  local v3 = vector3(1, 2, 0)
  m:Transform(v3)
  expect_near(v3.x, 10, 1e-4, "Vector3 x")
  expect_near(v3.y, 20, 1e-4, "Vector3 y")
  expect_moves(m, { 1, 2 }, { 1e6, 2e6 }, "Vector2")
  local t = QV.Matrix()
  t:Translate(1, 2, 3)
  expect_moves(t, { 5, 5 }, { 6, 7 }, "translated Vector2")
  expect_moves(t, { 5, 5, 5 }, { 6, 7, 8 }, "translated Vector3")
end)

case("argument errors, nil included", function()
  local m = QV.Matrix()
  expect_error(function() m:Transform(5) end,
               { "error in function 'Transform'.", "argument #2 is 'number'; 'QV_Vector2' expected" })
  expect_error(function() m:Transform(nil) end, { "error in function 'Transform'.", "argument #2 is 'nil'" })
  expect_error(function() m:Set(nil) end, { "error in function 'Set'.", "argument #2 is 'nil'" })
  expect_error(function() m:Multiply(nil) end, { "error in function 'Multiply'.", "argument #2 is 'nil'" })
  expect_error(function() m:Translate(1, 2) end, { "error in function 'Translate'.", "argument #4" })
  expect_error(function() m:Perspective(1, 2, 3, 4, 5) end,
               { "error in function 'Perspective'.", "argument #6 is 'number'; '[no object]' expected" })
  expect_moves(m, { 1, 2, 3 }, { 1, 2, 3 }, "unchanged")
end)

case("a nil self names the operation", function()
  expect_error(function() QV.Matrix.Transform(nil, vector3(0, 0, 0)) end,
               { "invalid 'self' in function 'TransformHomo'" })
  expect_error(function() QV.Matrix.Transform(nil, vector2(0, 0)) end,
               { "invalid 'self' in function 'Transform'" })
  local rows = { { "Invert" }, { "Identity" }, { "Scale", 1, 1, 1 }, { "Rotate", 0, 1 } }
  for _, row in ipairs(rows) do
    expect_error(function() QV.Matrix[row[1]](nil, select(2, unpack(row))) end,
                 { "invalid 'self' in function '" .. row[1] .. "'" }, row[1])
  end
end)

return cases
