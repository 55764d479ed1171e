-- QV_TextControl's members: SetValue with a number or a text, Value, IntValue, FloatValue,
-- SetWheelInc and SetConstantMessages.
local cases = {}
local function case(name, fn) cases[#cases + 1] = { name, fn } end

local G = QV.GUI

local function field(kind)
  local made = G.TextControl(80, "", 7, kind or G.FIELD_TEXT)
  TestKeep(made)
  return made
end

case("SetValue shows numbers and texts that convert to one as numbers, other texts as they are", function()
  local rows = {
    { 3.5, "3.50" }, { "3.5", "3.50" }, { "abc", "abc" }, { 2, "2" }, { "12", "12" }, { nil, "" },
    { "1.5e1", "15" }, { "3.5 px", "3.5 px" },
  }
  local text = field()
  for i, row in ipairs(rows) do
    text:SetValue(row[1])
    expect_eq(text:Value(), row[2], "row " .. i .. " (" .. tostring(row[1]) .. ")")
  end
end)

case("Value, IntValue and FloatValue read the field", function()
  local rows = {
    { "12.75", "12.75", 12, 12.75 }, { "abc", "abc", 0, 0 }, { "-3", "-3", -3, -3 }, { "", "", 0, 0 },
  }
  local text = field()
  for i, row in ipairs(rows) do
    text:SetValue(row[1])
    expect_eq(text:Value(), row[2], "row " .. i .. ": Value")
    expect_eq(text:IntValue(), row[3], "row " .. i .. ": IntValue")
    expect_near(text:FloatValue(), row[4], 1e-5, "row " .. i .. ": FloatValue")
  end
end)

case("SetWheelInc and SetConstantMessages set the field's step and flag", function()
  local text = field(G.FIELD_FLOAT)
  text:SetWheelInc(0.25)
  text:SetConstantMessages(true)
  local parts = TestTextField(text)
  expect_near(parts.wheelInc, 0.25, 1e-6, "wheel step")
  expect_eq(parts.constantMessages, true, "constant messages")
  text:SetConstantMessages(false)
  expect_eq(TestTextField(text).constantMessages, false, "constant messages off")
  expect_error(function() text:SetWheelInc("fast") end, { "error in function 'SetWheelInc'.", "argument #2" }, "a text step")
end)

case("nil self errors carry the members' names", function()
  local rows = {
    { "Value" }, { "IntValue" }, { "FloatValue" }, { "SetWheelInc", 1 }, { "SetConstantMessages", true },
    { "SetValue", "x" }, { "SetValue", 1 },
  }
  for _, row in ipairs(rows) do
    local name = row[1]
    expect_error(function() return G.QV_TextControl[name](nil, unpack(row, 2)) end,
                 { "invalid 'self' in function '" .. name .. "'" }, name)
  end
end)

return cases
