-- Point: integer x and y.
local cases = {}
local function case(name, fn) cases[#cases + 1] = { name, fn } end
local xy = { "x", "y" }

local function point(x, y)
  local p = QV.Point()
  p:Set(x, y)
  return p
end

case("a new point is (0, 0)", function()
  local owned = QV.Point:new()
  expect_fields(owned, xy, { 0, 0 }, "new")
  expect_fields(QV.Point:new_local(), xy, { 0, 0 }, "new_local")
  expect_fields(QV.Point(), xy, { 0, 0 }, "call")
  owned:delete()
end)

case("fields and Set truncate toward zero", function()
  local rows = { { -2.7, -2 }, { 2.7, 2 }, { "5.9", 5 }, { 1e12, 2147483647 }, { -1e12, -2147483648 },
                 { 0 / 0, 0 } }
  for _, row in ipairs(rows) do
    local p = QV.Point()
    p.x = row[1]
    p.y = row[1]
    expect_fields(p, xy, { row[2], row[2] }, "assigned " .. tostring(row[1]))
    p:Set(row[1], -3.5)
    expect_fields(p, xy, { row[2], -3 }, "Set(" .. tostring(row[1]) .. ", -3.5)")
  end
end)

case("Set copies another point", function()
  local p = point(1, 2)
  p:Set(point(7, -8))
  expect_fields(p, xy, { 7, -8 }, "copied")
end)

case("+ and - make new points and leave their operands", function()
  local a, b = point(5, 7), point(2, -3)
  expect_fields(a + b, xy, { 7, 4 }, "a + b")
  expect_fields(a - b, xy, { 3, 10 }, "a - b")
  expect_fields(a, xy, { 5, 7 }, "a afterwards")
  local big = point(2147483647, -2147483648)
  expect_fields(big + point(1, 0), xy, { -2147483648, -2147483648 }, "a sum past the range wraps")
end)

case("argument errors, nil included", function()
  local p = point(1, 1)
  -- the pair form, registered first, reports
  expect_error(function() p:Set(nil) end, { "error in function 'Set'.", "argument #2 is 'nil'; 'number' expected" })
  expect_error(function() p:Set(QV.Vector2()) end, { "error in function 'Set'.", "argument #2" })
  expect_error(function() return p + nil end, { "error in function '.add'.", "argument #2 is 'nil'" })
  expect_error(function() return p - 1 end, { "error in function '.sub'.", "argument #2 is 'number'; 'const QV_Point' expected" })
  expect_fields(p, xy, { 1, 1 }, "after the refused calls")
end)

case("self errors name the operation", function()
  local p = point(1, 1)
  local rows = { { ".add", "operator+" }, { ".sub", "operator-" } }
  for _, row in ipairs(rows) do
    expect_error(function() QV.Point[row[1]](nil, p) end, { "invalid 'self' in function '" .. row[2] .. "'" })
  end
  expect_error(function() QV.Point.Set(nil, 1, 2) end, { "invalid 'self' in function 'Set'" })
  expect_error(function() QV.Point.delete(nil) end, { "invalid 'self' in function 'delete'" })
  expect_error(function() return QV.Point.x end, { "invalid 'self' in accessing variable 'x'" })
  expect_error(function() p.y = {} end, { "invalid type in variable assignment.", "value is 'table'; 'number' expected" })
end)

return cases
