-- Vector2: single-precision x and y.
local cases = {}
local function case(name, fn) cases[#cases + 1] = { name, fn } end
local xy = { "x", "y" }

local function vector(x, y)
  local v = QV.Vector2()
  v:Set(x, y)
  return v
end

case("a new vector is (0, 0); fields are single precision", function()
  local owned = QV.Vector2:new()
  expect_fields(owned, xy, { 0, 0 }, "new")
  owned:delete()
  expect_fields(QV.Vector2:new_local(), xy, { 0, 0 }, "new_local")
  local v = QV.Vector2()
  v.x = 0.1
  v.y = "2.5"
  expect_fields(v, xy, { 0.10000000149011612, 2.5 }, "assigned")
end)

case("Set from numbers and from another vector", function()
  local v = vector(1.5, -2)
  expect_fields(v, xy, { 1.5, -2 }, "Set(x, y)")
  v:Set(vector(3, 4))
  expect_fields(v, xy, { 3, 4 }, "Set(v)")
end)

case("lengths and products", function()
  local v = vector(3, 4)
  expect_eq(v:Mag(), 5, "Mag")
  expect_eq(v:SquaredMag(), 25, "SquaredMag")
  expect_eq(v:Dot(vector(2, -1)), 2, "Dot")
  expect_eq(vector(0.1, 0):Mag(), 0.10000000149011612, "Mag in single precision")
  expect_fields(v:GetOrthogonal(), xy, { -4, 3 }, "GetOrthogonal")
end)

case("Norm and NormMe; a zero vector gives (0, 1)", function()
  local rows = { { 3, 4, 0.6000000238418579, 0.800000011920929 }, { 0, 0, 0, 1 }, { math.ldexp(1, -24), 0, 0, 1 },
                 { 0, -2, 0, -1 } }
  for _, row in ipairs(rows) do
    local v = vector(row[1], row[2])
    expect_fields(v:Norm(), xy, { row[3], row[4] }, string.format("Norm of (%g, %g)", row[1], row[2]))
    expect_fields(v, xy, { row[1], row[2] }, "Norm leaves self")
    v:NormMe()
    expect_fields(v, xy, { row[3], row[4] }, string.format("NormMe of (%g, %g)", row[1], row[2]))
  end
end)

case("Rotate turns counter-clockwise in place", function()
  local v = vector(1, 0)
  v:Rotate(math.pi / 2)
  expect_near(v.x, 0, 1e-7, "x")
  expect_near(v.y, 1, 1e-7, "y")
end)

case("arithmetic makes new vectors; only a number on the right multiplies", function()
  local a, b = vector(6, 8), vector(2, -4)
  expect_fields(a + b, xy, { 8, 4 }, "a + b")
  expect_fields(a - b, xy, { 4, 12 }, "a - b")
  expect_fields(a * 0.5, xy, { 3, 4 }, "a * 0.5")
  expect_fields(a / 2, xy, { 3, 4 }, "a / 2")
  expect_fields(a * "2", xy, { 12, 16 }, "a * '2'")
  expect_fields(a, xy, { 6, 8 }, "a afterwards")
  expect_error(function() return 2 * a end, { "Attempt to perform operation on an invalid operand" })
  expect_error(function() return a * b end,
               { "error in function '.mul'.", "argument #2 is 'QV_Vector2'; 'number' expected" })
  expect_error(function() return a / b end, { "error in function '.div'.", "argument #2" })
  expect_error(function() return a + 1 end,
               { "error in function '.add'.", "argument #2 is 'number'; 'const QV_Vector2' expected" })
end)

case("no comparisons: a value equals only itself, two values do not compare", function()
  local a, b = vector(1, 1), vector(1, 1)
  expect(a == a, "a value to equal itself")
  local same = a
  expect(same == a, "two references to one value to be equal")
  expect(a ~= 1 and a ~= nil, "a value to differ from a number and from nil")
  local comparisons = {
    function() return a == b end, function() return a < b end, function() return a <= b end,
  }
  for i, compare in ipairs(comparisons) do
    expect_error(compare, { "Attempt to perform operation on an invalid operand" }, "comparison " .. i)
  end
end)

case("nil arguments fail the argument test", function()
  local v = vector(1, 2)
  local rows = {
    { function() v:Set(nil) end, "Set" }, { function() return v:Dot(nil) end, "Dot" },
    { function() return v + nil end, ".add" }, { function() return v - nil end, ".sub" },
    { function() return v * nil end, ".mul" },
  }
  for _, row in ipairs(rows) do
    expect_error(row[1], { "error in function '" .. row[2] .. "'.", "argument #2 is 'nil'" }, row[2])
  end
  expect_fields(v, xy, { 1, 2 }, "after the refused calls")
end)

case("a nil self names the operation", function()
  local v = vector(1, 2)
  local rows = {
    { ".add", v, "operator+" }, { ".sub", v, "operator-" }, { ".mul", 2, "operator*" },
    { ".div", 2, "operator/" }, { "Dot", v, "Dot" }, { "Set", v, "Set" },
  }
  for _, row in ipairs(rows) do
    expect_error(function() QV.Vector2[row[1]](nil, row[2]) end,
                 { "invalid 'self' in function '" .. row[3] .. "'" }, row[1])
  end
  local bare = { "Mag", "SquaredMag", "Norm", "NormMe", "GetOrthogonal", "delete" }
  for _, name in ipairs(bare) do
    expect_error(function() QV.Vector2[name](nil) end, { "invalid 'self' in function '" .. name .. "'" }, name)
  end
  expect_error(function() return QV.Vector2.x end, { "invalid 'self' in accessing variable 'x'" })
  expect_error(function() v.y = {} end, { "invalid type in variable assignment.", "'number' expected" })
end)

case("constructor argument tests", function()
  expect_error(function() QV.Vector2.new() end,
               { "error in function 'new'.", "argument #1 is '[no object]'; 'QV_Vector2' expected" })
  expect_error(function() QV.Vector2:new(1) end,
               { "error in function 'new'.", "argument #2 is 'number'; '[no object]' expected" })
  expect_error(function() QV.Vector2:new_local(1, 2) end, { "error in function 'new'.", "argument #2" })
end)

return cases
