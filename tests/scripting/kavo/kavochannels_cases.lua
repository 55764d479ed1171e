-- The channels as scripts see them. Fresh() gives a new document whose channels the globals
-- Val (AnimVal), Vec2, Vec3, Color, Bool, Str and Width (AnimVal) hold, and Plain, a channel of
-- no kind; Keyless(name) empties a channel of keys, Activate(name, action[, inner]) makes
-- actions active ("" none), OwnKeys(name[, action[, inner]]) lists the frames a channel or
-- action holds itself, SetCurFrame(name, frame) moves the channel as its owner does,
-- RangeLines() lists the console's red lines and Setting() is the host's interpolation record.
local cases = {}
local function case(name, fn) cases[#cases + 1] = { name, fn } end

local FLOAT_01 = 0.10000000149011612

-- Keys at 0, 4 and 10 holding 1, 2 and 3.
local function keyed(channel)
  channel:SetValue(0, 1)
  channel:SetValue(4, 2)
  channel:SetValue(10, 3)
  return channel
end

local function frames(channel)
  local list = {}
  for id = 0, channel:CountKeys() - 1 do list[#list + 1] = channel:GetKeyWhen(id) end
  return table.concat(list, " ")
end

case("each kind answers its channel type", function()
  Fresh()
  for _, c in ipairs({ { Plain, KAVO.CHANNEL_UNKNOWN, 0 }, { Val, KAVO.CHANNEL_VAL, 1 },
                       { Vec2, KAVO.CHANNEL_VEC2, 2 }, { Color, KAVO.CHANNEL_COLOR, 3 },
                       { Bool, KAVO.CHANNEL_BOOL, 4 }, { Str, KAVO.CHANNEL_STRING, 5 },
                       { Vec3, KAVO.CHANNEL_VEC3, 6 } }) do
    expect_eq(c[1]:ChannelType(), c[2], tolua.type(c[1]))
    expect_eq(c[2], c[3], tolua.type(c[1]) .. " constant")
  end
end)

case("key questions: count, duration, keys and the closest key", function()
  Fresh()
  keyed(Val)
  expect_eq(Val:CountKeys(), 3, "count")
  expect_eq(Val:Duration(), 10, "duration")
  expect_eq(Val:HasKey(4), true, "key at 4")
  expect_eq(Val:HasKey(5), false, "key at 5")
  for _, c in ipairs({ { -5, 0 }, { 0, 0 }, { 3, 0 }, { 4, 1 }, { 9, 1 }, { 10, 2 }, { 50, 2 }, { 4.9, 1 } }) do
    expect_eq(Val:GetClosestKeyID(c[1]), c[2], "closest to " .. c[1])
  end
  expect_eq(Val:GetKeyWhen("1"), 4, "an id as text")
  -- A last key playing an action lasts as long as the action does.
  Activate("Val", "walk")
  Val:SetValue(6, 5)
  Activate("Val", "")
  Val:SetKeyInterp(10, KAVO.INTERP_POSE, 0, -1)
  expect_eq(Val:Duration(), 10 + 6 - 1, "duration with the action")
  Fresh()
  expect_eq(Plain:CountKeys(), 0, "a plain channel's keys")
  expect_eq(Plain:Duration(), 0, "a plain channel's duration")
end)

case("keys are deleted, moved, cleared, reset and added", function()
  Fresh()
  Val:DeleteKey(0)
  expect_eq(frames(Val), "0", "the only key stays")
  keyed(Val)
  Val:DeleteKey(5)
  expect_eq(frames(Val), "0 4 10", "no key at 5")
  Val:SetKeyWhen(1, 5)
  expect_eq(frames(Val), "0 5 10", "moved between its neighbours")
  Val:SetKeyWhen(1, 10)
  Val:SetKeyWhen(1, 0)
  expect_eq(frames(Val), "0 5 10", "not onto a neighbour")
  Val:SetKeyWhen(1, 6.9)
  expect_eq(frames(Val), "0 6 10", "the frame truncated")
  Val:Clear(7)
  expect_eq(frames(Val), "7", "one key, at 7")
  expect_eq(Val:GetValue(7), 1, "holding the first key's value")

  Fresh()
  Val:SetValue(0, 2.5)
  Val:SetValue(5, 4)
  Val:Reset(9)
  expect_eq(frames(Val), "0 5 9", "reset keys 9")
  expect_eq(Val:GetValue(9), 2.5, "with the value at frame 0")

  Fresh()
  Val:SetValue(10, 10)
  Val:SetKeyInterp(0, KAVO.INTERP_LINEAR, 0, 0)
  Val:AddKey(5)
  expect_eq(frames(Val), "0 5 10", "added at 5")
  expect_eq(Val:GetValue(5), 5, "holding the value there")
  Val:SetKeyInterp(5, KAVO.INTERP_STEP, 0, 0)
  Val:DeleteKey(5)
  expect_eq(frames(Val), "0 10", "deleted")
end)

case("the current value is stored at the channel's own frame", function()
  Fresh()
  SetCurFrame("Val", 12)
  Val.value = 3
  expect_eq(Val.value, 3, "value")
  expect_eq(Val:CountKeys(), 1, "assigning keys nothing")
  Val:StoreValue()
  expect_eq(frames(Val), "0 12", "stored at 12")
  expect_eq(Val:GetValue(12), 3, "stored value")
  Val.value = "2.5"
  expect_eq(Val.value, 2.5, "a number as text")
  Val.value = 0.1
  expect_eq(Val.value, FLOAT_01, "single precision")
  expect_error(function() Val.value = {} end, { "value is 'table'; 'number' expected." }, "a table")
end)

case("number values are single precision and new keys take the default setting", function()
  Fresh()
  KAVO.KavoGlobals.DefaultInterp = KAVO.INTERP_EASE
  Val:SetValue(2, 0.1)
  expect_eq(Val:GetValue(2), FLOAT_01, "rounded")
  local mode, val1, val2 = Val:GetKeyInterp(2, 0, 0, 0)
  expect_eq(mode, KAVO.INTERP_EASE, "mode")
  expect_eq(val1, FLOAT_01, "val1")
  expect_eq(val2, 0.5, "val2")
  Val:SetValue(2.9, 7)
  expect_eq(Val:GetValue(2), 7, "frame 2.9 is 2")
  expect(Keyless("Val"), "a keyless channel")
  expect_eq(Val:GetValue(5), 0, "no keys")
  expect_eq(Val:CountKeys(), 0, "none")
  expect_eq(Val:Duration(), 0, "no duration")
  KAVO.KavoGlobals.DefaultInterp = KAVO.INTERP_SMOOTH
end)

case("interpolation settings come back as three results", function()
  Fresh()
  local mode, val1, val2 = Val:GetKeyInterp(7, 0, 0, 0)
  expect_eq(mode, KAVO.INTERP_SMOOTH, "mode without a key")
  expect_eq(val1, FLOAT_01, "val1 without a key")
  expect_eq(val2, 0.5, "val2 without a key")
  expect_eq(select("#", Val:GetKeyInterp(7, 0, 0, 0)), 3, "three results")
  expect_error(function() Val:GetKeyInterp(7) end,
    { "error in function 'GetKeyInterp'.\n     argument #3 is '[no object]'; 'number' expected." }, "no in/out values")
  expect_error(function() Val:GetKeyInterp(7, 0, "x", 0) end,
    { "argument #4 is 'string'; 'number' expected." }, "in/out values are numbers")
  Val:SetKeyInterp(7, KAVO.INTERP_NOISY, 1, 2)
  expect_eq(Val:HasKey(7), false, "no key made")
  expect_eq(Val:GetKeyInterp(7, 0, 0, 0), KAVO.INTERP_SMOOTH, "nothing set")
  Val:SetKeyInterp(0, KAVO.INTERP_NOISY, 0.25, 3)
  -- The input of the in/out values is not read, whatever it is.
  mode, val1, val2 = Val:GetKeyInterp(0, 3e10, -3e10, 0 / 0)
  expect_eq(mode, KAVO.INTERP_NOISY, "mode at 0")
  expect_eq(val1, 0.25, "val1 at 0")
  expect_eq(val2, 3, "val2 at 0")
  expect_eq(Val:GetKeyInterpMode(0), KAVO.INTERP_NOISY, "mode by frame")
  expect_eq(Val:GetKeyInterpMode(1), KAVO.INTERP_SMOOTH, "mode without a key")
  Val:SetKeyInterpByID(0, KAVO.INTERP_CYCLE, 1.5, -1)
  mode, val1, val2 = Val:GetKeyInterpByID(0, 0, 0, 0)
  expect_eq(mode, KAVO.INTERP_CYCLE, "mode by id")
  expect_eq(val1, 1.5, "val1 by id")
  expect_eq(val2, -1, "val2 by id")
  expect_eq(Val:GetKeyInterpModeByID(0), KAVO.INTERP_CYCLE, "mode of key 0")
end)

case("ids out of range print their text and give the neutral value", function()
  Fresh()
  keyed(Val)
  KAVO.KavoGlobals.DefaultInterp = KAVO.INTERP_EASE_OUT
  Val:SetKeyInterpByID(1, KAVO.INTERP_STEP, 2, 3)
  local before = frames(Val)
  local checks = {
    { function() return Val:GetKeyWhen(-1) end, "AnimChannel:GetKeyWhen - out of range", { 0 } },
    { function() return Val:GetKeyWhen(3) end, "AnimChannel:GetKeyWhen - out of range", { 0 } },
    { function() return Val:GetKeyInterpModeByID(Val:CountKeys()) end,
      "AnimChannel:GetKeyInterpModeByID - out of range", { 1 } },
    { function() return Val:SetKeyWhen(3, 20) end, "AnimChannel:SetKeyWhen - out of range", {} },
    { function() return Val:SetKeyWhen(-1, -5) end, "AnimChannel:SetKeyWhen - out of range", {} },
    { function() return Val:SetKeyInterpByID(3, 0, 9, 9) end, "AnimChannel:SetKeyInterpByID - out of range", {} },
    { function() return Val:SetKeyInterpByID(-1, 0, 9, 9) end, "AnimChannel:SetKeyInterpByID - out of range", {} },
    -- Not the in/out values given, but the setting of a frame without a key.
    { function() return Val:GetKeyInterpByID(3, 4, 9, 9) end, "AnimChannel:GetKeyInterpByID - out of range",
      { KAVO.INTERP_EASE_OUT, FLOAT_01, 0.5 } },
    { function() return Val:GetKeyInterpByID(-7, 4, 9, 9) end, "AnimChannel:GetKeyInterpByID - out of range",
      { KAVO.INTERP_EASE_OUT, FLOAT_01, 0.5 } },
  }
  for i, c in ipairs(checks) do
    local count = #RangeLines()
    local results = { c[1]() }
    local lines = RangeLines()
    expect_eq(#lines, count + 1, "one line for check " .. i)
    expect_eq(lines[#lines], c[2], "text of check " .. i)
    expect_eq(#results, #c[3], "results of check " .. i)
    for j, value in ipairs(c[3]) do expect_eq(results[j], value, "result " .. j .. " of check " .. i) end
  end
  expect_eq(frames(Val), before, "no key moved")
  local mode, val1, val2 = Val:GetKeyInterpByID(1, 0, 0, 0)
  expect_eq(mode .. " " .. val1 .. " " .. val2, KAVO.INTERP_STEP .. " 2 3", "key 1's setting")
  KAVO.KavoGlobals.DefaultInterp = KAVO.INTERP_SMOOTH
end)

case("vectors, colours and texts from GetValue are the script's own", function()
  Fresh()
  Vec2:SetValue(0, vector2(1, 2))
  local v = Vec2:GetValue(0)
  expect_eq(tolua.type(v), "QV_Vector2", "vector type")
  expect(owned(v), "the vector is owned")
  Vec2:SetValue(0, vector2(5, 6))
  expect_fields(v, { "x", "y" }, { 1, 2 }, "the earlier result")
  local v3 = vector3(1, 2, 3)
  Vec3:SetValue(4, v3)
  local got = Vec3:GetValue(4)
  v3.x = 9
  expect(owned(got), "the 3D vector is owned")
  Vec3:SetValue(4, v3)
  expect_fields(got, { "x", "y", "z" }, { 1, 2, 3 }, "the earlier 3D result")
  expect_fields(Vec3:GetValue(4), { "x", "y", "z" }, { 9, 2, 3 }, "the 3D key")
  local c = Color:GetValue(0)
  expect_eq(tolua.type(c), "QV_ColorVector", "colour type")
  expect(owned(c), "the colour is owned")
  local was = { c.r, c.g, c.b, c.a }
  local white = QV.ColorVector()
  white:Set(1, 1, 1, 1)
  Color:SetValue(0, white)
  expect_fields(c, { "r", "g", "b", "a" }, was, "the earlier colour")
  expect(not owned(Vec2.value) and not owned(Color.value) and not owned(Str.value), "values are the channel's")
end)

case("the value field refers into the channel and is assigned by copy", function()
  Fresh()
  Vec2.value.x = 9
  expect_eq(Vec2.value.x, 9, "changed in the channel")
  expect(Vec2.value == Vec2.value, "one object for the value")
  Vec2:StoreValue()
  expect_eq(Width:GetValue(0), Width.value, "the point's width as it was")
  expect_eq(Vec2:GetValue(0).x, 9, "stored from the current value")
  local p = vector2(1, 2)
  Vec2.value = p
  p.x = 5
  expect_fields(Vec2.value, { "x", "y" }, { 1, 2 }, "a copy")

  Color.value.r = 51
  Color:StoreValue()
  expect_near(Color:GetValue(0).r, 0.2, 1e-7, "the byte as a float")
  local rgb = QV.rgb_color()
  rgb.g = 255
  Color.value = rgb
  rgb.g = 0
  expect_eq(Color.value.g, 255, "a copied colour")

  Vec3.value.z = -4
  local v3 = vector3(7, 8, 9)
  expect_eq(Vec3.value.z, -4, "changed in the 3D channel")
  Vec3.value = v3
  v3.z = 0
  expect_fields(Vec3.value, { "x", "y", "z" }, { 7, 8, 9 }, "a copied 3D vector")

  Str.value:Set("in place")
  expect_eq(Str.value:Buffer(), "in place", "the channel's text")
  Str:StoreValue()
  expect_eq(Str:GetValue(0), "in place", "stored text")
  local s = QV.String("copied")
  Str.value = s
  s:Set("changed")
  expect_eq(Str.value:Buffer(), "copied", "a copied text")
  expect_error(function() Str.value = "plain" end, { "value is 'string'; 'QV_String' expected." }, "plain text")
  expect_error(function() Str.value = nil end, { "value is 'nil'; 'QV_String' expected." }, "nil text")
  for _, c in ipairs({ { function() Vec2.value = nil end, "QV_Vector2" }, { function() Color.value = 5 end, "rgb_color" },
                       { function() Vec3.value = Vec2.value end, "QV_Vector3" } }) do
    expect_error(c[1], { "'; '" .. c[2] .. "' expected." }, c[2])
  end

  Bool.value = true
  expect_eq(Bool.value, true, "flag")
  Bool.value = nil
  expect_eq(Bool.value, false, "nil is false")
  expect_error(function() Bool.value = 1 end, { "value is 'number'; 'boolean' expected." }, "a number flag")
  expect_error(function() return KAVO.AnimVec2.value end, { "invalid 'self' in accessing variable 'value'" }, "no object")
end)

case("flags and texts keep what SetValue gives", function()
  Fresh()
  Bool:SetValue(0, true)
  Bool:SetValue(3, nil)
  expect_eq(frames(Bool), "0 3", "flag keys")
  expect_eq(Bool:GetValue(3), false, "nil keys false")
  expect_eq(Bool:GetValue(1), true, "held from 0")
  expect_error(function() Bool:SetValue(3, 0) end, { "argument #3 is 'number'; 'boolean' expected." }, "a number")
  Str:SetValue(3, nil)
  Str:SetValue(4, "b")
  Str:SetValue(5, 12)
  expect_eq(Str:GetValue(3), "", "nil is the empty text")
  expect_eq(Str:GetValue(4), "b", "text")
  expect_eq(Str:GetValue(7), "12", "a number as text")
  expect(Keyless("Str"), "a keyless text channel")
  expect_eq(Str:GetValue(0), nil, "no text")
  expect_error(function() Str:SetValue(1, {}) end, { "argument #3 is 'table'; 'string' expected." }, "a table")
end)

case("a colour key from either colour type", function()
  Fresh()
  local rgb = QV.rgb_color()
  rgb.r, rgb.g, rgb.b, rgb.a = 255, 0, 0, 255
  Color:SetValue(0, rgb)
  expect_fields(Color:GetValue(0), { "r", "g", "b", "a" }, { 1, 0, 0, 1 }, "from bytes")
  local cv = QV.ColorVector()
  cv:Set(0, 0.5, 0, 1)
  Color:SetValue(0, cv)
  expect_fields(Color:GetValue(0), { "r", "g", "b", "a" }, { 0, 0.5, 0, 1 }, "from floats")
  expect_eq(frames(Color), "0", "both keyed frame 0")
  for _, bad in ipairs({ { 5, "number" }, { nil, "nil" }, { Vec2.value, "QV_Vector2" } }) do
    expect_error(function() Color:SetValue(0, bad[1]) end,
      { "error in function 'SetValue'.\n     argument #3 is '" .. bad[2] .. "'; 'QV_ColorVector' expected.\n" }, bad[2])
  end
  -- An extra argument fails the second form too, so the first reports the call.
  expect_error(function() Color:SetValue(0, rgb, 1) end,
    { "argument #3 is 'rgb_color'; 'QV_ColorVector' expected." }, "an extra argument")
  expect_error(function() Color:SetValue(0, cv, 1) end,
    { "argument #4 is 'number'; '[no object]' expected." }, "an extra argument after floats")
end)

case("keys go to the innermost active action", function()
  Fresh()
  Val:SetValue(10, 1)
  Activate("Val", "walk")
  Val:SetValue(5, 2)
  Val:AddKey(8)
  expect_eq(frames(Val), "0 5 8", "the action's keys")
  Activate("Val", "walk", "step")
  Val:SetValue(3, 4)
  Val:SetKeyInterp(3, KAVO.INTERP_STEP, 0, 0)
  expect_eq(Val:CountKeys(), 2, "the inner action's keys")
  expect_eq(Val:GetKeyInterpMode(3), KAVO.INTERP_STEP, "the inner action's setting")
  Val:DeleteKey(3)
  Val:SetValue(6, 4)
  Activate("Val", "")
  expect_eq(OwnKeys("Val"), "0 10", "the channel's own keys")
  expect_eq(OwnKeys("Val", "walk"), "0 5 8", "the action's own keys")
  expect_eq(OwnKeys("Val", "walk", "step"), "0 6", "the inner action's own keys")
end)

case("arguments are checked before the call", function()
  Fresh()
  local calls = {
    { function() Val:SetValue(1) end, "error in function 'SetValue'.\n     argument #3 is '[no object]'; 'number' expected." },
    { function() Val:GetValue(1, 2) end, "error in function 'GetValue'.\n     argument #3 is 'number'; '[no object]' expected." },
    { function() Vec2:SetValue(0, nil) end, "argument #3 is 'nil'; 'QV_Vector2' expected." },
    { function() Vec3:SetValue(0, Vec2.value) end, "argument #3 is 'QV_Vector2'; 'QV_Vector3' expected." },
    { function() Val.SetValue(Vec2, 0, 1) end, "argument #1 is 'AnimVec2'; 'AnimVal' expected." },
    { function() Val.GetKeyInterp(nil, 7, 0, 0, 0) end, "invalid 'self' in function 'GetKeyInterp'" },
    { function() Val.GetKeyInterpByID(nil, 7, 0, 0, 0) end, "invalid 'self' in function 'GetKeyInterpByID'" },
    { function() Str.GetValue(nil, 0) end, "invalid 'self' in function 'GetValue'" },
    { function() Val.CountKeys(nil) end, "invalid 'self' in function 'CountKeys'" },
    { function() Val:Clear() end, "error in function 'Clear'.\n     argument #2 is '[no object]'; 'number' expected." },
    { function() Val:StoreValue(1) end, "argument #2 is 'number'; '[no object]' expected." },
    { function() Val:SetKeyWhen(1, "x") end, "argument #3 is 'string'; 'number' expected." },
    { function() Val:HasKey(true) end, "error in function 'HasKey'.\n     argument #2 is 'boolean'; 'number' expected." },
  }
  for i, c in ipairs(calls) do expect_error(c[1], { c[2] }, "call " .. i) end
  expect_eq(frames(Val), "0", "nothing changed")
  -- Every kind has the key operations of the base.
  expect_eq(Width:CountKeys() + Str:CountKeys() + Bool:CountKeys() + Vec3:CountKeys(), 4, "inherited")
end)

case("the interpolation record's fields", function()
  local s = Setting()
  expect_eq(tolua.type(s), "InterpSetting", "type")
  s.interpMode = 5.7
  s.val1 = 0.1
  s.val2 = "-2"
  local mode, val1, val2 = SettingValues()
  expect_eq(mode, 5, "mode truncated")
  expect_eq(val1, FLOAT_01, "val1 as the host holds it")
  expect_eq(val2, -2, "val2")
  expect_eq(s.interpMode, 5, "mode read")
  expect_eq(s.val1, FLOAT_01, "val1 read")
  expect_error(function() s.interpMode = "x" end, { "value is 'string'; 'number' expected." }, "mode text")
  expect_error(function() return KAVO.InterpSetting.val2 end, { "invalid 'self' in accessing variable 'val2'" }, "no object")
end)

return cases
