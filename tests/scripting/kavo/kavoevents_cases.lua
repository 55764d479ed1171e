-- The event records as tool scripts see them. Mouse, Key and Device are the host's records,
-- View a canvas view, Message and OtherMessage input messages, all owned by the host.
-- FillHost() gives the records known values; Host() answers what the host reads from them now.
local cases = {}
local function case(name, fn) cases[#cases + 1] = { name, fn } end
local xy = { "x", "y" }

local function vector(x, y)
  local v = QV.Vector2()
  v.x = x
  v.y = y
  return v
end

case("the host's mouse values reach the script", function()
  FillHost()
  expect_eq(tolua.type(Mouse), "MouseEvent", "type")
  expect(rawequal(Mouse.view, View), "the host's view")
  expect_fields(Mouse.pt, xy, { 10, 20 }, "pt")
  expect_fields(Mouse.startPt, xy, { 1, 2 }, "startPt")
  expect_fields(Mouse.vec, xy, { 0.5, -0.25 }, "vec")
  expect_fields(Mouse.startVec, xy, { 0.125, 2 }, "startVec")
  expect_eq(Mouse.shiftKey, true, "shiftKey")
  expect_eq(Mouse.ctrlKey, false, "ctrlKey")
  expect_eq(Mouse.altKey, true, "altKey")
  expect_eq(Mouse.penPressure, 0.75, "penPressure")
end)

case("mouse fields written by the script reach the host", function()
  FillHost()
  local p = point(-4, 9)
  Mouse.pt = p
  -- The record keeps a copy: the script's point is its own.
  p.x = 100
  Mouse.startPt.x = 33
  Mouse.vec = vector(1.5, -2)
  Mouse.startVec.y = 0.25
  Mouse.shiftKey = false
  Mouse.ctrlKey = true
  Mouse.altKey = nil
  Mouse.penPressure = 0.5
  Mouse.view = nil
  local host = Host()
  expect_fields(host.pt, xy, { -4, 9 }, "host pt")
  expect_fields(host.startPt, xy, { 33, 2 }, "host startPt")
  expect_fields(host.vec, xy, { 1.5, -2 }, "host vec")
  expect_fields(host.startVec, xy, { 0.125, 0.25 }, "host startVec")
  expect_eq(host.shiftKey, false, "host shiftKey")
  expect_eq(host.ctrlKey, true, "host ctrlKey")
  expect_eq(host.altKey, false, "host altKey")
  expect_eq(host.penPressure, 0.5, "host penPressure")
  expect_eq(host.mouseView, "none", "host view")
  Mouse.view = View
  expect_eq(Host().mouseView, "view", "host view again")
end)

case("values of the wrong kind leave the mouse record as it was", function()
  FillHost()
  expect_error(function() Mouse.pt = nil end, { "invalid type" }, "pt = nil")
  expect_error(function() Mouse.vec = point(1, 1) end, { "invalid type" }, "vec = a point")
  expect_error(function() Mouse.shiftKey = 1 end, { "invalid type" }, "shiftKey = 1")
  expect_error(function() Mouse.penPressure = {} end, { "invalid type" }, "penPressure = {}")
  expect_error(function() Mouse.view = Message end, { "invalid type" }, "view = a message")
  local host = Host()
  expect_fields(host.pt, xy, { 10, 20 }, "host pt")
  expect_fields(host.vec, xy, { 0.5, -0.25 }, "host vec")
  expect_eq(host.shiftKey, true, "host shiftKey")
  expect_eq(host.penPressure, 0.75, "host penPressure")
  expect_eq(host.mouseView, "view", "host view")
end)

case("the host's key values reach the script", function()
  FillHost()
  expect_eq(tolua.type(Key), "KeyEvent", "type")
  expect(rawequal(Key.view, View), "the host's view")
  expect_eq(Key.key, "q", "key")
  expect_eq(Key.keyCode, 369, "keyCode")
  expect_eq(Key.shiftKey, false, "shiftKey")
  expect_eq(Key.ctrlKey, true, "ctrlKey")
  expect_eq(Key.altKey, false, "altKey")
end)

case("a written key keeps its first character in the record's own buffer", function()
  FillHost()
  -- nil stores no key, which reads back as nil; the host's buffer is empty then.
  local rows = { { "xyz", "x", "x" }, { "", "", "" }, { 7, "7", "7" }, { nil, "", nil }, { "A", "A", "A" } }
  for _, row in ipairs(rows) do
    Key.key = row[1]
    expect_eq(Host().key, row[2], "host key after " .. tostring(row[1]))
    expect_eq(Key.key, row[3], "key after " .. tostring(row[1]))
  end
  collectgarbage("collect")
  expect_eq(Host().key, "A", "host key after a collection")
end)

case("key code and flags written by the script reach the host", function()
  FillHost()
  Key.keyCode = 65.9
  expect_eq(Host().keyCode, 65, "keyCode truncated")
  Key.keyCode = -1.5
  expect_eq(Host().keyCode, -1, "keyCode truncated toward zero")
  expect_error(function() Key.keyCode = "abc" end, { "invalid type" }, "keyCode = abc")
  expect_eq(Host().keyCode, -1, "keyCode after a refused text")
  Key.shiftKey = true
  Key.ctrlKey = false
  Key.altKey = true
  Key.view = nil
  local host = Host()
  expect_eq(host.keyShift, true, "host shiftKey")
  expect_eq(host.keyCtrl, false, "host ctrlKey")
  expect_eq(host.keyAlt, true, "host altKey")
  expect_eq(host.keyView, "none", "host view")
end)

case("the device record carries the input message without owning it", function()
  FillHost()
  expect_eq(tolua.type(Device), "InputDeviceEvent", "type")
  expect(rawequal(Device.inputData, Message), "the host's message")
  expect_eq(Device.inputData.fWhat, -1014, "the message's code")
  expect_eq(Device.inputData:GetString("DeviceType"), "Wacom Multitouch", "a value of the message")
  expect_eq(Device.shiftKey, true, "shiftKey")
  expect_eq(Device.altKey, true, "altKey")
  Device.inputData = OtherMessage
  expect_eq(Host().inputData, "other", "host after a switch")
  Device.inputData = nil
  expect_eq(Host().inputData, "none", "host after nil")
  Device.ctrlKey = true
  Device.shiftKey = false
  Device.view = nil
  local host = Host()
  expect_eq(host.deviceCtrl, true, "host ctrlKey")
  expect_eq(host.deviceShift, false, "host shiftKey")
  expect_eq(host.deviceView, "none", "host view")
end)

case("the event types live in KAVO and scripts cannot make records", function()
  expect_eq(type(KAVO), "table", "KAVO")
  for _, name in ipairs({ "MouseEvent", "KeyEvent", "InputDeviceEvent", "KavoView" }) do
    expect_eq(type(KAVO[name]), "table", name)
    expect_eq(rawget(KAVO[name], "new"), nil, name .. ".new")
  end
end)

return cases
