-- QV_LayoutView's members on a script dialog's layout: AddChild with its defaults, padding,
-- indents, nested rows and columns with the level stack's limits, and the boxes of children
-- that the layout deletes.
local cases = {}
local function case(name, fn) cases[#cases + 1] = { name, fn } end

local G = QV.GUI
local gone = "object no longer exists"

local function layout()
  local dialog = G.QV_SimpleDialog("Layout")
  return dialog:GetLayout(), dialog
end

local function last(tree)
  return tree.children[#tree.children]
end

case("GetLayout answers the dialog's column layout, which the dialog keeps", function()
  local view, dialog = layout()
  expect_eq(tolua.type(view), "QV_LayoutView", "type")
  expect_eq(dialog:GetLayout(), view, "the same box again")
  expect_eq(TestCollectorOwns(view), false, "the collector's care")
  local tree = TestView(view)
  expect_eq(tree.direction, 1, "a column")
  expect_eq(tree.levels, 0, "no open level")
  expect_eq(#tree.children, 0, "no children")
end)

case("AddChild aligns the child, ALIGN_CENTER without extra indent by default", function()
  local view, dialog = layout()
  local rows = {
    { {}, G.ALIGN_CENTER, 0 },
    { { G.ALIGN_RIGHT }, 2, 0 },
    { { G.ALIGN_FILL, 5 }, 3, 5 },
    { { 0.9, 2.9 }, 0, 2 },
  }
  for i, row in ipairs(rows) do
    local button = G.Button("b" .. i)
    view:AddChild(button, unpack(row[1]))
    local child = last(TestView(view))
    expect_eq(child.address, TestBoxAddress(button, "object"), "row " .. i .. ": the child")
    expect_eq(child.align, row[2], "row " .. i .. ": alignment")
    expect_eq(child.indent, row[3], "row " .. i .. ": indent")
  end
end)

case("Indent and Unindent change the indent of later children; without arguments by 16", function()
  local view = layout()
  view:Indent()
  expect_eq(TestView(view).currentIndent, 16, "after Indent()")
  view:AddChild(G.StaticText("indented"), G.ALIGN_LEFT, 4)
  expect_eq(last(TestView(view)).indent, 20, "the layout's indent plus the extra one")
  view:Indent(5)
  view:Unindent(5)
  view:Unindent()
  expect_eq(TestView(view).currentIndent, 0, "restored")
  view:AddChild(G.StaticText("back"))
  expect_eq(last(TestView(view)).indent, 0, "a later child")
end)

case("AddPadding adds 8 without argument, across the innermost level's direction", function()
  local view = layout()
  view:AddPadding()
  view:AddPadding(12)
  local tree = TestView(view)
  expect_eq(tree.children[1].height, 8, "default pad in the column")
  expect_eq(tree.children[1].width, 1, "its width")
  expect_eq(tree.children[2].height, 12, "a pad of 12")
  view:PushH()
  view:AddPadding()
  local row = last(TestView(view))
  expect_eq(row.children[1].width, 8, "default pad in a row")
  expect_eq(row.children[1].height, 1, "its height")
end)

case("PushH and PushV open nested levels; without arguments alignment 0 and the layout's spacing", function()
  local view = layout()
  local spacing = TestView(view).spacing
  view:PushH()
  local row = last(TestView(view))
  expect_eq(row.direction, 0, "PushH makes a row")
  expect_eq(row.align, 0, "its alignment")
  expect_eq(row.spacing, spacing, "its spacing")
  view:PushV(G.ALIGN_RIGHT, 3)
  view:AddChild(G.StaticText("inner"))
  view:Pop()
  view:AddChild(G.StaticText("in the row"))
  view:Pop()
  view:AddChild(G.StaticText("outer"))
  local tree = TestView(view)
  expect_eq(tree.levels, 0, "levels after two Pops")
  expect_eq(#tree.children, 2, "the row and the outer child")
  row = tree.children[1]
  expect_eq(#row.children, 2, "the column and the row's child")
  local column = row.children[1]
  expect_eq(column.direction, 1, "PushV makes a column")
  expect_eq(column.align, 2, "its alignment")
  expect_eq(column.spacing, 3, "its spacing")
  expect_eq(#column.children, 1, "the column's child")
  view:PushV(0, -5)
  expect_eq(last(TestView(view)).spacing, spacing, "a negative spacing is the layout's")
end)

case("Pop with no open level does nothing, so a later push and its children stay in the tree", function()
  local view = layout()
  view:Pop()
  view:Pop()
  expect_eq(TestView(view).levels, 0, "levels after Pops with none open")
  view:PushH()
  view:AddChild(G.StaticText("a"))
  local tree = TestView(view)
  expect_eq(tree.levels, 1, "one open level")
  expect_eq(#tree.children, 1, "the row only")
  expect_eq(#tree.children[1].children, 1, "the child in the row")
end)

case("a push beyond 16 open levels adds nothing and its Pop is ignored", function()
  local view = layout()
  for _ = 1, 18 do view:PushV() end
  expect_eq(TestView(view).levels, 16, "levels after 18 pushes")
  view:Pop()
  view:Pop()
  expect_eq(TestView(view).levels, 16, "the two refused pushes' Pops are ignored")
  view:AddChild(G.StaticText("deep"))
  view:Pop()
  expect_eq(TestView(view).levels, 15, "a Pop of an open level")
  local depth, level = 0, TestView(view)
  while #level.children > 0 and level.children[1].direction do
    level = level.children[1]
    depth = depth + 1
  end
  expect_eq(depth, 16, "nested levels made")
  expect_eq(#level.children, 1, "the child in the innermost level")
end)

case("AddChild refuses nil, a view that has a parent and the layout itself", function()
  local view = layout()
  local other = layout()
  local button, menu = G.Button("once"), G.Menu("m")
  TestKeep(menu)
  view:AddChild(button)
  view:PushH()
  local rows = {
    { function() view:AddChild(nil) end, { "error in function 'AddChild'.", "argument #2 is 'nil'; 'QV_View' expected" } },
    { function() view:AddChild() end, { "error in function 'AddChild'.", "argument #2" } },
    { function() view:AddChild(button) end, { "view belongs to another view in function 'AddChild'" } },
    { function() other:AddChild(button) end, { "view belongs to another view in function 'AddChild'" } },
    { function() view:AddChild(view) end, { "view belongs to another view in function 'AddChild'" } },
    { function() view:AddChild(other) end, { "view belongs to another view in function 'AddChild'" } },
    { function() view:AddChild(menu) end, { "error in function 'AddChild'.", "argument #2 is 'QV_Menu'" } },
  }
  for i, row in ipairs(rows) do
    expect_error(row[1], row[2], "row " .. i)
  end
  expect_eq(#TestView(view).children, 2, "the button and the row")
  expect_eq(#TestView(view).children[2].children, 0, "nothing in the row")
end)

case("nil self errors carry the operations' names", function()
  local L = G.QV_LayoutView
  local rows = {
    { function() L.PushH(nil) end, "PushH2" }, { function() L.PushV(nil) end, "PushV2" },
    { function() L.AddChild(nil, G.StaticText("x")) end, "AddChild" }, { function() L.Pop(nil) end, "Pop" },
    { function() L.AddPadding(nil) end, "AddPadding" }, { function() L.Indent(nil) end, "Indent" },
    { function() L.Unindent(nil) end, "Unindent" },
  }
  for i, row in ipairs(rows) do
    expect_error(row[1], { "invalid 'self' in function '" .. row[2] .. "'" }, "row " .. i)
  end
end)

case("children deleted with their layout retire their boxes", function()
  local view, dialog = layout()
  local button, field, list = G.Button("b"), G.TextControl(40, "t"), G.TextList(40, 40)
  view:AddChild(button)
  view:PushH()
  view:AddChild(field)
  view:AddChild(list)
  dialog:delete()
  local rows = {
    { function() return button:Value() end, "Value" },
    { function() return field:Value() end, "Value" },
    { function() return list:CountItems() end, "CountItems" },
    { function() view:Pop() end, "Pop" },
  }
  for i, row in ipairs(rows) do
    expect_error(row[1], { gone .. " in function '" .. row[2] .. "'" }, "row " .. i)
  end
  -- the same when the collector deletes the dialog
  local kept = G.CheckBox("kept")
  do
    local dropped = G.QV_SimpleDialog("Dropped")
    dropped:GetLayout():AddChild(kept)
  end
  collectgarbage("collect")
  expect_error(function() kept:SetValue(true) end, { gone .. " in function 'SetValue'" }, "after a collection")
end)

return cases
