-- Vector3: single-precision x, y and z.
local cases = {}
local function case(name, fn) cases[#cases + 1] = { name, fn } end
local xyz = { "x", "y", "z" }

local function vector(x, y, z)
  local v = QV.Vector3()
  v:Set(x, y, z)
  return v
end

case("a new vector is (0, 0, 0); Set from numbers and from another vector", function()
  local owned = QV.Vector3:new()
  expect_fields(owned, xyz, { 0, 0, 0 }, "new")
  owned:delete()
  local v = vector(1, 2.5, -3)
  expect_fields(v, xyz, { 1, 2.5, -3 }, "Set(x, y, z)")
  v:Set(vector(4, 5, 6))
  expect_fields(v, xyz, { 4, 5, 6 }, "Set(v)")
  v.z = 0.1
  expect_eq(v.z, 0.10000000149011612, "z in single precision")
end)

case("products and lengths", function()
  local a, b = vector(1, 2, 2), vector(0, 1, 0)
  expect_eq(a:Mag(), 3, "Mag")
  expect_eq(a:SquaredMag(), 9, "SquaredMag")
  expect_eq(a:Dot(b), 2, "Dot")
  expect_fields(vector(1, 0, 0):Cross(vector(0, 1, 0)), xyz, { 0, 0, 1 }, "x cross y")
  expect_fields(a:Cross(b), xyz, { -2, 0, 1 }, "a cross b")
end)

case("Norm and NormMe; a zero vector gives (0, 0, 1)", function()
  local rows = { { { 0, 3, 4 }, { 0, 0.6000000238418579, 0.800000011920929 } }, { { 0, 0, 0 }, { 0, 0, 1 } },
                 { { 0, 0, -5 }, { 0, 0, -1 } } }
  for i, row in ipairs(rows) do
    local v = vector(unpack(row[1]))
    expect_fields(v:Norm(), xyz, row[2], "Norm, row " .. i)
    expect_fields(v, xyz, row[1], "Norm leaves self, row " .. i)
    v:NormMe()
    expect_fields(v, xyz, row[2], "NormMe, row " .. i)
  end
end)

case("GetOrthogonals fills both vectors in place", function()
  local a, b = QV.Vector3(), QV.Vector3()
  local rows = { { 0, 0, 0 }, { 3, 1, 2 }, { 0, -4, 1 }, { 1, 1, 5 } }
  for _, row in ipairs(rows) do
    local v = vector(unpack(row))
    v:GetOrthogonals(a, b)
    local label = string.format("(%g, %g, %g)", unpack(row))
    expect_near(a:Mag(), 1, 1e-6, "|a| for " .. label)
    expect_near(b:Mag(), 1, 1e-6, "|b| for " .. label)
    expect_near(a:Dot(b), 0, 1e-6, "a.b for " .. label)
    expect_near(a:Dot(v), 0, 1e-5, "a.v for " .. label)
    expect_near(b:Dot(v), 0, 1e-5, "b.v for " .. label)
  end
  expect_error(function() vector(1, 0, 0):GetOrthogonals(a, nil) end,
               { "error in function 'GetOrthogonals'.", "argument #3 is 'nil'" })
  expect_error(function() vector(1, 0, 0):GetOrthogonals(a, QV.Vector2()) end,
               { "error in function 'GetOrthogonals'.", "argument #3 is 'QV_Vector2'; 'QV_Vector3' expected" })
end)

case("Rotate about the axes; other axis numbers change nothing", function()
  local quarter = math.pi / 2
  local rows = {
    { QV.X_AXIS, { 0, 1, 0 }, { 0, 0, 1 } },
    { QV.Y_AXIS, { 0, 0, 1 }, { 1, 0, 0 } },
    { QV.Z_AXIS, { 1, 0, 0 }, { 0, 1, 0 } },
    { 2.9, { 1, 0, 0 }, { 0, 1, 0 } },
    { QV.NEGX_AXIS, { 1, 2, 3 }, { 1, 2, 3 } },
    { QV.FREE_AXIS, { 1, 2, 3 }, { 1, 2, 3 } },
    { 7, { 1, 2, 3 }, { 1, 2, 3 } },
    { -1, { 1, 2, 3 }, { 1, 2, 3 } },
    { 1e12, { 1, 2, 3 }, { 1, 2, 3 } },
  }
  for _, row in ipairs(rows) do
    local v = vector(unpack(row[2]))
    v:Rotate(row[1], quarter)
    for i, name in ipairs(xyz) do
      expect_near(v[name], row[3][i], 1e-6, string.format("%s about axis %g", name, row[1]))
    end
  end
end)

case("arithmetic makes new vectors", function()
  local a, b = vector(2, 4, 6), vector(1, 1, 1)
  expect_fields(a + b, xyz, { 3, 5, 7 }, "a + b")
  expect_fields(a - b, xyz, { 1, 3, 5 }, "a - b")
  expect_fields(a * 2, xyz, { 4, 8, 12 }, "a * 2")
  expect_fields(a / 2, xyz, { 1, 2, 3 }, "a / 2")
  expect_fields(a, xyz, { 2, 4, 6 }, "a afterwards")
  expect_error(function() return a * b end, { "error in function '.mul'.", "argument #2" })
  expect_error(function() return 2 * a end, { "Attempt to perform operation on an invalid operand" })
end)

case("nil arguments and nil self", function()
  local v = vector(1, 2, 3)
  local rows = {
    { function() v:Set(nil) end, "Set" }, { function() return v:Dot(nil) end, "Dot" },
    { function() return v:Cross(nil) end, "Cross" }, { function() return v + nil end, ".add" },
    { function() return v - nil end, ".sub" },
  }
  for _, row in ipairs(rows) do
    expect_error(row[1], { "error in function '" .. row[2] .. "'.", "argument #2 is 'nil'" }, row[2])
  end
  expect_fields(v, xyz, { 1, 2, 3 }, "after the refused calls")
  local selfRows = { { ".add", v, "operator+" }, { ".sub", v, "operator-" }, { ".mul", 2, "operator*" },
                     { ".div", 2, "operator/" }, { "Cross", v, "Cross" } }
  for _, row in ipairs(selfRows) do
    expect_error(function() QV.Vector3[row[1]](nil, row[2]) end,
                 { "invalid 'self' in function '" .. row[3] .. "'" }, row[1])
  end
  expect_error(function() QV.Vector3.Rotate(nil, 0, 1) end, { "invalid 'self' in function 'Rotate'" })
  expect_error(function() return QV.Vector3.z end, { "invalid 'self' in accessing variable 'z'" })
end)

return cases
