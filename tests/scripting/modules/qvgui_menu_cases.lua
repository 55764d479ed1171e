-- QV_Menu's members, and the popups that take a menu or a dialog over: lookups that find
-- nothing, the shortcut's 8 bits, and who owns and deletes what once a popup holds it.
local cases = {}
local function case(name, fn) cases[#cases + 1] = { name, fn } end

local G = QV.GUI
local gone = "object no longer exists"

local function menu(items)
  local made = G.Menu("Edit")
  TestKeep(made)
  for _, item in ipairs(items or {}) do made:AddItem(item[1], item[2], item[3]) end
  return made
end

case("AddItem passes no modifiers and keeps the low 8 bits of the shortcut", function()
  local made = menu()
  local rows = {
    { "Cut", 88, 1, 88 }, { "Copy", 256 + 67, 2, 67 }, { "Paste", 86.9, 3, 86 }, { "Line", "65", 4, 65 },
    { "None", 0, 5, 0 },
  }
  for _, row in ipairs(rows) do made:AddItem(row[1], row[2], row[3]) end
  expect_eq(made:CountItems(), #rows, "count")
  local items = TestMenu(made).items
  for i, row in ipairs(rows) do
    expect_eq(items[i].label, row[1], "item " .. i .. " label")
    expect_eq(items[i].shortcut, row[4], "item " .. i .. " shortcut")
    expect_eq(items[i].message, row[3], "item " .. i .. " message")
    expect_eq(items[i].modifiers, 0, "item " .. i .. " modifiers")
  end
  made:AddItemAlphabetically("Delete", 68 + 512, 6)
  items = TestMenu(made).items
  expect_eq(items[3].label, "Delete", "the alphabetical item before Paste")
  expect_eq(items[3].shortcut, 68, "its shortcut")
  expect_eq(items[3].message, 6, "its message")
  expect_eq(items[3].modifiers, 0, "its modifiers")
  made:RemoveAllItems()
  expect_eq(made:CountItems(), 0, "after RemoveAllItems")
end)

case("lookups by message that find no item answer false, -1 or the empty text", function()
  local empty = menu()
  local made = menu({ { "One", 0, 10 }, { "Two", 0, 20 }, { "Again", 0, 10 } })
  for _, m in ipairs({ empty, made }) do
    expect_eq(m:IsEnabled(99), false, "IsEnabled of a missing message")
    expect_eq(m:IsChecked(99), false, "IsChecked of a missing message")
    expect_eq(m:FirstChecked(), -1, "FirstChecked without checked items")
    expect_eq(m:FirstCheckedMsg(), -1, "FirstCheckedMsg without checked items")
    expect_eq(m:FirstCheckedLabel(), "", "FirstCheckedLabel without checked items")
    expect_eq(m:ItemLabel(99), "", "ItemLabel of a missing message")
  end
  expect_eq(made:ItemLabel(20), "Two", "ItemLabel")
  expect_eq(made:ItemLabel(10), "One", "ItemLabel of the first item with the message")
end)

case("SetEnabled, IsEnabled, SetChecked, SetCheckedLabel, IsChecked, UncheckAll and the first checked item", function()
  local made = menu({ { "One", 0, 10 }, { "Two", 0, 20 }, { "Three", 0, 30 } })
  expect_eq(made:IsEnabled(20), true, "new item enabled")
  made:SetEnabled(20, false)
  expect_eq(made:IsEnabled(20), false, "after SetEnabled(false)")
  expect_eq(made:IsEnabled(10), true, "another item")
  made:SetCheckedLabel("Three", true)
  expect_eq(made:IsChecked(30), true, "checked by label")
  expect_eq(made:FirstChecked(), 2, "FirstChecked")
  expect_eq(made:FirstCheckedMsg(), 30, "FirstCheckedMsg")
  expect_eq(made:FirstCheckedLabel(), "Three", "FirstCheckedLabel")
  made:SetChecked(20, true)
  expect_eq(made:FirstChecked(), 1, "FirstChecked after checking Two")
  made:SetCheckedLabel("Two", false)
  expect_eq(made:IsChecked(20), false, "unchecked by label")
  made:SetCheckedLabel("Missing", true)
  made:UncheckAll()
  expect_eq(made:FirstChecked(), -1, "after UncheckAll")
end)

case("SetMenu hands the menu to the popup, which targets and deletes it; Menu answers it unowned", function()
  local popup = G.PopupMenu(80)
  TestKeep(popup)
  expect_eq(popup:Menu(), nil, "a new popup's menu")
  local first = G.Menu("First")
  first:AddItem("A", 0, 1)
  popup:SetMenu(first)
  local links = TestMenu(first)
  local address = TestBoxAddress(popup, "object")
  expect_eq(links.target, address, "the menu's target")
  expect_eq(links.popup, address, "the menu's popup")
  expect_eq(popup:Menu(), first, "Menu")
  expect_eq(TestCollectorOwns(popup:Menu()), false, "Menu's answer in the collector's care")
  popup:SetMenu(first)
  expect_eq(popup:Menu(), first, "handed again")
  -- a second menu replaces the first, which the popup deletes: its box retires
  local second = G.Menu("Second")
  popup:SetMenu(second)
  expect_eq(popup:Menu(), second, "the new menu")
  expect_error(function() return first:CountItems() end, { gone }, "the replaced menu")
  -- a menu held by one popup cannot go to another, which would delete it a second time
  local other = G.PopupMenu(80)
  TestKeep(other)
  expect_error(function() other:SetMenu(second) end, { "menu belongs to another owner in function 'SetMenu'" }, "to a second popup")
  expect_eq(other:Menu(), nil, "the second popup's menu")
end)

case("SetDialog hands the dialog to the popup and sets its popup control; Dialog answers it unowned", function()
  local popup = G.PopupDialog("More", false, 3)
  TestKeep(popup)
  expect_eq(popup:Dialog(), nil, "a new popup's dialog")
  local dialog = G.QV_SimpleDialog("Options")
  popup:SetDialog(dialog)
  expect_eq(popup:Dialog(), dialog, "Dialog")
  local info = TestDialog(dialog)
  expect_eq(info.popupControl, TestBoxAddress(popup, "object"), "the dialog's popup control")
  expect_eq(TestCollectorOwns(dialog), false, "the collector's care")
  collectgarbage("collect")
  expect_eq(TestHandlerLive(info.address), true, "the dialog after a collection")
  expect_error(function() dialog:delete() end, { "dialog belongs to its popup in function 'delete'" }, "delete")
  expect_eq(dialog:DoModal(), G.MSG_CANCEL, "DoModal of a held dialog is refused")
  dialog:DoModeless()
  expect_eq(TestDialog(dialog).owned, false, "not handed to a window")
  local other = G.PopupDialog("Other")
  TestKeep(other)
  expect_error(function() other:SetDialog(dialog) end, { "dialog belongs to another owner in function 'SetDialog'" },
               "to a second popup")
  -- a second dialog replaces the first, which the popup deletes: its box retires
  local replacement = G.QV_SimpleDialog:new("Replacement")
  popup:SetDialog(replacement)
  expect_eq(TestHandlerLive(info.address), false, "the replaced dialog")
  expect_error(function() dialog:DoModal() end, { gone .. " in function 'DoModal'" }, "the replaced dialog's box")
end)

case("a menu and a dialog held by popups in a dialog go with it, and their boxes retire", function()
  local outer = G.QV_SimpleDialog:new("Outer")
  local popupMenu, popupDialog = G.PopupMenu(80), G.PopupDialog("More")
  outer:GetLayout():AddChild(popupMenu)
  outer:GetLayout():AddChild(popupDialog)
  local menu, inner = G.Menu("Choices"), G.QV_SimpleDialog("Inner")
  menu:AddItem("One", 0, 1)
  popupMenu:SetMenu(menu)
  popupDialog:SetDialog(inner)
  local innerAddress = TestDialog(inner).address
  outer:delete()
  expect_eq(TestHandlerLive(innerAddress), false, "the inner dialog")
  local rows = {
    { function() return menu:CountItems() end, "CountItems" },
    { function() return inner:GetLayout() end, "GetLayout" },
    { function() return popupMenu:Menu() end, "Menu" },
    { function() return popupDialog:Dialog() end, "Dialog" },
  }
  for i, row in ipairs(rows) do
    expect_error(row[1], { gone .. " in function '" .. row[2] .. "'" }, "row " .. i)
  end
end)

case("a shown dialog cannot be handed to a popup", function()
  local dialog = G.QV_SimpleDialog("Shown")
  dialog:DoModeless()
  local popup = G.PopupDialog("More")
  TestKeep(popup)
  expect_error(function() popup:SetDialog(dialog) end, { "dialog belongs to another owner in function 'SetDialog'" }, "SetDialog")
  expect_eq(popup:Dialog(), nil, "the popup's dialog")
  TestCloseWindow()
end)

case("SetMenu and SetDialog with nil raise their argument errors; nil self errors carry the names", function()
  local popupMenu, popupDialog, button, loose = G.PopupMenu(80), G.PopupDialog("More"), G.Button("x"), menu()
  TestKeep(popupMenu)
  TestKeep(popupDialog)
  TestKeep(button)
  local rows = {
    { function() popupMenu:SetMenu(nil) end, { "error in function 'SetMenu'.", "argument #2 is 'nil'; 'QV_Menu' expected" } },
    { function() popupMenu:SetMenu() end, { "error in function 'SetMenu'.", "argument #2" } },
    { function() popupMenu:SetMenu(button) end, { "error in function 'SetMenu'.", "argument #2 is 'QV_Button'" } },
    { function() popupDialog:SetDialog(nil) end,
      { "error in function 'SetDialog'.", "argument #2 is 'nil'; 'QV_Dialog' expected" } },
    { function() G.QV_PopupMenu.SetMenu(nil, loose) end, { "invalid 'self' in function 'SetMenu'" } },
    { function() return G.QV_PopupDialog.Dialog(nil) end, { "invalid 'self' in function 'Dialog'" } },
    { function() G.QV_Menu.SetCheckedLabel(nil, "a", true) end, { "invalid 'self' in function 'SetChecked'" } },
    { function() return G.QV_Menu.IsEnabled(nil, 1) end, { "invalid 'self' in function 'IsEnabled'" } },
    { function() return G.QV_Menu.ItemLabel(nil, 1) end, { "invalid 'self' in function 'ItemLabel'" } },
  }
  for i, row in ipairs(rows) do
    expect_error(row[1], row[2], "row " .. i)
  end
  expect_eq(popupMenu:Menu(), nil, "the popup menu's menu")
  expect_eq(popupDialog:Dialog(), nil, "the popup dialog's dialog")
end)

return cases
