-- The fourteen widget factories: the widget each makes from the script's arguments (numbers
-- truncated toward zero, texts also from numbers, nil texts empty, defaults where arguments
-- are left out), and the argument errors.
local cases = {}
local function case(name, fn) cases[#cases + 1] = { name, fn } end

local G = QV.GUI

-- Makes the widget, hands it to the test, and checks the named parts against the expected.
local function check(label, make, expected)
  local widget = make()
  expect(widget ~= nil, label .. " to make a widget")
  TestKeep(widget)
  local parts = TestWidget(widget)
  for key, value in pairs(expected) do
    if key == "minWidth" then
      expect(parts.width >= value, string.format("%s: width %d, at least %d", label, parts.width, value))
    else
      expect_eq(parts[key], value, label .. ": " .. key)
    end
  end
end

case("the factories make their widgets from the script's arguments", function()
  local rows = {
    { "StaticText('Hello')", function() return G.StaticText("Hello") end,
      { type = "QV_StaticText", text = "Hello" } },
    { "StaticText(12)", function() return G.StaticText(12) end, { text = "12" } },
    { "DynamicText('Frame', 120.9)", function() return G.DynamicText("Frame", 120.9) end,
      { type = "QV_DynamicText", text = "Frame", minWidth = 120 } },
    { "Divider(true)", function() return G.Divider(true) end, { type = "QV_Divider", vertical = true } },
    { "Divider(false)", function() return G.Divider(false) end, { vertical = false } },
    { "Divider(nil)", function() return G.Divider(nil) end, { vertical = false } },
    { "Button('Go', 17)", function() return G.Button("Go", 17) end,
      { type = "QV_Button", label = "Go", message = 17, isDefault = false, follow = 3, hasImage = false } },
    { "Button('Go', '5')", function() return G.Button("Go", "5") end, { message = 5 } },
    { "Button('Go')", function() return G.Button("Go") end, { message = 0 } },
    { "Button(7, -2.9)", function() return G.Button(7, -2.9) end, { label = "7", message = -2 } },
    { "CheckBox('Loop', 18.7)", function() return G.CheckBox("Loop", 18.7) end,
      { type = "QV_CheckBox", label = "Loop", message = 18, follow = 3 } },
    { "CheckBox('Loop')", function() return G.CheckBox("Loop") end, { message = 0 } },
    { "RadioButton('Left', '19')", function() return G.RadioButton("Left", "19") end,
      { type = "QV_RadioButton", label = "Left", message = 19 } },
    { "TextControl(100.9, '', 5.7, 1.2)", function() return G.TextControl(100.9, "", 5.7, 1.2) end,
      { type = "QV_TextControl", text = "", minWidth = 100, message = 5, kind = 1 } },
    { "TextControl(60, 2.5)", function() return G.TextControl(60, 2.5) end,
      { text = "2.5", message = 0, kind = G.FIELD_TEXT } },
    { "TextControl(60, 'x', 1, FIELD_NODIGITS)", function() return G.TextControl(60, "x", 1, G.FIELD_NODIGITS) end,
      { kind = 5 } },
    { "Menu('Effects')", function() return G.Menu("Effects") end, { type = "QV_Menu", title = "Effects" } },
    { "PopupMenu(80)", function() return G.PopupMenu(80) end,
      { type = "QV_PopupMenu", showsChoice = true, follow = 3 } },
    { "PopupMenu(80, false)", function() return G.PopupMenu(80, false) end, { showsChoice = false } },
    { "PopupDialog('More')", function() return G.PopupDialog("More") end,
      { type = "QV_PopupDialog", label = "More", sticky = false, message = 0 } },
    { "PopupDialog('More', true, 21.5)", function() return G.PopupDialog("More", true, 21.5) end,
      { sticky = true, message = 21 } },
    { "TextList(200.9, 100.2, 5)", function() return G.TextList(200.9, 100.2, 5) end,
      { type = "QV_TextList", width = 200, height = 100, message = 5 } },
    { "TextList(50, 60)", function() return G.TextList(50, 60) end, { message = 0 } },
    { "ColorSwatch(true, 22)", function() return G.ColorSwatch(true, 22) end,
      { type = "QV_ColorSwatch", alpha = true, message = 22, opaqueWhite = true } },
    { "ColorSwatch(false)", function() return G.ColorSwatch(false) end, { alpha = false, message = 0 } },
    { "AngleWidget()", function() return G.AngleWidget() end, { type = "QV_AngleWidget", message = 0 } },
    { "AngleWidget('23')", function() return G.AngleWidget("23") end, { message = 23 } },
    { "ImageButton('missing_tool', 'Pick', true, 24)",
      function() return G.ImageButton("missing_tool", "Pick", true, 24) end,
      { type = "QV_Button", toolTip = "Pick", toggle = true, message = 24, hasImage = true, follow = 3 } },
    { "ImageButton('missing_tool', 'Pick', false)",
      function() return G.ImageButton("missing_tool", "Pick", false) end, { toggle = false, message = 0 } },
  }
  for _, row in ipairs(rows) do
    check(row[1], row[2], row[3])
  end
end)

case("an explicit nil for an optional flag is false, even where the flag defaults to true", function()
  local rows = {
    { "PopupMenu(80, nil)", function() return G.PopupMenu(80, nil) end, { showsChoice = false } },
    { "PopupDialog('p', nil)", function() return G.PopupDialog("p", nil) end, { sticky = false } },
    { "ColorSwatch(nil, 3)", function() return G.ColorSwatch(nil, 3) end, { alpha = false, message = 3 } },
    { "ImageButton('missing_tool', 'tip', nil)",
      function() return G.ImageButton("missing_tool", "tip", nil) end, { toggle = false } },
  }
  for _, row in ipairs(rows) do
    check(row[1], row[2], row[3])
  end
end)

case("nil texts reach the widgets as the empty text", function()
  local rows = {
    { "StaticText(nil)", function() return G.StaticText(nil) end, { text = "" } },
    { "DynamicText(nil)", function() return G.DynamicText(nil) end, { text = "" } },
    { "Button(nil)", function() return G.Button(nil) end, { label = "" } },
    { "CheckBox(nil, 1)", function() return G.CheckBox(nil, 1) end, { label = "", message = 1 } },
    { "RadioButton(nil)", function() return G.RadioButton(nil) end, { label = "" } },
    { "TextControl(40, nil)", function() return G.TextControl(40, nil) end, { text = "" } },
    { "Menu(nil)", function() return G.Menu(nil) end, { title = "" } },
    { "PopupDialog(nil)", function() return G.PopupDialog(nil) end, { label = "" } },
    { "ImageButton(nil, nil, true)", function() return G.ImageButton(nil, nil, true) end,
      { toolTip = "", toggle = true } },
  }
  for _, row in ipairs(rows) do
    check(row[1], row[2], row[3])
  end
end)

case("arguments that fail their test raise the factory's error at their position", function()
  local rows = {
    { function() return G.Divider() end,
      { "error in function 'Divider'.", "argument #1 is '[no object]'; 'boolean' expected" } },
    { function() return G.Divider(1) end, { "error in function 'Divider'.", "argument #1 is 'number'" } },
    { function() return G.Button("Go", 1, 2) end,
      { "error in function 'Button'.", "argument #3 is 'number'; '[no object]' expected" } },
    { function() return G.Button("Go", "five") end,
      { "error in function 'Button'.", "argument #2 is 'string'; 'number' expected" } },
    { function() return G.Button() end, { "error in function 'Button'.", "argument #1" } },
    { function() return G.StaticText({}) end,
      { "error in function 'StaticText'.", "argument #1 is 'table'; 'string' expected" } },
    { function() return G.TextControl(nil, "") end,
      { "error in function 'TextControl'.", "argument #1 is 'nil'; 'number' expected" } },
    { function() return G.TextControl(40, "", 1, 2, 3) end,
      { "error in function 'TextControl'.", "argument #5" } },
    { function() return G.PopupMenu(80, 1) end,
      { "error in function 'PopupMenu'.", "argument #2 is 'number'; 'boolean' expected" } },
    { function() return G.TextList(40) end, { "error in function 'TextList'.", "argument #2" } },
    { function() return G.ColorSwatch() end, { "error in function 'ColorSwatch'.", "argument #1" } },
    { function() return G.AngleWidget(1, 2) end, { "error in function 'AngleWidget'.", "argument #2" } },
    { function() return G.ImageButton("p", "t") end, { "error in function 'ImageButton'.", "argument #3" } },
    { function() return G.Menu(true) end, { "error in function 'Menu'.", "argument #1 is 'boolean'" } },
  }
  for i, row in ipairs(rows) do
    expect_error(row[1], row[2], "row " .. i)
  end
end)

case("a factory's widget is not owned by the script: collections leave it alone", function()
  local button = G.Button("Kept", 3)
  TestKeep(button)
  expect_eq(TestCollectorOwns(button), false, "the collector's care")
  collectgarbage("collect")
  expect_eq(TestWidget(button).label, "Kept", "after a collection")
end)

return cases
