-- The members of the simple widget kinds: the on/off value of buttons, check boxes and radio
-- buttons, the dynamic text's number-or-text SetValue, the colour swatch and the angle widget.
local cases = {}
local function case(name, fn) cases[#cases + 1] = { name, fn } end

local G = QV.GUI

local toggles = {
  { "Button", function() return G.Button("Go", 1) end },
  { "ImageButton", function() return G.ImageButton("missing_tool", "Pick", true, 2) end },
  { "CheckBox", function() return G.CheckBox("Loop", 3) end },
  { "RadioButton", function() return G.RadioButton("Left", 4) end },
}

case("a new button, check box or radio button answers false; SetValue sets what Value reads", function()
  for _, maker in ipairs(toggles) do
    local widget = maker[2]()
    TestKeep(widget)
    expect_eq(widget:Value(), false, maker[1] .. ": new")
    widget:SetValue(true)
    expect_eq(widget:Value(), true, maker[1] .. ": after SetValue(true)")
    widget:SetValue(false)
    expect_eq(widget:Value(), false, maker[1] .. ": after SetValue(false)")
  end
end)

case("a button made by ImageButton answers the same members as one made by Button", function()
  local plain, pictured = G.Button("Go"), G.ImageButton("missing_tool", "Pick", false)
  TestKeep(plain)
  TestKeep(pictured)
  expect_eq(getmetatable(pictured), getmetatable(plain), "class table")
  for _, member in ipairs({ "SetValue", "Value", "Redraw", "Enable", "IsEnabled" }) do
    expect_eq(type(pictured[member]), "function", "member " .. member)
    expect_eq(pictured[member], plain[member], "the same " .. member)
  end
end)

case("Enable and IsEnabled work on the view's enabled flag", function()
  local box = G.CheckBox("Loop")
  TestKeep(box)
  expect_eq(box:IsEnabled(), true, "new")
  box:Enable(false)
  expect_eq(box:IsEnabled(), false, "after Enable(false)")
  expect_eq(TestView(box).enabled, false, "the view's flag")
  box:Enable(true)
  expect_eq(TestView(box).enabled, true, "after Enable(true)")
end)

case("DynamicText:SetValue shows numbers and texts that convert to one as numbers, other texts as they are", function()
  local rows = {
    { 3.5, "3.50" }, { "3.5", "3.50" }, { 2, "2.00" }, { "-0.126", "-0.13" }, { "abc", "abc" },
    { "3.5 frames", "3.5 frames" }, { nil, "" }, { "", "" },
  }
  local text = G.DynamicText("start", 80)
  TestKeep(text)
  for i, row in ipairs(rows) do
    text:SetValue(row[1])
    expect_eq(TestWidget(text).text, row[2], "row " .. i .. " (" .. tostring(row[1]) .. ")")
  end
end)

case("ColorSwatch:Value answers a collected copy of the colour SetValue gave", function()
  local swatch = G.ColorSwatch(true, 5)
  TestKeep(swatch)
  local colour = QV.rgb_color()
  colour.r, colour.g, colour.b, colour.a = 10, 20, 30, 40
  swatch:SetValue(colour)
  colour.r = 99
  local value = swatch:Value()
  expect_fields(value, { "r", "g", "b", "a" }, { 10, 20, 30, 40 }, "Value")
  expect_eq(TestCollectorOwns(value), true, "the copy in the collector's care")
  value.g = 77
  expect_eq(swatch:Value().g, 20, "the swatch after the copy changed")
  expect(TestBoxAddress(swatch:Value(), "object") ~= TestBoxAddress(value, "object"), "a new copy each time")
  expect_error(function() swatch:SetValue(nil) end, { "error in function 'SetValue'.", "argument #2" }, "nil colour")
end)

case("AngleWidget:Value answers the knob's value in radians", function()
  local widget = G.AngleWidget(6)
  TestKeep(widget)
  local rows = { { 1.0, 1.0 }, { -0.5, 6.2831855 - 0.5 }, { 0, 0 } }
  for i, row in ipairs(rows) do
    widget:SetValue(row[1])
    expect_near(widget:Value(), row[2], 1e-5, "row " .. i)
  end
  expect_error(function() widget:SetValue("east") end, { "error in function 'SetValue'.", "argument #2 is 'string'" },
               "a text angle")
end)

case("nil self errors carry the members' names", function()
  local rows = {
    { function() return G.QV_Button.Value(nil) end, "Value" },
    { function() G.QV_CheckBox.SetValue(nil, true) end, "SetValue" },
    { function() G.QV_DynamicText.SetValue(nil, "x") end, "SetValue" },
    { function() return G.QV_ColorSwatch.Value(nil) end, "Value" },
    { function() return G.QV_AngleWidget.Value(nil) end, "Value" },
  }
  for i, row in ipairs(rows) do
    expect_error(row[1], { "invalid 'self' in function '" .. row[2] .. "'" }, "row " .. i)
  end
end)

return cases
