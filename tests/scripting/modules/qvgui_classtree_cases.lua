-- The class tree: each class's base, members answered through the bases, and objects of a
-- derived class passing where a base is asked for.
local cases = {}
local function case(name, fn) cases[#cases + 1] = { name, fn } end

local G = QV.GUI

case("each class has the base of the class table", function()
  local bases = {
    { "QV_Message", nil }, { "QV_Graphics", nil }, { "QV_View", nil },
    { "QV_BaseWidget", "QV_View" }, { "QV_StaticText", "QV_BaseWidget" },
    { "QV_DynamicText", "QV_BaseWidget" }, { "QV_Divider", "QV_BaseWidget" },
    { "QV_Button", "QV_BaseWidget" }, { "QV_CheckBox", "QV_BaseWidget" },
    { "QV_RadioButton", "QV_BaseWidget" }, { "QV_TextControl", "QV_BaseWidget" },
    { "QV_Menu", "QV_Layer" }, { "QV_PopupMenu", "QV_BaseWidget" },
    { "QV_PopupDialog", "QV_BaseWidget" }, { "QV_TextList", "QV_BaseWidget" },
    { "QV_ColorSwatch", "QV_BaseWidget" }, { "QV_AngleWidget", "QV_BaseWidget" },
    { "QV_LayoutView", "QV_View" }, { "QV_SimpleDialog", "QV_Dialog" },
  }
  for _, row in ipairs(bases) do
    expect_eq(TestBaseName(G[row[1]]), row[2], "base of " .. row[1])
  end
end)

case("a button answers Enable, IsEnabled and Redraw through QV_BaseWidget and QV_View", function()
  local makers = {
    function() return G.Button("Go", 1) end,
    function() return G.ImageButton("missing_tool", "tip", false, 2) end,
  }
  for i, make in ipairs(makers) do
    local button = make()
    TestPlace(button)
    expect_eq(button:IsEnabled(), true, "a new button " .. i)
    button:Enable(false)
    expect_eq(button:IsEnabled(), false, "after Enable(false), button " .. i)
    button:Enable(nil)
    expect_eq(button:IsEnabled(), false, "after Enable(nil), button " .. i)
    button:Enable(true)
    expect_eq(button:IsEnabled(), true, "after Enable(true), button " .. i)
    expect_no_error(function() button:Redraw() end, "Redraw of a placed button " .. i)
  end
  -- a widget in no layer has nothing to draw into
  local loose = G.Button("Loose")
  TestKeep(loose)
  expect_no_error(function() loose:Redraw() end, "Redraw of a button in no layer")
end)

case("Redraw paints the widget into its layer at once", function()
  local button = G.Button("Go", 1)
  TestPlace(button) -- at (10, 10)
  TestBlankLayer()
  local function blank(x, y)
    local r, g, b = TestPixel(x, y)
    return r == 7 and g == 7 and b == 7
  end
  expect(blank(12, 12), "the blanked layer")
  button:Redraw()
  expect(not blank(12, 12), "the button painted over the blank")
  expect(blank(8, 8), "the layer outside the button left alone")
end)

case("every widget kind passes where QV_View and QV_BaseWidget are asked for", function()
  local widgets = {
    G.StaticText("s"), G.DynamicText("d"), G.Divider(false), G.Button("b"), G.CheckBox("c"),
    G.RadioButton("r"), G.TextControl(40, ""), G.PopupMenu(40), G.PopupDialog("p"),
    G.TextList(40, 40), G.ColorSwatch(false), G.AngleWidget(),
  }
  for _, widget in ipairs(widgets) do
    TestKeep(widget)
    local name = tolua.type(widget)
    expect_no_error(function() G.QV_View.Enable(widget, false) end, "QV_View.Enable of " .. name)
    expect_eq(G.QV_View.IsEnabled(widget), false, "QV_View.IsEnabled of " .. name)
    expect_no_error(function() G.QV_BaseWidget.Redraw(widget) end, "QV_BaseWidget.Redraw of " .. name)
  end
end)

case("an object of an unrelated class fails the test of self", function()
  local menu = G.Menu("m")
  TestKeep(menu)
  local message = G.QV_Message()
  local rows = {
    { function() G.QV_View.Enable(menu, true) end,
      { "error in function 'Enable'.", "argument #1 is 'QV_Menu'; 'QV_View' expected" } },
    { function() G.QV_BaseWidget.Redraw(message) end,
      { "error in function 'Redraw'.", "argument #1 is 'QV_Message'; 'QV_BaseWidget' expected" } },
    { function() G.QV_View.IsEnabled(QV.Vector2()) end,
      { "error in function 'IsEnabled'.", "argument #1 is 'QV_Vector2'; 'const QV_View' expected" } },
    { function() G.QV_View.IsEnabled(5) end, { "error in function 'IsEnabled'.", "argument #1" } },
  }
  for i, row in ipairs(rows) do
    expect_error(row[1], row[2], "row " .. i)
  end
end)

case("arguments are tested after self; a nil self is refused with the operation's name", function()
  local button = G.Button("b")
  TestKeep(button)
  local rows = {
    { function() button:Enable(true, 1) end,
      { "error in function 'Enable'.", "argument #3 is 'number'; '[no object]' expected" } },
    { function() button:Enable(5) end,
      { "error in function 'Enable'.", "argument #2 is 'number'; 'boolean' expected" } },
    { function() button:Redraw(1) end, { "error in function 'Redraw'.", "argument #2" } },
    { function() G.QV_View.IsEnabled(nil) end, { "invalid 'self' in function 'IsEnabled'" } },
    { function() G.QV_View.Enable(nil, true) end, { "invalid 'self' in function 'Enable'" } },
    { function() G.QV_BaseWidget.Redraw(nil) end, { "invalid 'self' in function 'Redraw'" } },
  }
  for i, row in ipairs(rows) do
    expect_error(row[1], row[2], "row " .. i)
  end
  expect_eq(button:IsEnabled(), true, "the button after the refused calls")
end)

case("classes without script-made objects have no constructor", function()
  for _, name in ipairs({ "QV_Graphics", "QV_View", "QV_BaseWidget", "QV_Button", "QV_Menu",
                          "QV_LayoutView", "QV_TextList" }) do
    expect_eq(G[name].new, nil, name .. ".new")
    expect_eq(G[name].new_local, nil, name .. ".new_local")
  end
end)

return cases
