-- Script dialogs: QV.GUI.SimpleDialog, and who frees a QV_SimpleDialog. A dialog that is shown
-- belongs to its window from then on: the collector no longer frees it, the script may not
-- delete it, and once the window deleted it every use of its box raises. Every case ends with
-- a full collection, so a dialog freed twice shows under the address sanitizer.
local cases = {}
local function case(name, fn) cases[#cases + 1] = { name, fn } end

local G = QV.GUI
local Dialog = G.QV_SimpleDialog
local gone = "object no longer exists"

local makers = {
  { "new", function(title) return Dialog:new(title) end },
  { "new_local", function(title) return Dialog:new_local(title) end },
  { "call form", function(title) return Dialog(title) end },
}

case("SimpleDialog makes a script-owned dialog holding a copy of every member and registers it", function()
  local handlers = {
    HandleMessage = function(self, what) end, OnOK = function(self) end, data = 5, [1] = "first",
  }
  local dialog = G.SimpleDialog("Settings", handlers)
  expect_eq(tolua.type(dialog), "QV_SimpleDialog", "type")
  local info = TestDialog(dialog)
  expect_eq(info.title, "Settings", "title")
  expect_eq(info.bound, true, "bound to this interpreter")
  expect_eq(_G[info.name], dialog, "the dialog's global")
  expect_eq(TestCollectorOwns(dialog), false, "the collector's care")
  for key, value in pairs(handlers) do
    expect_eq(dialog[key], value, "member " .. tostring(key))
  end
  handlers.data = 6
  expect_eq(dialog.data, 5, "a copy, not the table")
  dialog:delete()
  expect_eq(_G[info.name], nil, "the global after delete")
end)

case("SimpleDialog looks the register function up when it is called", function()
  local saved = G.SimpleDialogRegister
  local seen = {}
  G.SimpleDialogRegister = function(dialog) seen[#seen + 1] = dialog end
  local ok, dialog = pcall(G.SimpleDialog, "Spy", { data = 1 })
  G.SimpleDialogRegister = saved
  expect(ok, "SimpleDialog to succeed: " .. tostring(dialog))
  expect_eq(#seen, 1, "calls of the replaced register function")
  expect_eq(seen[1], dialog, "the dialog handed to it")
  expect_eq(dialog.data, 1, "the member, copied before registering")
  expect_eq(TestDialog(dialog).bound, false, "bound by the replaced function")
  dialog:delete()
end)

case("a bad table or a missing register function raises before any dialog is made", function()
  -- dialogs are numbered as they are made: the next number shows whether one was made between
  local function serial(dialog) return tonumber(TestDialog(dialog).name:match("%d+$")) end
  local before = serial(Dialog("before"))
  local saved = G.SimpleDialogRegister
  local rows = {
    { function() return G.SimpleDialog("No table") end, { "table expected" } },
    { function() return G.SimpleDialog("Number", 5) end, { "table expected" } },
    { function() return G.SimpleDialog({}, {}) end, { "error in function 'new'.", "argument #2 is 'table'" } },
    { function()
        G.SimpleDialogRegister = nil
        local ok, message = pcall(G.SimpleDialog, "Unregistered", {})
        G.SimpleDialogRegister = saved
        if not ok then error(message, 0) end
      end, { "QV.GUI.SimpleDialogRegister is missing" } },
  }
  for i, row in ipairs(rows) do
    expect_error(row[1], row[2], "row " .. i)
  end
  expect_eq(G.SimpleDialogRegister, saved, "the register function afterwards")
  expect_eq(serial(Dialog("after")), before + 1, "number of the next dialog")
end)

case("a dialog never shown lives until delete (new) or until collected (new_local, call form)", function()
  for _, maker in ipairs(makers) do
    local dialog = maker[2](maker[1])
    expect_eq(TestDialog(dialog).title, maker[1], maker[1] .. ": title")
    expect_eq(TestCollectorOwns(dialog), maker[1] ~= "new", maker[1] .. ": the collector's care")
    collectgarbage("collect")
    expect_eq(TestDialog(dialog).owned, false, maker[1] .. ": owned by a window")
    dialog:delete()
    collectgarbage("collect")
    expect_error(function() dialog:delete() end, { gone .. " in function 'delete'" }, maker[1] .. ": delete again")
  end
  -- dropped without delete: a collection deletes those the collector owns
  local dropped = { TestDialog(Dialog:new_local("dropped")).address, TestDialog(Dialog("dropped too")).address }
  local kept = Dialog:new("kept")
  collectgarbage("collect")
  for i, address in ipairs(dropped) do
    expect_eq(TestHandlerLive(address), false, "dropped dialog " .. i .. " after a collection")
  end
  expect_eq(TestHandlerLive(TestDialog(kept).address), true, "the dialog from new")
  kept:delete()
end)

case("a dialog shown modally is deleted by its window alone; its box then refuses every use", function()
  for _, maker in ipairs(makers) do
    local dialog = maker[2]("Modal " .. maker[1])
    dialog.UpdateWidgets = function(self) TestQueueEscape() end
    G.SimpleDialogRegister(dialog)
    local address = TestDialog(dialog).address
    expect_eq(dialog:DoModal(), G.MSG_CANCEL, maker[1] .. ": Escape")
    expect_eq(TestHandlerLive(address), false, maker[1] .. ": the dialog after its window closed")
    collectgarbage("collect")
    expect_error(function() dialog:delete() end, { gone .. " in function 'delete'" }, maker[1] .. ": delete")
    expect_error(function() return dialog:DoModal() end, { gone .. " in function 'DoModal'" }, maker[1] .. ": DoModal")
    expect_error(function() return dialog.UpdateWidgets end, { gone }, maker[1] .. ": a member")
    expect_error(function() return TestDialog(dialog) end, { "no live object" }, maker[1] .. ": the box")
  end
end)

case("a dialog shown modelessly belongs to its window until it closes", function()
  for _, maker in ipairs(makers) do
    local dialog = maker[2]("Modeless " .. maker[1])
    dialog:DoModeless()
    local info = TestDialog(dialog)
    expect(info.owned and info.onWindow, maker[1] .. ": the dialog on its window")
    expect_eq(TestCollectorOwns(dialog), false, maker[1] .. ": the collector's care")
    collectgarbage("collect")
    expect_eq(TestDialog(dialog).onWindow, true, maker[1] .. ": open after a collection")
    expect_error(function() dialog:delete() end, { "dialog belongs to its window in function 'delete'" },
                 maker[1] .. ": delete while open")
    expect_eq(dialog:DoModal(), G.MSG_CANCEL, maker[1] .. ": a second show is refused")
    dialog:DoModeless()
    expect_eq(TestDialog(dialog).onWindow, true, maker[1] .. ": still on its one window")
    TestCloseWindow()
    expect_error(function() dialog:DoModeless() end, { gone .. " in function 'DoModeless'" }, maker[1] .. ": after closing")
    expect_error(function() dialog:delete() end, { gone .. " in function 'delete'" }, maker[1] .. ": delete after closing")
  end
end)

case("a shown dialog handed back to the collector by tolua.takeownership stays its window's", function()
  for _, maker in ipairs(makers) do
    local dialog = maker[2]("Taken " .. maker[1])
    dialog:DoModeless()
    tolua.takeownership(dialog)
    local address = TestDialog(dialog).address
    dialog = nil
    -- the box goes; its collector must leave the dialog to the window, which deletes it on closing
    collectgarbage("collect")
    expect_eq(TestHandlerLive(address), true, maker[1] .. ": the dialog after the collection")
    TestCloseWindow()
    expect_eq(TestHandlerLive(address), false, maker[1] .. ": the dialog after closing")
  end
end)

case("the constructors, delete and the shows test their receiver and arguments", function()
  local dialog = Dialog("Tested")
  local rows = {
    { function() return Dialog.new("x") end, { "error in function 'new'.", "argument #1" } },
    { function() return Dialog:new("a", "b") end,
      { "error in function 'new'.", "argument #3 is 'string'; '[no object]' expected" } },
    { function() return Dialog:new() end, { "error in function 'new'.", "argument #2" } },
    { function() dialog:delete(1) end, { "error in function 'delete'.", "argument #2" } },
    { function() Dialog.delete(nil) end, { "invalid 'self' in function 'delete'" } },
    { function() return Dialog.DoModal(nil) end, { "invalid 'self' in function 'DoModal'" } },
    { function() Dialog.DoModeless(nil) end, { "invalid 'self' in function 'DoModeless'" } },
    { function() return dialog:DoModal(1) end, { "error in function 'DoModal'.", "argument #2" } },
    { function() Dialog.DoModeless(G.QV_Message()) end,
      { "error in function 'DoModeless'.", "argument #1 is 'QV_Message'; 'QV_SimpleDialog' expected" } },
    { function() G.SimpleDialogRegister(nil) end,
      { "error in function 'SimpleDialogRegister'.", "argument #1 is 'nil'; 'QV_SimpleDialog' expected" } },
  }
  for i, row in ipairs(rows) do
    expect_error(row[1], row[2], "row " .. i)
  end
  expect_eq(TestDialog(dialog).owned, false, "the dialog after the refused calls")
end)

case("titles given as nil or as a number", function()
  local rows = { { nil, "" }, { 5, "5" }, { "", "" } }
  for i, row in ipairs(rows) do
    local dialog = Dialog(row[1])
    expect_eq(TestDialog(dialog).title, row[2], "title " .. i)
  end
end)

case("a dialog built in script runs modally: its widgets take values, Return ends it with MSG_OK", function()
  local seen = {}
  local dialog
  dialog = G.SimpleDialog("Values", {
    UpdateWidgets = function(self)
      self.field:SetValue(2.5)
      self.box:SetValue(true)
      self.list:AddItem("a")
      self.list:AddItem("b")
      self.list:SetSelItem("b")
      TestQueueReturn()
    end,
    OnOK = function(self)
      seen.value = self.field:FloatValue()
      seen.checked = self.box:Value()
      seen.choice = self.list:SelItemLabel()
    end,
  })
  local layout = dialog:GetLayout()
  dialog.field = G.TextControl(60, "", 0, G.FIELD_FLOAT)
  dialog.box = G.CheckBox("On")
  dialog.list = G.TextList(80, 60)
  local field = dialog.field
  layout:PushH()
  layout:AddChild(G.StaticText("Value"))
  layout:AddChild(field)
  layout:Pop()
  layout:AddChild(dialog.box, G.ALIGN_LEFT)
  layout:AddChild(dialog.list)
  expect_eq(dialog:DoModal(), G.MSG_OK, "Return")
  expect_near(seen.value, 2.5, 1e-6, "the field read in OnOK")
  expect_eq(seen.checked, true, "the check box read in OnOK")
  expect_eq(seen.choice, "b", "the list read in OnOK")
  -- the window deleted the dialog with its widgets; a second DoModal must not reach it
  expect_error(function() return dialog:DoModal() end, { gone .. " in function 'DoModal'" }, "DoModal again")
  expect_error(function() return field:Value() end, { gone .. " in function 'Value'" }, "a widget of the dialog")
end)

case("DoModeless returns at once with the dialog open", function()
  local dialog = Dialog("Open")
  dialog:GetLayout():AddChild(G.Button("Apply", 5))
  dialog:DoModeless()
  expect_eq(TestDialog(dialog).onWindow, true, "on its window after DoModeless")
  TestCloseWindow()
end)

case("Validate puts the nearest bound into a field outside the range and answers false", function()
  local dialog = Dialog("Checked")
  local field = G.TextControl(60, "", 0, G.FIELD_FLOAT)
  dialog:GetLayout():AddChild(field)
  local rows = {
    { "12", 0, 10, false, "10" }, { "-3", 0, 10, false, "0" }, { "5", 0, 10, true, "5" },
    { "10", 0, 10, true, "10" }, { "0.5", 0.25, 0.75, true, "0.50" }, { "1", 0.25, 0.75, false, "0.75" },
  }
  for i, row in ipairs(rows) do
    field:SetValue(row[1])
    expect_eq(dialog:Validate(field, row[2], row[3]), row[4], "row " .. i .. ": answer")
    expect_eq(field:Value(), row[5], "row " .. i .. ": field")
  end
  expect_eq(dialog:Validate(nil, 0, 10), true, "no field to correct")
  expect_error(function() return Dialog.Validate(nil, field, 0, 10) end, { "invalid 'self' in function 'ValidateFloat'" },
               "nil self")
  expect_error(function() return dialog:Validate(field, 0) end, { "error in function 'Validate'.", "argument #4" },
               "a missing bound")
  expect_error(function() return Dialog.GetLayout(nil) end, { "invalid 'self' in function 'GetLayout'" }, "GetLayout")
end)

return cases
