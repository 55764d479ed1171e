-- rgb_color: four byte fields.
local cases = {}
local function case(name, fn) cases[#cases + 1] = { name, fn } end
local channels = { "r", "g", "b", "a" }

case("a new colour is all zeros, made in each of the three ways", function()
  local owned = QV.rgb_color:new()
  for _, c in ipairs({ owned, QV.rgb_color:new_local(), QV.rgb_color() }) do
    expect_fields(c, channels, { 0, 0, 0, 0 }, "new rgb_color")
  end
  owned:delete()
end)

case("a field keeps the low 8 bits of the number truncated toward zero", function()
  local rows = {
    { 300, 44 }, { -1, 255 }, { 12.9, 12 }, { -12.9, 244 }, { 255, 255 }, { 256, 0 },
    { "7", 7 }, { 1e12, 255 }, { -1e12, 0 }, { 0 / 0, 0 },
  }
  local c = QV.rgb_color()
  for _, row in ipairs(rows) do
    for _, channel in ipairs(channels) do
      c[channel] = row[1]
      expect_eq(c[channel], row[2], channel .. " assigned " .. tostring(row[1]))
    end
  end
end)

case("field errors: a table assigned, a nil self", function()
  local c = QV.rgb_color()
  expect_error(function() c.r = {} end,
               { "invalid type in variable assignment.", "value is 'table'; 'number' expected" })
  expect_error(function() c.g = "red" end, { "invalid type in variable assignment." })
  expect_error(function() return QV.rgb_color.r end, { "invalid 'self' in accessing variable 'r'" })
  expect_error(function() QV.rgb_color.a = 1 end, { "invalid 'self' in accessing variable 'a'" })
end)

case("constructor argument tests", function()
  expect_error(function() QV.rgb_color.new() end,
               { "error in function 'new'.", "argument #1 is '[no object]'; 'rgb_color' expected" })
  expect_error(function() QV.rgb_color:new(1) end,
               { "error in function 'new'.", "argument #2 is 'number'; '[no object]' expected" })
  expect_error(function() QV.rgb_color(1) end, { "error in function 'new'.", "argument #2" })
end)

return cases
