-- QV_TextList's members: the reads of its lines and selection (which never read outside the
-- list), the list operations with their optional redraw flags, and selection by label.
local cases = {}
local function case(name, fn) cases[#cases + 1] = { name, fn } end

local G = QV.GUI

local function list(labels)
  local made = G.TextList(120, 80, 9)
  TestKeep(made)
  for _, label in ipairs(labels or {}) do made:AddItem(label) end
  return made
end

local function labels(made)
  local all = {}
  for i = 0, made:CountItems() - 1 do all[#all + 1] = made:GetItem(i) end
  return table.concat(all, ",")
end

case("AddItem and AddItemAlphabetically, with or without their redraw flags", function()
  local made = list()
  expect_eq(made:CountItems(), 0, "new list")
  expect_eq(made:SelItem(), -1, "no selection in a new list")
  made:AddItem("pear")
  made:AddItem("apple", false)
  made:AddItemAlphabetically("banana")
  made:AddItemAlphabetically("zucchini", true)
  made:AddItem(7)
  expect_eq(made:CountItems(), 5, "count")
  expect_eq(labels(made), "banana,pear,apple,zucchini,7", "lines")
  -- the selection keeps its index, so it names the line inserted before the first one
  expect_eq(made:SelItem(), 0, "the first line added was selected")
  expect_eq(made:SelItemLabel(), "banana", "the line now at that index")
end)

case("GetItem answers nil outside the list", function()
  local made = list({ "a", "b" })
  local rows = { { 0, "a" }, { 1, "b" }, { 1.9, "b" }, { -1, nil }, { 2, nil }, { -1e12, nil }, { 1e12, nil } }
  for i, row in ipairs(rows) do
    expect_eq(made:GetItem(row[1]), row[2], "row " .. i .. " (" .. tostring(row[1]) .. ")")
  end
  expect_eq(list():GetItem(0), nil, "an empty list")
end)

case("SetSelItem selects by label, taking a number as its text, and answers whether a line has it", function()
  local made = list({ "1", "2", "two", "10" })
  local rows = {
    { 2, true, 1, "2" }, { "two", true, 2, "two" }, { 10, true, 3, "10" },
    { 3, false, 3, "10" }, { "Two", false, 3, "10" }, { 2.5, false, 3, "10" },
  }
  for i, row in ipairs(rows) do
    expect_eq(made:SetSelItem(row[1]), row[2], "row " .. i .. ": answer")
    expect_eq(made:SelItem(), row[3], "row " .. i .. ": selected index")
    expect_eq(made:SelItemLabel(), row[4], "row " .. i .. ": selected label")
  end
  expect_eq(made:SetSelItem("1", false), true, "without redraw")
  expect_eq(made:SelItem(), 0, "selected without redraw")
end)

case("SelItemLabel with no selection answers nil", function()
  expect_eq(list():SelItemLabel(), nil, "an empty list")
  local made = list({ "only" })
  made:RemoveItem(0)
  expect_eq(made:SelItemLabel(), nil, "after its only line went")
end)

case("RemoveItem and SetItemLabel ignore indices outside the list, -1 among them", function()
  local made = list({ "a", "b", "c" })
  made:RemoveItem(-1)
  made:RemoveItem(3, false)
  made:SetItemLabel(-1, "x")
  made:SetItemLabel(5, "x")
  expect_eq(labels(made), "a,b,c", "after the ignored calls")
  made:RemoveItem(1, false)
  made:SetItemLabel(0, "first")
  expect_eq(labels(made), "first,c", "after removing line 1 and renaming line 0")
  made:RemoveItem(0)
  expect_eq(made:CountItems(), 1, "count")
end)

case("a placed list redraws after the operations that ask for it", function()
  local made = G.TextList(120, 80, 9)
  TestPlace(made)
  TestBlankLayer()
  made:AddItem("drawn", false)
  local r, g, b = TestPixel(12, 12)
  expect(r == 7 and g == 7 and b == 7, "nothing drawn without the redraw flag")
  made:AddItem("drawn too")
  r, g, b = TestPixel(12, 12)
  expect(not (r == 7 and g == 7 and b == 7), "the list drawn after AddItem")
end)

case("nil self errors and argument errors carry the members' names", function()
  local T = G.QV_TextList
  local rows = {
    { function() return T.CountItems(nil) end, { "invalid 'self' in function 'CountItems'" } },
    { function() return T.GetItem(nil, 0) end, { "invalid 'self' in function 'GetItem'" } },
    { function() return T.SelItemLabel(nil) end, { "invalid 'self' in function 'SelItemLabel'" } },
    { function() return T.SetSelItem(nil, "a") end, { "invalid 'self' in function 'SetSelItem'" } },
    { function() T.RemoveItem(nil, 0) end, { "invalid 'self' in function 'RemoveItem'" } },
    { function() return list():GetItem("first") end, { "error in function 'GetItem'.", "argument #2 is 'string'" } },
    { function() list():AddItem("a", 1) end, { "error in function 'AddItem'.", "argument #3 is 'number'" } },
  }
  for i, row in ipairs(rows) do
    expect_error(row[1], row[2], "row " .. i)
  end
end)

return cases
