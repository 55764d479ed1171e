-- Rect: inclusive integer edges.
local cases = {}
local function case(name, fn) cases[#cases + 1] = { name, fn } end
local edges = { "left", "top", "right", "bottom" }

local function rect(left, top, right, bottom)
  local r = QV.Rect()
  r.left, r.top, r.right, r.bottom = left, top, right, bottom
  return r
end

local function point(x, y)
  local p = QV.Point()
  p:Set(x, y)
  return p
end

case("a new rectangle is all zeros; edges truncate toward zero", function()
  local owned = QV.Rect:new()
  expect_fields(owned, edges, { 0, 0, 0, 0 }, "new")
  owned:delete()
  expect_fields(QV.Rect(), edges, { 0, 0, 0, 0 }, "call")
  expect_fields(rect(1.9, -1.9, "3.5", 1e12), edges, { 1, -1, 3, 2147483647 }, "assigned")
end)

case("Normalize swaps reversed edges", function()
  local rows = {
    { { 10, 0, 0, 5 }, { 0, 0, 10, 5 } },
    { { 0, 9, 4, 1 }, { 0, 1, 4, 9 } },
    { { 7, 8, 1, 2 }, { 1, 2, 7, 8 } },
    { { 1, 2, 3, 4 }, { 1, 2, 3, 4 } },
  }
  for i, row in ipairs(rows) do
    local r = rect(unpack(row[1]))
    r:Normalize()
    expect_fields(r, edges, row[2], "row " .. i)
  end
end)

case("Contains counts all four edges as inside", function()
  local r = rect(10, 20, 30, 40)
  local rows = {
    { 10, 20, true }, { 30, 40, true }, { 10, 40, true }, { 30, 20, true }, { 20, 30, true },
    { 9, 30, false }, { 31, 30, false }, { 20, 19, false }, { 20, 41, false },
  }
  for _, row in ipairs(rows) do
    expect_eq(r:Contains(point(row[1], row[2])), row[3], string.format("(%d, %d)", row[1], row[2]))
  end
end)

case("argument and self errors", function()
  local r = rect(0, 0, 1, 1)
  expect_error(function() r:Contains(nil) end, { "error in function 'Contains'.", "argument #2 is 'nil'" })
  expect_error(function() r:Contains(QV.Vector2()) end,
               { "error in function 'Contains'.", "argument #2 is 'QV_Vector2'; 'const QV_Point' expected" })
  expect_error(function() r:Normalize(1) end, { "error in function 'Normalize'.", "argument #2" })
  expect_error(function() QV.Rect.Contains(nil, point(0, 0)) end, { "invalid 'self' in function 'Contains'" })
  expect_error(function() return QV.Rect.bottom end, { "invalid 'self' in accessing variable 'bottom'" })
end)

return cases
