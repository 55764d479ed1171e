-- Layers and their records as scripts see them. The document Doc holds Vector (whose mesh has
-- the two-point curve Curve), Group, Bone and Image, in that order. The host's functions:
-- MakeLayer(type) and FrameLogLayer() make layers outside the document (Frames(layer) lists the
-- frames a FrameLogLayer was set to); PlaceInGroup(layer, group) places a layer as the model
-- does; TakeBack(layer) takes it out of its group into the host's keeping; DeleteFromDocument
-- removes a top layer and deletes it; Track(layer) and Alive(number) follow a layer's life;
-- Quality, HsvCached, ScriptState, Density, ChannelInfo and StyleCodes look at a layer or a
-- render style from the model; ChannelFields(layer) lists { name, class, the layer's channel }.
local cases = {}
local function case(name, fn) cases[#cases + 1] = { name, fn } end

local L = KAVO.KavoLayer
local gone = "object no longer exists"

case("render styles: owned, deleted once, codes as opaque references", function()
  local kept = KAVO.KavoRenderStyle:new()
  do local a = KAVO.KavoRenderStyle() local b = KAVO.KavoRenderStyle:new_local() end
  collectgarbage("collect")
  expect_eq(tolua.type(kept.fFillStyle), "KavoFillRenderStyle", "the fill code")
  expect_eq(tolua.type(kept.fLineStyle), "KavoLineRenderStyle", "the line code")
  expect_eq(tolua.type(kept.fLayerStyle), "KavoLayerRenderStyle", "the layer code")
  expect(kept.fFillStyle ~= KAVO.RS_FILL_NORMAL, "a code is no number")
  expect_error(function() kept.fFillStyle = KAVO.RS_FILL_PEN end,
               { "invalid type in variable assignment.", "value is 'number'; 'KavoFillRenderStyle' expected." }, "a number")
  expect_error(function() kept.fFillStyle = kept.fLineStyle end,
               { "value is 'KavoLineRenderStyle'; 'KavoFillRenderStyle' expected." }, "another kind of code")
  expect_error(function() kept.fLayerStyle = nil end, { "value is 'nil'; 'KavoLayerRenderStyle' expected." }, "nil")
  kept:delete()
  expect_error(function() kept:delete() end, { gone .. " in function 'delete'" }, "a second delete")
  expect_error(function() return kept.fFillStyle end, { gone .. " in accessing variable 'fFillStyle'" }, "after delete")
  expect_error(function() KAVO.KavoRenderStyle.delete(nil) end, { "invalid 'self' in function 'delete'" }, "nil")
  expect_error(function() KAVO.KavoRenderStyle:new(1) end, fn_error("new", 2, "number", "[no object]"), "an argument")
end)

case("assigning a code copies it, and a kept code goes with its record", function()
  local source, target = KAVO.KavoRenderStyle(), KAVO.KavoRenderStyle()
  expect_eq(table.concat({ StyleCodes(target) }, " "), "0 0 0", "a new record")
  StyleCodes(source, KAVO.RS_FILL_CHALK, KAVO.RS_LINE_PEN, KAVO.RS_LAYER_CUTOUT)
  local code = source.fFillStyle
  expect(rawequal(source.fFillStyle, code), "one reference per code")
  target.fFillStyle = code
  target.fLayerStyle = source.fLayerStyle
  expect_eq(table.concat({ StyleCodes(target) }, " "), "7 0 2", "the codes copied")
  expect(not rawequal(target.fFillStyle, code), "the target keeps its own code")
  StyleCodes(source, 1, 1, 1)
  expect_eq(table.concat({ StyleCodes(target) }, " "), "7 0 2", "copies, not links")
  local short = KAVO.KavoRenderStyle:new()
  local kept = short.fLineStyle
  short:delete()
  expect_error(function() target.fLineStyle = kept end, { gone }, "a code of a deleted record")
end)

case("physics options: defaults, references, the layer's own record", function()
  local p = KAVO.KavoPhysicsOptions()
  expect_eq(p.fPhysicsEnabled, true, "enabled")
  expect_eq(p.fStaticBody, false, "static")
  expect_eq(p.fSleeping, false, "sleeping")
  expect_eq(p.fRespawnInterval, 0, "respawn")
  expect_eq(p.fDensity, 1, "density")
  expect_eq(p.fFriction, 0.30000001192092896, "friction in single precision")
  expect_eq(p.fRestitution, 0.5, "restitution")
  expect_eq(p.fMotorTorque, 10000, "torque")
  expect_eq(p.fPivotOnOrigin or p.fEnableMotor or p.fForceObject, false, "the other flags")
  expect_eq(p.fMotorSpeed:GetValue(0), 3.1415927410125732, "motor speed at frame 0")
  expect_eq(p.fMotorSpeed:CountKeys(), 1, "one key")
  expect_eq(xy(p.fForceVector:GetValue(0)), "0.0000 1.0000", "force vector at frame 0")
  expect_eq(xy(p.fInitialVelocity), "0.0000 0.0000", "velocity")
  local velocity = p.fInitialVelocity
  velocity.x = 2
  expect_eq(p.fInitialVelocity.x, 2, "the velocity is a reference")
  local v = vector2(3, -4)
  p.fInitialVelocity = v
  v.x = 9
  expect_eq(xy(p.fInitialVelocity), "3.0000 -4.0000", "assigning copies both coordinates")
  expect_error(function() p.fInitialVelocity = nil end, { "value is 'nil'; 'QV_Vector2' expected." }, "nil velocity")
  p.fRespawnInterval = -2.9
  p.fDensity = 0.1
  expect_eq(p.fRespawnInterval, -2, "truncated")
  expect_eq(p.fDensity, 0.10000000149011612, "single precision")

  local layer = MakeLayer(1)
  local own = layer:PhysicsOptions()
  expect(rawequal(own, layer:PhysicsOptions()), "one record")
  own.fDensity = 2.5
  expect_eq(Density(layer), 2.5, "changes reach the layer")
  own.fMotorSpeed = p.fMotorSpeed
  expect_eq(own.fMotorSpeed:GetValue(0), p.fMotorSpeed:GetValue(0), "a channel by copy")
end)

case("a layer's records and vectors go with the layer", function()
  local layer = L:new()
  local own = layer:PhysicsOptions()
  local velocity = own.fInitialVelocity
  local alpha = layer.fAlpha
  layer:delete()
  expect_error(function() return own.fDensity end, { gone .. " in accessing variable 'fDensity'" }, "the record")
  expect_error(function() return velocity.x end, { gone }, "its vector")
  expect_error(function() return alpha:CountKeys() end, { gone }, "a channel")
  local record = KAVO.KavoPhysicsOptions:new()
  local kept = record.fInitialVelocity
  record:delete()
  expect_error(function() return kept.y end, { gone }, "a free record's vector")
end)

case("channel records: filled from the layer, the name a QV_String", function()
  local rec = KAVO.KavoLayerChannel()
  local id, name, count = ChannelInfo(Vector, 0)
  Vector:GetChannelInfo(0, rec)
  expect_eq(rec.channelID, id, "id")
  expect_eq(rec.name:Buffer(), name, "name")
  expect(name ~= "", "a name")
  expect_eq(rec.subChannelCount, count, "sub-channels")
  expect_eq(rec.selectionBased, false, "not selection-based")
  local text = rec.name
  expect_eq(tolua.type(text), "QV_String", "a reference")
  text:Set("mine")
  expect_eq(rec.name:Buffer(), "mine", "changing the reference changes the record")
  local other = QV.String("copied")
  rec.name = other
  other:Set("later")
  expect_eq(rec.name:Buffer(), "copied", "assigning copies the text")
  expect_error(function() rec.name = "plain" end, { "value is 'string'; 'QV_String' expected." }, "a plain string")
  Vector:GetChannelInfo(Vector:CountChannels(), rec)
  expect_eq(rec.channelID .. " " .. rec.name:Buffer() .. " " .. rec.subChannelCount, "0  1", "beyond the table: reset")
  expect_error(function() Vector:GetChannelInfo(0, nil) end, fn_error("GetChannelInfo", 3, "nil", "KavoLayerChannel"), "nil")
  local short = KAVO.KavoLayerChannel:new()
  local kept = short.name
  short:delete()
  expect_error(function() return kept:Buffer() end, { gone }, "a deleted record's name")
end)

case("layer kinds", function()
  local base = L:new()
  expect_eq(base:LayerType(), 0, "a new layer")
  expect_eq(base:IsGroupType() or base:IsBoneType() or base:IsAudioType(), false, "of no kind")
  base:delete()
  for type = 1, 10 do
    local layer = MakeLayer(type)
    expect_eq(layer:LayerType(), type, "type " .. type)
    expect_eq(layer:IsGroupType(), type >= 3 and type <= 6, "IsGroupType of " .. type)
    expect_eq(layer:IsBoneType(), type == 4 or type == 5, "IsBoneType of " .. type)
    expect_eq(layer:IsAudioType(), type == 9, "IsAudioType of " .. type)
  end
  expect_eq(Image:IsAudioType(), false, "an image without sound")
end)

case("names, flags and plain accessors", function()
  local layer = MakeLayer(1)
  layer:SetName('a"b"c')
  expect_eq(layer:Name(), "abc", "quotes dropped")
  layer:SetName(nil)
  expect_eq(layer:Name(), "", "nil")
  Quality(layer, 0x7fc)
  layer:ShowConstructionCurves(true)
  expect_eq(Quality(layer), 0x7fe, "bit 2 set")
  layer:ShowConstructionCurves(false)
  expect_eq(Quality(layer), 0x7fc, "bit 2 cleared")
  Quality(layer, 0x7fe)
  layer:ShowConstructionCurves(nil)
  expect_eq(Quality(layer), 0x7fc, "nil is false")
  expect_error(function() layer:ShowConstructionCurves(0) end, fn_error("ShowConstructionCurves", 2, "number", "boolean"), "0")
  local pairs_ = {
    { "IsVisible", "SetVisible" }, { "IsRenderOnly", "SetRenderOnly" }, { "IsEditOnly", "SetEditOnly" },
    { "HasScaleCompensation", "SetScaleCompensation" }, { "DoesRotateToFollow", "SetRotateToFollow" },
    { "DoesFaceCamera", "SetFaceCamera" }, { "MaskExpansion", "SetMaskExpansion" },
    { "IsImmuneToCamera", "SetImmuneToCamera" }, { "IsImmuneToDof", "SetImmuneToDof" },
    { "IsLocked", "SetLocked" }, { "SecondarySelection", "SetSecondarySelection" },
    { "HasAnimatedLayerEffects", "SetAnimatedLayerEffects" },
  }
  for _, p in ipairs(pairs_) do
    for _, on in ipairs({ true, false, true }) do
      layer[p[2]](layer, on)
      expect_eq(layer[p[1]](layer), on, p[1] .. " after " .. p[2] .. "(" .. tostring(on) .. ")")
    end
  end
  layer:SetMaskingMode(99)
  expect_eq(layer:MaskingMode(), 99, "any masking mode")
  layer:SetBlendingMode(-7)
  expect_eq(layer:BlendingMode(), -7, "any blending mode")
  layer:SetLayerParentBone(2.9)
  expect_eq(layer:LayerParentBone(), 2, "2.9")
  layer:SetLayerParentBone(-2.9)
  expect_eq(layer:LayerParentBone(), -2, "-2.9")
  expect_eq(Vector:Parent(), nil, "a top layer")
  expect_eq(type(Vector:Metadata()), "userdata", "the metadata")
  expect(rawequal(Vector:Metadata(), Vector:Metadata()), "borrowed, one box")
end)

case("the origin comes as a new vector each time", function()
  local layer = MakeLayer(1)
  layer:SetOrigin(vector2(1, 2))
  local a, b = layer:Origin(), layer:Origin()
  expect(not rawequal(a, b), "two vectors")
  a.x = 7
  expect_eq(xy(b), "1.0000 2.0000", "the other")
  expect_eq(xy(layer:Origin()), "1.0000 2.0000", "the layer")
  expect_error(function() layer:SetOrigin(nil) end, fn_error("SetOrigin", 2, "nil", "QV_Vector2"), "nil")
end)

case("the current frame: UpdateCurFrame steps from the frame before only when asked", function()
  local log = FrameLogLayer(4)
  log:UpdateCurFrame()
  expect_eq(table.concat(Frames(log), " "), "4", "without an argument")
  log:UpdateCurFrame(false)
  expect_eq(table.concat(Frames(log), " "), "4", "as with false")
  log:UpdateCurFrame(true)
  expect_eq(table.concat(Frames(log), " "), "3 4", "with the flag, the frame before first")
  expect_eq(log:CurFrame(), 4, "the frame")
  local start = FrameLogLayer(0)
  start:UpdateCurFrame(true)
  expect_eq(table.concat(Frames(start), " "), "0", "no frame before 0")
end)

case("timing offsets while an action is edited", function()
  local layer = MakeLayer(1)
  layer:SetTimingOffset(5)
  expect_eq(layer:TimingOffset(), 5, "on the main timeline")
  expect_eq(layer:TotalTimingOffset(), 5, "total")
  layer:ActivateAction("walk")
  expect_eq(layer:TimingOffset(), 0, "while an action is active")
  layer:SetTimingOffset(9)
  layer:ActivateAction(nil)
  expect_eq(layer:TimingOffset(), 5, "unchanged by a set during the action")
end)

case("the HSV picture and the layer script are forgotten when their paths change", function()
  local layer = MakeLayer(1)
  HsvCached(layer, true)
  expect_eq(HsvCached(layer), true, "a cached picture")
  layer:SetHsvImage("/tmp/none.png")
  expect_eq(HsvCached(layer), false, "released")
  expect_eq(layer:HsvImage(), "/tmp/none.png", "the path")
  layer:SetHsvImage(nil)
  expect_eq(layer:HsvImage(), "", "nil")
  ScriptState(layer, true, "LS_12")
  layer:SetLayerScript("/tmp/script.lua")
  local loaded, name = ScriptState(layer)
  expect_eq(loaded, false, "not loaded")
  expect_eq(name, "", "no bound name")
  expect_eq(layer:LayerScript(), "/tmp/script.lua", "the path")
  layer:SetLayerScript(nil)
  expect_eq(layer:LayerScript(), "", "nil")
end)

case("transforms fill the matrix given", function()
  local child = MakeLayer(1)
  PlaceInGroup(child, Group)
  Group.fTranslation:SetValue(0, vector3(1, 0, 0))
  child.fTranslation:SetValue(0, vector3(2, 3, 0))
  Group:UpdateCurFrame()
  local function mapped(method, layer, doc)
    local m = QV.Matrix()
    m:Translate(100, 100, 0)
    layer[method](layer, 0, m, doc)
    local v = vector2(0, 0)
    m:Transform(v)
    return xy(v)
  end
  expect_eq(mapped("GetLayerTransform", child, nil), "2.0000 3.0000", "own")
  expect_eq(mapped("GetFullTransform", child, nil), "3.0000 3.0000", "full")
  expect_eq(mapped("GetParentTransform", child, nil), "1.0000 0.0000", "parents")
  expect_eq(mapped("GetParentBoneTransform", child, Doc), "0.0000 0.0000", "no parent bone")
  for _, method in ipairs({ "GetLayerTransform", "GetFullTransform", "GetParentTransform", "GetParentBoneTransform" }) do
    expect_error(function() child[method](child, 0, nil, nil) end, fn_error(method, 3, "nil", "QV_Matrix"), method)
  end
  expect_error(function() child:AlignWithCamera(0, nil) end, fn_error("AlignWithCamera", 3, "nil", "KavoDoc"), "no document")
  child:AlignWithCamera(6, Doc)
  expect(child.fTranslation:HasKey(6), "placed before the document's camera at the frame")
  expect_eq(child:Parent(), Group, "the group")
  expect_eq(tolua.type(child:Parent()), "GroupLayer", "as a group")
  Group.fTranslation:SetValue(0, vector3(0, 0, 0))
  TakeBack(child)
end)

case("channels by index", function()
  local layer = MakeLayer(1)
  local base = L:new()
  expect_eq(base:CountChannels(), 26, "a base layer's entries")
  expect(rawequal(base:Channel(0, 0, nil), base.fTranslation), "entry 0 is the translation, borrowed")
  expect_eq(base:Channel(26, 0, Doc), nil, "beyond the entries")
  expect_eq(base:Channel(-1, 0, Doc), nil, "below them")
  expect_eq(base:Channel(21, 0, nil), nil, "a camera channel without a document")
  expect(base:Channel(21, 0, Doc) ~= nil, "with one")
  expect_eq(layer:Channel(layer:CountChannels(), 0, Doc), nil, "a vector layer's end")
  expect_error(function() L.CountChannels(nil) end, { "invalid 'self' in function 'NumChannels'" }, "self")
  base:delete()
end)

case("actions", function()
  local layer = MakeLayer(1)
  layer:ActivateAction("walk")
  expect_eq(layer:HasAction("walk"), true, "made")
  expect_eq(layer:CurrentAction(), "walk", "and active")
  expect_eq(layer:CountActions(), 1, "one action")
  expect_eq(layer:ActionName(0), "walk", "its name")
  layer:ActivateAction(nil)
  expect_eq(layer:CurrentAction(), "", "nil returns to the main timeline")
  expect_reports({
    { function() return layer:ActionName(1) end, "KavoLayer:ActionName - out of range", { nil } },
    { function() return layer:ActionName(-1) end, "KavoLayer:ActionName - out of range", { nil } },
    { function() return layer:ActionName(0) end, nil, { "walk" } },
  })
  layer:RenameAction("run", "jog")
  layer:DeleteAction("run")
  expect_eq(layer:HasAction("run"), false, "unknown")
  expect_eq(layer:ActionDuration("run"), 0, "no duration")
  expect_eq(layer:CountActions(), 1, "nothing changed")
  layer:RenameAction("walk", "stroll")
  expect_eq(layer:ActionName(0), "stroll", "renamed")
  layer:DeleteAction("stroll")
  expect_eq(layer:CountActions(), 0, "deleted")
  local selfErrors = {
    { "CountActions", "CountPoses" }, { "ActionName", "PoseName", 0 }, { "CurrentAction", "CurrentPose" },
    { "HasAction", "HasPose", "a" }, { "ActivateAction", "ActivatePose", "a" },
    { "InsertAction", "InsertPose", "a", 0, false }, { "RenameAction", "RenamePose", "a", "b" },
    { "DeleteAction", "DeletePose", "a" }, { "ActionDuration", "PoseDuration", "a" },
    { "BlendActions", "BlendPoses", 0, false, 0, {}, {} },
  }
  for _, c in ipairs(selfErrors) do
    expect_error(function() L[c[1]](nil, unpack(c, 3)) end, { "invalid 'self' in function '" .. c[2] .. "'" }, c[1])
  end
end)

case("blending actions", function()
  local layer = MakeLayer(1)
  -- Poses are one-frame actions.
  layer:ActivateAction("a")
  layer.fAlpha:SetValue(1, 0.25)
  layer:ActivateAction("b")
  layer.fAlpha:SetValue(1, 0.5)
  layer:ActivateAction(nil)
  local names, weights = {}, {}
  layer:BlendActions(3, false, 0, names, weights)
  expect_eq(#names + #weights, 0, "a count of 0 leaves the tables empty")
  expect_eq(layer.fAlpha:CountKeys(), 1, "and the layer alone")
  layer:BlendActions(3, false, -5, names, weights)
  expect_eq(#names + #weights .. " " .. layer.fAlpha:CountKeys(), "0 1", "a negative count counts as 0")
  local a, b = QV.String("a"), QV.String("b")
  names, weights = { a, b }, { 0, "0" }
  layer:BlendActions(3, false, 2, names, weights)
  expect_eq(layer.fAlpha:CountKeys(), 1, "no weight above 0: unchanged")
  expect(not rawequal(names[1], a) and not rawequal(names[2], b), "new text objects")
  expect_eq(names[1]:Buffer() .. names[2]:Buffer(), "ab", "with the same texts")
  expect_eq(weights[2], 0, "the weights as read")
  layer:BlendActions(3, false, 1, { QV.String("a") }, { 1 })
  expect_eq(layer.fAlpha:CountKeys(), 2, "a weighted blend keys the frame")
  expect_near(layer.fAlpha:GetValue(3), 0.25, 1e-6, "to the action's value")
  local failures = {
    { { 0, false, 2, { a, "b" }, { 0, 0 } }, "argument #5 is array of 'string'; array of 'QV_String' expected." },
    { { 0, false, 2, { a }, { 0, 0 } }, "argument #5 is array of 'nil'; array of 'QV_String' expected." },
    { { 0, false, 1, { vector2(0, 0) }, { 0 } }, "argument #5 is array of 'QV_Vector2'; array of 'QV_String' expected." },
    { { 0, false, 2, { a, b }, { 0, "x" } }, "argument #6 is array of 'string'; array of 'number' expected." },
    { { 0, false, 1e9, { a, b }, { 0, 0 } }, "argument #5 is array of 'nil'; array of 'QV_String' expected." },
    { { 0, false, 1, { a }, { 0 }, 1 }, "argument #7 is 'number'; '[no object]' expected." },
    { { 0, false, 1, "a", { 0 } }, "argument #5 is 'string'; 'table' expected." },
    { { 0, 1, 1, { a }, { 0 } }, "argument #3 is 'number'; 'boolean' expected." },
  }
  for i, f in ipairs(failures) do
    expect_error(function() layer:BlendActions(unpack(f[1])) end, { "error in function 'BlendActions'.", f[2] }, "failure " .. i)
  end
  expect_eq(layer.fAlpha:CountKeys(), 2, "the failures change nothing")
end)

case("channel fields: the layer's own channels, assigned by copy", function()
  local a, b = L:new(), L:new()
  local fields = ChannelFields(a)
  expect_eq(#fields, 43, "the channel fields")
  for _, f in ipairs(fields) do
    local name, class, own = f[1], f[2], f[3]
    expect(rawequal(a[name], own), name .. " reads the layer's channel")
    expect_eq(tolua.type(a[name]), class, name .. " class")
    local before = a[name]
    b[name]:AddKey(7)
    a[name] = b[name]
    expect(rawequal(a[name], before), name .. " keeps its identity")
    expect_eq(before:CountKeys(), 2, name .. " has the copied keys")
    b[name]:AddKey(9)
    expect_eq(a[name]:CountKeys(), 2, name .. " shares no keys with the source")
    a[name] = a[name]
    expect_eq(a[name]:CountKeys(), 2, name .. " assigned to itself")
    expect_eq(a[name]:HasKey(7), true, name .. " still has its key")
  end
  b:delete()
  for _, f in ipairs(fields) do
    expect_eq(a[f[1]]:CountKeys(), 2, f[1] .. " after the source's layer is gone")
  end
  a.fAlpha = a.fBlur
  expect_error(function() a.fAlpha = a.fFlipH end,
               { "invalid type in variable assignment.", "value is 'AnimBool'; 'AnimVal' expected." }, "another class")
  expect_error(function() a.fAlpha = nil end, { "value is 'nil'; 'AnimVal' expected." }, "nil")
  a:delete()
end)

case("following a curve", function()
  expect_eq(Group:GetFollowingLayer(), nil, "nothing followed")
  Group:SetFollowingCurve(Vector, Curve, 0, false)
  expect_eq(Group:GetFollowingLayer(), Vector, "the layer")
  expect(rawequal(Group:GetFollowingCurve(), Curve), "the curve")
  Group:SetFollowingCurve(nil, nil, 0, false)
  expect_eq(Group:GetFollowingLayer(), nil, "stopped")
  -- A followed layer that leaves the document is dropped.
  Image:SetFollowingCurve(Vector, Curve, 0.5, true)
  expect_eq(Image:GetFollowingLayer(), Vector, "followed")
  Bone:SetFollowingCurve(Image, nil, 0, false)
  expect_eq(Bone:GetFollowingLayer(), Image, "an image layer")
  expect_eq(Bone:GetFollowingCurve(), nil, "has no curve")
  DeleteFromDocument(Image)
  expect_eq(Bone:GetFollowingLayer(), nil, "a layer no longer in the document")
  expect_eq(Bone:GetFollowingCurve(), nil, "and no curve")
  Image = nil
end)

case("who deletes a layer", function()
  -- Unplaced: new_local's is collected, new's lives until delete, once.
  local collected
  do local l = L:new_local() collected = Track(l) end
  collectgarbage("collect")
  expect_eq(Alive(collected), false, "an owned layer is collected")
  local called = Track(L())
  collectgarbage("collect")
  expect_eq(Alive(called), false, "so is the class call's")
  local kept = L:new()
  local k = Track(kept)
  collectgarbage("collect")
  expect_eq(Alive(k), true, "new lives on")
  kept:delete()
  expect_eq(Alive(k), false, "until delete")
  expect_error(function() kept:delete() end, { gone .. " in function 'delete'" }, "a second delete")

  -- Placed into a group, a layer belongs to it.
  local placed
  do
    local l = L:new_local()
    placed = Track(l)
    PlaceInGroup(l, Group)
  end
  collectgarbage("collect")
  expect_eq(Alive(placed), true, "an owned layer placed into a group")
  local held = L:new()
  local h = Track(held)
  PlaceInGroup(held, Group)
  expect_reports({ { function() return held:delete() end, "KavoLayer:delete - layer in use", {} } })
  expect_eq(Alive(h), true, "delete leaves a layer in use")
  expect_reports({ { function() return Vector:delete() end, "KavoLayer:delete - layer in use", {} } })
  expect_eq(Vector:Name(), "Vector", "nor one of the document")
  TakeBack(held)
  -- Taken out again, an owned layer is still not the script's: placing cleared the mark.
  local moved
  do
    local l = L:new_local()
    moved = Track(l)
    PlaceInGroup(l, Group)
    TakeBack(l)
  end
  collectgarbage("collect")
  expect_eq(Alive(moved), true, "the collector leaves it to its new keeper")
  local lent = MakeLayer(1)
  expect_error(function() lent:delete() end, { "object belongs to the program in function 'delete'" }, "a layer the host lent")
  expect_error(function() L.delete(nil) end, { "invalid 'self' in function 'delete'" }, "nil")
end)

return cases
