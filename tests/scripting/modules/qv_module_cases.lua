-- The table QV itself and its six functions.
local cases = {}
local function case(name, fn) cases[#cases + 1] = { name, fn } end

case("QV holds the eight classes, the seven axes and the six functions, nothing else", function()
  local expected = {
    rgb_color = "table", String = "table", Point = "table", Rect = "table", Vector2 = "table",
    Vector3 = "table", Matrix = "table", ColorVector = "table",
    X_AXIS = 0, Y_AXIS = 1, Z_AXIS = 2, NEGX_AXIS = 3, NEGY_AXIS = 4, NEGZ_AXIS = 5, FREE_AXIS = 6,
    Beep = "function", Snooze = "function", Round = "function", Clamp = "function",
    Lerp = "function", Slerp = "function",
  }
  for key, value in pairs(QV) do
    local wanted = expected[key]
    expect(wanted ~= nil, "no member " .. tostring(key))
    if type(wanted) == "number" then
      expect_eq(value, wanted, key)
    else
      expect_eq(type(value), wanted, key)
    end
    expected[key] = nil
  end
  expect_eq(next(expected), nil, "missing member")
end)

case("the module has no variables, so no get/set metatable", function()
  expect_eq(getmetatable(QV), nil, "metatable of QV")
end)

case("Round: halves away from zero, texts that convert, the 32-bit ends", function()
  local rows = {
    { 2.5, 3 }, { -2.5, -3 }, { -0.4, 0 }, { "2.6", 3 }, { 0.49999997, 0 },
    -- narrowed to single precision first: this double is below 2.5, its float is 2.5
    { 2.49999999, 3 },
    { 1e12, 2147483647 }, { -1e12, -2147483648 }, { 1e300, 2147483647 }, { 0 / 0, 0 },
  }
  for _, row in ipairs(rows) do
    expect_eq(QV.Round(row[1]), row[2], "Round(" .. tostring(row[1]) .. ")")
  end
  expect_error(function() QV.Round("two") end,
               { "error in function 'Round'.", "argument #1 is 'string'; 'number' expected" })
  expect_error(function() QV.Round() end, { "error in function 'Round'.", "argument #1" })
end)

case("Clamp tests the low bound first", function()
  local rows = {
    { 5, 0, 1, 1 }, { -1, 0, 1, 0 }, { 0.5, 0, 1, 0.5 }, { 0.5, 1, 0, 1 }, { 2, 1, 0, 0 },
  }
  for _, row in ipairs(rows) do
    expect_eq(QV.Clamp(row[1], row[2], row[3]), row[4],
              string.format("Clamp(%g, %g, %g)", row[1], row[2], row[3]))
  end
end)

case("Lerp and Slerp in single precision", function()
  expect_eq(QV.Lerp(0.25, 0, 8), 2, "Lerp(0.25, 0, 8)")
  expect_eq(QV.Slerp(0.5, 0, 10), 5, "Slerp(0.5, 0, 10)")
  expect_eq(QV.Slerp(0.25, 0, 1), 0.15625, "Slerp(0.25, 0, 1)")
  -- 0.1 is no float: the single-precision result is the float nearest to it
  expect_eq(QV.Lerp(0.1, 0, 1), 0.10000000149011612, "Lerp(0.1, 0, 1)")
  expect_eq(QV.Clamp(0.1, 0, 1), 0.10000000149011612, "Clamp(0.1, 0, 1)")
  expect_error(function() QV.Lerp(0.5, 0) end, { "error in function 'Lerp'.", "argument #3" })
end)

case("Beep rings once per call and takes no argument", function()
  local before = TestBeeps()
  QV.Beep()
  QV.Beep()
  expect_eq(TestBeeps(), before + 2, "beeps")
  expect_error(function() QV.Beep(1) end,
               { "error in function 'Beep'.", "argument #1 is 'number'; '[no object]' expected" })
  expect_error(function() QV.Beep(nil) end, { "error in function 'Beep'.", "argument #1 is 'nil'" })
  expect_eq(TestBeeps(), before + 2, "beeps after the refused calls")
end)

case("Snooze truncates and stays within 0 to 10 seconds", function()
  local rows = {
    { 25, 25 }, { 2.9, 2 }, { "30", 30 }, { 0, 0 }, { -1, 0 }, { -1e12, 0 },
    { 10000, 10000 }, { 10001, 10000 }, { 4294967296 + 5, 10000 }, { 1e300, 10000 }, { 0 / 0, 0 },
  }
  for i, row in ipairs(rows) do
    QV.Snooze(row[1])
    local sleeps = TestSleeps()
    expect_eq(#sleeps, i, "pauses after Snooze(" .. tostring(row[1]) .. ")")
    expect_eq(sleeps[i], row[2], "pause for Snooze(" .. tostring(row[1]) .. ")")
  end
  expect_error(function() QV.Snooze() end, { "error in function 'Snooze'.", "argument #1" })
end)

return cases
