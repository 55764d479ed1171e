-- QV_Message in scripts: who frees it (the script with new, until delete; the collector with
-- new_local and the call form), its code, its names and its typed values. Every case ends with
-- a full collection, so a message freed twice or used after it was freed shows under the
-- address sanitizer, and one never freed as a leak.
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

local function point(x, y) local p = QV.Point() p.x = x p.y = y return p end
local function rect(l, t, r, b) local q = QV.Rect() q.left = l q.top = t q.right = r q.bottom = b return q end
local function color(r, g, b, a) local c = QV.rgb_color() c.r = r c.g = g c.b = b c.a = a return c end

case("Set picks its form by the value, from the last registered back", function()
  local message = Message()
  local rows = {
    -- value, stored text
    { 5, "5.000000" },
    { -2.5, "-2.500000" },
    { "7", "7.000000" },
    { " 12 ", "12.000000" },
    { "seven", "seven" },
    { "", "" },
    { true, "TRUE" },
    { false, "FALSE" },
    { color(1, 2, 3, 255), "1 2 3 255" },
    { point(-4, 9), "-4 9" },
    { vector2(1.5, -2), "1.500000 -2.000000" },
    { vector3(0.25, 0, 3), "0.250000 0.000000 3.000000" },
    { rect(1, 2, 30, 40), "1 2 30 40" },
    { Message(), "msg" },
    { nil, "msg" },
  }
  for i, row in ipairs(rows) do
    local name = "value" .. i
    message:Set(name, row[1])
    expect_eq(message:GetString(name), row[2], "row " .. i)
  end
  expect_eq(message:GetInt("value1"), 5, "GetInt of the stored 5")
  expect_eq(message:GetFloat("value2"), -2.5, "GetFloat")
  expect(message:GetMessage("value14") ~= nil, "a nested message from Set with a message")
  expect_eq(message:GetMessage("value15"), nil, "no record from Set with nil")
  -- The name is a text, a number or nil (the empty name).
  message:Set(3, "by number")
  message:Set(nil, "no name")
  expect_eq(message:GetString("3"), "by number", "a number as the name")
  expect_eq(message:GetString(""), "no name", "nil as the name")
end)

case("Set refuses a value no form takes, and a missing or extra argument", function()
  local message = Message()
  local rows = {
    { function() message:Set("t", {}) end, { "error in function 'Set'.", "argument #3 is 'table'; 'string' expected" } },
    { function() message:Set("f", print) end, { "error in function 'Set'.", "argument #3" } },
    { function() message:Set("x") end, { "error in function 'Set'.", "argument #3" } },
    { function() message:Set({}, 1) end, { "error in function 'Set'.", "argument #2 is 'table'" } },
    { function() message:Set("x", 1, 2) end, { "error in function 'Set'.", "argument #4", "'[no object]' expected" } },
    { function() message:Set("x", QV.Matrix()) end, { "error in function 'Set'.", "argument #3 is 'QV_Matrix'" } },
  }
  for i, row in ipairs(rows) do
    expect_error(row[1], row[2], "row " .. i)
  end
  expect_eq(message:CountKeys(), 0, "nothing stored by a refused Set")
end)

case("GetBool reads TRUE, true and 1 as true and a missing name as false", function()
  local message = Message()
  local rows = {
    { "TRUE", true }, { "true", true }, { "True", true }, { "1", true },
    { "FALSE", false }, { "yes", false }, { "0", false }, { "", false }, { "1.000000", false },
  }
  for i, row in ipairs(rows) do
    -- Stored as the host stores texts: Set would turn "1" into the float text.
    TestStoreText(message, "flag", row[1])
    expect_eq(message:GetBool("flag"), row[2], "stored " .. row[1])
  end
  message:Set("flag", "1")
  expect_eq(message:GetBool("flag"), false, "Set with the text 1 stores the float text")
  message:Set("flag", true)
  expect_eq(message:GetBool("flag"), true, "Set with true")
  expect_eq(message:GetBool("missing"), false, "a missing name")
end)

