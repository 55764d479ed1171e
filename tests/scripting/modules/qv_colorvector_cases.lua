-- ColorVector: single-precision r, g, b and a.
local cases = {}
local function case(name, fn) cases[#cases + 1] = { name, fn } end
local rgba = { "r", "g", "b", "a" }

local function colour(r, g, b, a)
  local c = QV.ColorVector()
  c:Set(r, g, b, a)
  return c
end

case("a new colour is (1, 1, 1, 1)", function()
  local owned = QV.ColorVector:new()
  for i, c in ipairs({ owned, QV.ColorVector:new_local(), QV.ColorVector() }) do
    expect_fields(c, rgba, { 1, 1, 1, 1 }, "form " .. i)
  end
  owned:delete()
end)

case("the four Set forms", function()
  local bytes = QV.rgb_color()
  bytes.r, bytes.g, bytes.b, bytes.a = 255, 0, 51, 102
  local rows = {
    { function(c) c:Set(0.5, 0.25, 0.125) end, { 0.5, 0.25, 0.125, 1 }, "three numbers set alpha 1" },
    { function(c) c:Set(0.5, 0.25, 0.125, 0.75) end, { 0.5, 0.25, 0.125, 0.75 }, "four numbers" },
    { function(c) c:Set(bytes) end, { 1, 0, 0.20000000298023224, 0.4000000059604645 }, "bytes / 255" },
    { function(c) c:Set(colour(0, 0.5, 1, 0.25)) end, { 0, 0.5, 1, 0.25 }, "a copy" },
  }
  for _, row in ipairs(rows) do
    local c = colour(0.9, 0.9, 0.9, 0.3)
    row[1](c)
    expect_fields(c, rgba, row[2], row[3])
  end
end)

case("measures leave alpha out", function()
  local c = colour(0.5, 0.25, 0, 0.9)
  expect_near(c:Mag(), 0.5590169943749474, 1e-7, "Mag")
  expect_eq(c:SquaredMag(), 0.3125, "SquaredMag")
  local rows = {
    { { 0, 0, 0, 1 }, true, false, true, false },
    { { 1, 1, 1, 0 }, false, true, false, true },
    { { 1, 1, 1, 0.5 }, false, true, false, false },
    { { 0, 0, 1e-5, 1e-7 }, false, false, false, true },
  }
  for i, row in ipairs(rows) do
    local v = colour(unpack(row[1]))
    expect_eq(v:IsBlack(), row[2], "IsBlack, row " .. i)
    expect_eq(v:IsWhite(), row[3], "IsWhite, row " .. i)
    expect_eq(v:IsOpaque(), row[4], "IsOpaque, row " .. i)
    expect_eq(v:IsTransparent(), row[5], "IsTransparent, row " .. i)
  end
end)

case("Normalize limits all four, Invert turns r, g and b", function()
  local c = colour(-0.5, 1.5, 0.25, 2)
  c:Normalize()
  expect_fields(c, rgba, { 0, 1, 0.25, 1 }, "Normalize")
  local d = colour(0.25, 0, 1, 0.5)
  d:Invert()
  expect_fields(d, rgba, { 0.75, 1, 0, 0.5 }, "Invert")
end)

case("AsColorStruct rounds half away from zero and limits to bytes", function()
  local bytes = colour(0.5, 1.2, -0.1, 0.2):AsColorStruct()
  expect_fields(bytes, rgba, { 128, 255, 0, 51 }, "bytes")
end)

case("arithmetic keeps the left operand's alpha", function()
  local a, b = colour(0.5, 0.25, 0.125, 0.5), colour(0.25, 0.5, 0.5, 1)
  expect_fields(a + b, rgba, { 0.75, 0.75, 0.625, 0.5 }, "a + b")
  expect_fields(b + a, rgba, { 0.75, 0.75, 0.625, 1 }, "b + a")
  expect_fields(a - b, rgba, { 0.25, -0.25, -0.375, 0.5 }, "a - b")
  expect_fields(a * b, rgba, { 0.125, 0.125, 0.0625, 0.5 }, "a * b, component by component")
  expect_fields(a * 2, rgba, { 1, 0.5, 0.25, 0.5 }, "a * 2")
  expect_fields(a / 2, rgba, { 0.25, 0.125, 0.0625, 0.5 }, "a / 2")
  expect_fields(a, rgba, { 0.5, 0.25, 0.125, 0.5 }, "a afterwards")
end)

case("argument errors: nil and wrong types go down the overloads", function()
  local c = colour(0.1, 0.2, 0.3, 0.4)
  -- the three-number form, registered first, reports
  expect_error(function() c:Set(nil) end, { "error in function 'Set'.", "argument #2 is 'nil'; 'number' expected" })
  expect_error(function() c:Set(QV.Vector2()) end, { "error in function 'Set'.", "argument #2" })
  expect_error(function() c:Set(1, 2) end, { "error in function 'Set'.", "argument #4" })
  -- the colour form, registered first, reports
  expect_error(function() return c * nil end,
               { "error in function '.mul'.", "argument #2 is 'nil'" })
  expect_error(function() return c * QV.Vector2() end,
               { "error in function '.mul'.", "argument #2 is 'QV_Vector2'; 'const QV_ColorVector' expected" })
  expect_error(function() return c + nil end, { "error in function '.add'.", "argument #2 is 'nil'" })
  expect_fields(c, rgba, { 0.10000000149011612, 0.20000000298023224, 0.30000001192092896, 0.4000000059604645 },
                "after the refused calls")
end)

case("a nil self names the operation", function()
  local c = QV.ColorVector()
  local rows = { { ".add", c, "operator+" }, { ".sub", c, "operator-" }, { ".mul", 2, "operator*" },
                 { ".mul", c, "operator*" }, { ".div", 2, "operator/" }, { "Set", c, "Set" } }
  for _, row in ipairs(rows) do
    expect_error(function() QV.ColorVector[row[1]](nil, row[2]) end,
                 { "invalid 'self' in function '" .. row[3] .. "'" }, row[1])
  end
  expect_error(function() QV.ColorVector.AsColorStruct(nil) end, { "invalid 'self' in function 'AsColorStruct'" })
  expect_error(function() return QV.ColorVector.a end, { "invalid 'self' in accessing variable 'a'" })
end)

return cases
