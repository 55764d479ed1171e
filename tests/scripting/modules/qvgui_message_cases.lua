-- Who frees a QV_Message: the script (new, until delete) or the collector (new_local and the
-- call form). Every case ends with a full collection, so a message freed twice or used after
-- it was freed shows under the address sanitizer, and one never freed as a leak.
local cases = {}
local function case(name, fn) cases[#cases + 1] = { name, fn } end

local Message = QV.GUI.QV_Message
local gone = "object no longer exists"

case("a message from new belongs to the script: collections leave it until delete", function()
  local message = Message:new()
  expect_eq(TestCollectorOwns(message), false, "the collector's care")
  collectgarbage("collect")
  collectgarbage("collect")
  expect_eq(TestMessageCode(message), 0, "the code of a new message after collections")
  message:delete()
  expect_error(function() message:delete() end, { gone .. " in function 'delete'" }, "a second delete")
end)

case("messages from new_local and the call form belong to the collector", function()
  local makers = {
    { "new_local", function() return Message:new_local() end },
    { "call form", function() return Message() end },
  }
  for _, maker in ipairs(makers) do
    local message = maker[2]()
    expect_eq(tolua.type(message), "QV_Message", maker[1])
    expect_eq(TestCollectorOwns(message), true, maker[1] .. ": the collector's care")
    expect_eq(TestMessageCode(message), 0, maker[1] .. ": the code")
  end
  -- dropped here; the collection after the case frees them
end)

case("delete frees a collected message once and retires its box", function()
  for _, make in ipairs({ function() return Message:new_local() end, function() return Message() end }) do
    local message = make()
    message:delete()
    collectgarbage("collect")
    expect_error(function() message:delete() end, { gone .. " in function 'delete'" }, "delete again")
    expect_error(function() TestMessageCode(message) end, { "no live object" }, "the retired box")
  end
end)

case("the constructors and delete test their receiver and arguments", function()
  local message = Message()
  local rows = {
    { function() return Message.new() end, { "error in function 'new'.", "argument #1" } },
    { function() return Message:new(1) end, { "error in function 'new'.", "argument #2 is 'number'; '[no object]' expected" } },
    { function() return Message:new_local("x") end, { "error in function 'new'.", "argument #2" } },
    { function() return Message(1) end, { "error in function 'new'.", "argument #2" } },
    { function() message:delete(1) end, { "error in function 'delete'.", "argument #2" } },
    { function() Message.delete(nil) end, { "invalid 'self' in function 'delete'" } },
    { function() Message.delete(QV.GUI.QV_SimpleDialog:new_local("d")) end,
      { "error in function 'delete'.", "argument #1 is 'QV_SimpleDialog'; 'QV_Message' expected" } },
  }
  for i, row in ipairs(rows) do
    expect_error(row[1], row[2], "row " .. i)
  end
  expect_eq(TestMessageCode(message), 0, "the message after the refused calls")
end)

return cases