case("names come in the order first set, and GetKeyName answers empty outside the list", function()
  local message = Message()
  message.fWhat = 31
  for _, name in ipairs({ "b", "a", "c" }) do message:Set(name, 1) end
  message:Set("a", "again")
  expect_eq(message:CountKeys(), 3, "CountKeys")
  local names = {}
  for i = 0, message:CountKeys() - 1 do names[#names + 1] = message:GetKeyName(i) end
  expect_eq(table.concat(names, ","), "b,a,c", "the order of names")
  expect_eq(message:GetKeyName(1.9), "a", "an index is truncated")
  expect_eq(message:GetKeyName("2"), "c", "an index as a text")
  for _, index in ipairs({ -1, 3, 1e10, -1e10 }) do
    expect_eq(message:GetKeyName(index), "", "index " .. tostring(index))
  end
  expect(message:HasKey("a") and not message:HasKey("A"), "HasKey compares exactly")
  message:ClearKeys()
  expect_eq(message:CountKeys(), 0, "CountKeys after ClearKeys")
  expect_eq(message:GetKeyName(0), "", "no name after ClearKeys")
  expect_eq(message.fWhat, 31, "the code after ClearKeys")
  expect_eq(message:HasKey("a"), false, "a cleared name")
  message:Set("d", 1)
  expect_eq(message:GetKeyName(0), "d", "the first name set after ClearKeys")
end)

case("getters answer defaults for a missing name and collected copies for values", function()
  local message = Message()
  local rows = {
    { "GetColor", { "r", "g", "b", "a" }, { 0, 0, 0, 255 } },
    { "GetPoint", { "x", "y" }, { 0, 0 } },
    { "GetVector2", { "x", "y" }, { 0, 0 } },
    { "GetVector3", { "x", "y", "z" }, { 0, 0, 0 } },
    { "GetRect", { "left", "top", "right", "bottom" }, { 0, 0, 0, 0 } },
  }
  for _, row in ipairs(rows) do
    local value = message[row[1]](message, "missing")
    expect_fields(value, row[2], row[3], row[1])
    expect_eq(TestCollectorOwns(value), true, row[1] .. ": the collector's care")
  end
  expect_eq(message:GetString("missing"), "", "GetString")
  expect_eq(message:GetInt("missing"), 0, "GetInt")
  expect_eq(message:GetFloat("missing"), 0, "GetFloat")
  expect_eq(message:GetMessage("missing"), nil, "GetMessage")
  expect_eq(message:GetPtr("missing"), nil, "GetPtr")

  -- A colour with fewer numbers keeps the rest of the default; a copy changed by the script
  -- leaves the message alone.
  message:Set("partial", "9 8")
  expect_fields(message:GetColor("partial"), { "r", "g", "b", "a" }, { 9, 8, 0, 255 }, "a partial colour")
  message:Set("rect", rect(1, 2, 3, 4))
  local copy = message:GetRect("rect")
  copy.left = 100
  expect_fields(message:GetRect("rect"), { "left", "top", "right", "bottom" }, { 1, 2, 3, 4 }, "after changing a copy")
  message:Set("v3", vector3(1, 2, 3))
  expect_fields(message:GetVector3("v3"), { "x", "y", "z" }, { 1, 2, 3 }, "GetVector3")
  message:Set("v2", vector2(-1, 0.5))
  expect_fields(message:GetVector2("v2"), { "x", "y" }, { -1, 0.5 }, "GetVector2")
  message:Set("p", point(7, -8))
  expect_fields(message:GetPoint("p"), { "x", "y" }, { 7, -8 }, "GetPoint")
end)

case("fWhat takes numbers and numeric texts and refuses the rest", function()
  local message = Message()
  local rows = { { 12, 12 }, { "12", 12 }, { 7.9, 7 }, { -7.9, -7 }, { 1e12, 2147483647 }, { 0 / 0, 0 } }
  for i, row in ipairs(rows) do
    message.fWhat = row[1]
    expect_eq(message.fWhat, row[2], "row " .. i)
    expect_eq(TestMessageCode(message), row[2], "the record's code, row " .. i)
  end
  message.fWhat = 5
  for _, bad in ipairs({ true, "twelve", {}, nil }) do
    expect_error(function() message.fWhat = bad end,
                 { "invalid type in variable assignment.", "'number' expected" }, "assigning " .. tostring(bad))
  end
  expect_eq(message.fWhat, 5, "the code after refused assignments")
  local class = getmetatable(message)
  expect_error(function() return rawget(class, ".get").fWhat(nil) end,
               { "invalid 'self' in accessing variable 'fWhat'" }, "reading on nil")
  expect_error(function() rawget(class, ".set").fWhat(nil, 1) end,
               { "invalid 'self' in accessing variable 'fWhat'" }, "assigning on nil")
end)

case("SetPtr keeps the address of a user datum and GetPtr answers it as a light one", function()
  local message = Message()
  local other = Message()
  local light = TestBoxAddress(other, "object")
  message:SetPtr("full", other)
  expect_eq(message:GetPtr("full"), TestBoxAddress(other), "a full user datum gives its box")
  expect(message:GetPtr("full") ~= light, "not the object inside the box")
  expect_eq(type(message:GetPtr("full")), "userdata", "a light user datum")
  message:SetPtr("light", light)
  expect_eq(message:GetPtr("light"), light, "a light user datum")
  message:SetPtr("none", nil)
  expect_eq(message:GetPtr("none"), nil, "nil stores a null pointer")
  expect_eq(message:GetString("none"), "0", "a null pointer's text")
  message:Set("text", "12345")
  expect_eq(message:GetPtr("text"), nil, "a text never turns into a pointer")
  for i, bad in ipairs({ 5, "text", true, {} }) do
    expect_error(function() message:SetPtr("bad", bad) end, { "error in function 'SetPtr'.", "argument #3" }, "row " .. i)
  end
end)

case("Set stores a copy of a nested message and the script keeps its own", function()
  local outer = Message()
  local owned = Message:new()
  owned.fWhat = 4
  owned:Set("x", 1)
  outer:Set("owned", owned)
  expect(TestNestedMessage(outer, "owned") ~= TestBoxAddress(owned, "object"), "the outer message holds a copy")
  owned:Set("x", 2)
  owned:delete()
  local collected = Message()
  collected:Set("deeper", Message())
  outer:Set("collected", collected)
  collected = nil
  collectgarbage("collect")
  local nested = outer:GetMessage("owned")
  expect_eq(nested.fWhat, 4, "the copy's code")
  expect_eq(nested:GetInt("x"), 1, "the copy's value, unchanged by later Sets")
  expect_eq(TestCollectorOwns(nested), false, "a nested message stays the outer message's")
  expect(outer:GetMessage("collected"):GetMessage("deeper") ~= nil, "nested messages are copied in turn")
  -- A message set into itself is copied as it was.
  outer:Set("self", outer)
  expect_eq(outer:GetMessage("self"):CountKeys(), 2, "the copy of the message set into itself")
  -- nil takes the record away, leaving the nested-record text.
  outer:Set("owned", nil)
  expect_eq(outer:GetMessage("owned"), nil, "after Set with nil")
  expect_eq(outer:GetString("owned"), "msg", "the text after Set with nil")
end)

case("members test self and name their operation", function()
  -- name, the number of arguments after self, the arguments
  local rows = {
    { "CountKeys", 0 }, { "GetKeyName", 1, 0 }, { "ClearKeys", 0 }, { "HasKey", 1, "a" }, { "GetString", 1, "a" },
    { "GetBool", 1, "a" }, { "GetInt", 1, "a" }, { "GetFloat", 1, "a" }, { "GetColor", 1, "a" },
    { "GetPoint", 1, "a" }, { "GetVector2", 1, "a" }, { "GetVector3", 1, "a" }, { "GetRect", 1, "a" },
    { "GetMessage", 1, "a" }, { "GetPtr", 1, "a" }, { "SetPtr", 2, "a", nil }, { "Set", 2, "a", "text" },
    { "Set", 2, "a", 1 }, { "Set", 2, "a", true }, { "Set", 2, "a", nil },
  }
  for _, row in ipairs(rows) do
    expect_error(function() Message[row[1]](nil, unpack(row, 3, 2 + row[2])) end,
                 { "invalid 'self' in function '" .. row[1] .. "'" }, row[1] .. " on nil")
    expect_error(function() Message[row[1]](QV.Point(), unpack(row, 3, 2 + row[2])) end,
                 { "error in function '" .. row[1] .. "'.", "argument #1 is 'QV_Point'" }, row[1] .. " on a point")
  end
end)

case("boxes of nested messages retire when the module frees them, and delete refuses them", function()
  local outer = Message:new()
  outer:Set("a", Message())
  local a = outer:GetMessage("a")
  expect_eq(outer:GetMessage("a"), a, "the same box each time")
  a:Set("b", Message())
  local b = a:GetMessage("b")
  expect_error(function() a:delete() end, { "message belongs to its outer message in function 'delete'" }, "delete of a nested message")
  expect_error(function() b:delete() end, { "message belongs to its outer message in function 'delete'" }, "delete of a deeper one")
  expect_eq(a:GetString("b"), "msg", "the nested message after the refused delete")
  outer:delete()
  expect_error(function() a:GetInt("x") end, { gone .. " in function 'GetInt'" }, "nested, after the outer delete")
  expect_error(function() b:CountKeys() end, { gone .. " in function 'CountKeys'" }, "deeper, after the outer delete")

  local message = Message()
  message:Set("a", Message())
  local old = message:GetMessage("a")
  message:Set("a", Message())
  expect_error(function() old:CountKeys() end, { gone }, "replaced by Set with a message")
  local current = message:GetMessage("a")
  message:Set("a", "text")
  expect_eq(current:CountKeys(), 0, "a text over the name keeps the nested message")
  message:ClearKeys()
  expect_error(function() current:CountKeys() end, { gone }, "after ClearKeys")
  message:Set("a", Message())
  message:GetMessage("a"):Set("x", 3)
  message:Set("a", nil)
  expect_eq(message:GetMessage("a"), nil, "taken away by Set with nil")

  local collected = Message()
  collected:Set("a", Message())
  local kept = collected:GetMessage("a")
  collected = nil
  collectgarbage("collect")
  expect_error(function() kept:CountKeys() end, { gone }, "after the outer message was collected")
end)

return cases
