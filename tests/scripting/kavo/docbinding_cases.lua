-- The document's layers, selection, undo, frames, values and camera as scripts see them. Doc
-- holds Back, Group > { Mid, Inner > { Deep } }, Front, at frame 0, saved as
-- /tmp/velmo_docbinding/Scene.velm. The host's functions: MatrixText, CameraMatrix and
-- OutsideMatrix give a matrix's entries; Direction the camera direction; View chooses the
-- current view and its outside view; Current sets the current layer; Dirty, Stored, BackColor,
-- IsDocumentRecord and CameraZoom read the document; Temporary and DeleteTemporary add a layer
-- and delete it behind the history's back.
local cases = {}
local function case(name, fn) cases[#cases + 1] = { name, fn } end

local Tree = { Back, Group, Mid, Inner, Deep, Front }
local Identity = "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1"

case("top-level layers by index, name and id", function()
  expect_eq(Doc:CountLayers(), 3, "three at the top")
  for _, c in ipairs({ { 0, Back }, { 1, Group }, { 2, Front }, { 2.9, Front } }) do
    expect(rawequal(Doc:Layer(c[1]), c[2]), "Layer(" .. c[1] .. ")")
  end
  expect_reports({
    { function() return Doc:Layer(-1) end, "KavoDoc:Layer - out of range", {} },
    { function() return Doc:Layer(Doc:CountLayers()) end, "KavoDoc:Layer - out of range", {} },
    { function() return Doc:LayerByName("Deep") end, nil, {} },
  })
  expect_eq(Doc:Layer(-1), nil, "nil below the list")
  expect_eq(Doc:Layer(3), nil, "nil past it")
  local names = { { "Back", Back }, { "Front", Front }, { "Mid", nil }, { "Deep", nil }, { "back", nil }, { nil, nil } }
  for _, c in ipairs(names) do
    expect(rawequal(Doc:LayerByName(c[1]), c[2]), "LayerByName(" .. tostring(c[1]) .. ")")
  end
  local loose = KAVO.KavoLayer()
  local ids = { { Back, 0 }, { Group, 1 }, { Front, 2 }, { Mid, -1 }, { Deep, -1 }, { loose, -1 }, { nil, -1 } }
  for i, c in ipairs(ids) do expect_eq(Doc:LayerID(c[1]), c[2], "LayerID " .. i) end
  expect_error(function() Doc:Layer() end, fn_error("Layer", 2, "[no object]", "number"), "no index")
  expect_error(function() KAVO.KavoDoc.CountLayers(nil) end, { "invalid 'self' in function 'CountLayers'" }, "self")
end)

case("absolute ids number the whole tree and validity reaches every depth", function()
  local walked = {}
  local id = 0
  while Doc:LayerByAbsoluteID(id) do
    local layer = Doc:LayerByAbsoluteID(id)
    expect(rawequal(layer, Tree[id + 1]), "layer " .. id .. " in tree order")
    expect_eq(Doc:LayerAbsoluteID(layer), id, "the inverse of " .. id)
    walked[#walked + 1] = layer:Name()
    id = id + 1
  end
  expect_eq(table.concat(walked, " "), "Back Group Mid Inner Deep Front", "each layer before its children")
  expect_eq(Doc:LayerByAbsoluteID(-1), nil, "below the walk")
  local loose = KAVO.KavoLayer()
  expect_eq(Doc:LayerAbsoluteID(loose), -1, "a layer of no document")
  expect_eq(Doc:LayerAbsoluteID(nil), -1, "nil")
  for i, layer in ipairs(Tree) do expect_eq(Doc:IsLayerValid(layer), true, "valid " .. i) end
  expect_eq(Doc:IsLayerValid(loose), false, "a loose layer")
  expect_eq(Doc:IsLayerValid(nil), false, "nil")
end)

case("the selection list and the current layer", function()
  Doc:ClearSecondarySelection(nil)
  Current(nil)
  expect_eq(Doc:CountSelectedLayers(), 0, "nothing flagged, no current layer")
  expect_eq(Doc:GetSelectedLayer(0), nil, "no layer")
  Current(Front)
  Deep:SetSecondarySelection(true)
  expect_eq(Doc:CountSelectedLayers(), 1, "one flagged and a current layer")
  for _, index in ipairs({ 0, 1, -1 }) do
    expect(rawequal(Doc:GetSelectedLayer(index), Front), "the current layer, not the flagged one, at " .. index)
  end
  Back:SetSecondarySelection(true)
  Inner:SetSecondarySelection(true)
  expect_eq(Doc:CountSelectedLayers(), 3, "three flagged")
  for index, layer in ipairs({ Back, Inner, Deep }) do
    expect(rawequal(Doc:GetSelectedLayer(index - 1), layer), "tree order at " .. index - 1)
  end
  expect_eq(Doc:GetSelectedLayer(3), nil, "past the list")
  expect_eq(Doc:GetSelectedLayer(-1), nil, "below it")
  expect_eq(Doc:CountSelectedLayers(Group), -1, "a group's count")
  expect(rawequal(Doc:GetSelectedLayer(3), Inner) and rawequal(Doc:GetSelectedLayer(4), Deep), "the list grows")
  expect_eq(Doc:CountSelectedLayers(), 3, "without a group it starts again")
  Doc:ClearSecondarySelection(Inner)
  expect_eq(Deep:SecondarySelection(), false, "below the group")
  expect_eq(Inner:SecondarySelection(), true, "the group's own flag stays")
  Doc:ClearSecondarySelection(nil)
  for i, layer in ipairs(Tree) do expect_eq(layer:SecondarySelection(), false, "cleared " .. i) end
  expect_error(function() Doc:CountSelectedLayers(Back) end, fn_error("CountSelectedLayers", 2, "MeshLayer", "GroupLayer"), "no group")
end)

case("undo and redo of one layer", function()
  Doc:PrepUndo(nil)
  expect_eq(Doc:IsUndoable(), false, "an empty history")
  Back.fRotationZ:SetValue(0, 10)
  Doc:PrepUndo(Back)
  expect_eq(Doc:IsUndoable(), true, "one level")
  expect_eq(Doc:IsRedoable(), false, "nothing to redo yet")
  Back.fRotationZ:SetValue(0, 45)
  Back.fRotationZ:SetValue(8, 90)
  Back:SetName("Renamed")
  Dirty(true)
  Doc:Undo()
  expect_eq(Back.fRotationZ:GetValue(0), 10, "the value before")
  expect_eq(Back.fRotationZ:CountKeys(), 1, "the key added is gone")
  expect_eq(Back:Name(), "Renamed", "the name given later stays")
  expect_eq(Dirty(), true, "undo changes the document")
  expect_eq(Doc:IsRedoable(), true, "redoable")
  Doc:Redo()
  expect_eq(Back.fRotationZ:GetValue(8), 90, "the change is back")
  expect_eq(Doc:IsRedoable(), false, "nothing more to redo")
  Back:SetName("Back")
  Doc:PrepUndo(nil)
  expect_eq(Doc:IsUndoable(), false, "nil empties the history")
  Doc:Undo()
  expect_eq(Back.fRotationZ:GetValue(8), 90, "undo with nothing recorded changes nothing")
  expect_error(function() Doc:PrepUndo() end, fn_error("PrepUndo", 2, "[no object]", "KavoLayer"), "the layer is required")
end)

case("undo after a recorded layer was deleted", function()
  Doc:PrepUndo(nil)
  Doc:PrepUndo(Front)
  local temporary = Temporary()
  Doc:PrepUndo(temporary)
  temporary:SetName("Temporary")
  DeleteTemporary()
  expect_no_error(function() Doc:Undo() end, "the level of the deleted layer")
  expect_eq(Doc:CountLayers(), 3, "nothing came back")
  expect_eq(Doc:IsUndoable(), false, "the stale level went with the older ones")
  Doc:PrepUndo(nil)
end)

case("thirty-two levels at most", function()
  Doc:PrepUndo(nil)
  for i = 1, 33 do
    Doc:PrepUndo(Front)
    Front.fRotationZ:SetValue(0, i)
  end
  local undone = 0
  while Doc:IsUndoable() do
    Doc:Undo()
    undone = undone + 1
  end
  expect_eq(undone, 32, "levels kept")
  expect_eq(Front.fRotationZ:GetValue(0), 1, "the first level is the one dropped")
  expect_eq(Doc:IsRedoable(), true, "the levels are there to redo")
  Doc:PrepUndo(nil)
  expect_eq(Doc:IsRedoable(), false, "nil empties the redo chain too")
end)

case("one level for the selected layers", function()
  Doc:PrepUndo(nil)
  Doc:ClearSecondarySelection(nil)
  Back:SetSecondarySelection(true)
  Deep:SetSecondarySelection(true)
  expect_eq(Doc:CountSelectedLayers(), 2, "two flagged")
  Back.fAlpha:SetValue(0, 0.5)
  Deep.fAlpha:SetValue(0, 0.25)
  Doc:PrepMultiUndo()
  Back.fAlpha:SetValue(0, 1)
  Deep.fAlpha:SetValue(0, 1)
  Doc:Undo()
  expect_eq(Back.fAlpha:GetValue(0), 0.5, "the first layer")
  expect_eq(Deep.fAlpha:GetValue(0), 0.25, "the second, inside two groups")
  expect_eq(Doc:IsUndoable(), false, "one level")
  Doc:ClearSecondarySelection(nil)
end)

case("frames and the picture size", function()
  Front.fRotationZ:SetValue(50, 2)
  local duration = Doc:AnimDuration()
  expect_eq(duration, 50, "the last key")
  for _, c in ipairs({ { 0, duration, 0 }, { -3, duration, -3 }, { 1, 1, 1 }, { 120.7, 120, 120 } }) do
    Doc:SetEndFrame(c[1])
    expect_eq(Doc:EndFrame(), c[2], "EndFrame after SetEndFrame(" .. c[1] .. ")")
    expect_eq((Stored()), c[3], "stored end " .. c[1])
  end
  for _, c in ipairs({ { -5, -5 }, { 0, 0 }, { 500, 500 }, { 2.9, 2 } }) do
    Doc:SetStartFrame(c[1])
    expect_eq(Doc:StartFrame(), c[2], "SetStartFrame(" .. c[1] .. ")")
  end
  Doc:SetShape(640, 480)
  expect_eq(Doc:Width() .. " " .. Doc:Height(), "640 480", "the shape")
  expect_eq(Doc:AspectRatio(), 1.3333333730697632, "4/3 in single precision")
  local refused = { { 0, 480 }, { 640, 0 }, { -1, 5 }, { 5, -1 }, { 0.5, 480 } }
  for _, c in ipairs(refused) do
    expect_reports({ { function() Doc:SetShape(c[1], c[2]) end, "KavoDoc:SetShape - out of range", {} } })
    local _, width, height = Stored()
    expect_eq(width .. " " .. height, "640 480", "SetShape(" .. c[1] .. ", " .. c[2] .. ") stores nothing")
  end
  expect_reports({ { function() Doc:SetShape(1, 1) end, nil, {} } })
  expect_eq(Doc:AspectRatio(), 1, "the smallest shape")
  expect_error(function() Doc:SetShape(1) end, fn_error("SetShape", 3, "[no object]", "number"), "no height")
  expect_error(function() KAVO.KavoDoc.SetShape(nil, 1, 1) end, { "invalid 'self' in function 'SetShape'" }, "self")
end)

case("the frame rate and the other project values", function()
  Doc:SetFps(12.5)
  for _, fps in ipairs({ 0, -24, 0 / 0, math.huge }) do
    expect_reports({ { function() Doc:SetFps(fps) end, "KavoDoc:SetFps - out of range", {} } })
    expect_eq(select(4, Stored()), 12.5, "SetFps(" .. tostring(fps) .. ") stores nothing")
  end
  local values = {
    { "Fps", "SetFps", 29.97, 29.969999313354492 }, { "Fps", "SetFps", 0.001, 0.0010000000474974513 },
    { "NoiseGrain", "SetNoiseGrain", 7.9, 7 }, { "NoiseGrain", "SetNoiseGrain", -3, -3 },
    { "Allow3D", "SetAllow3D", false, false }, { "Allow3D", "SetAllow3D", true, true },
    { "Allow3D", "SetAllow3D", nil, false },
    { "StereoSeparation", "SetStereoSeparation", 0.1, 0.10000000149011612 },
    { "StereoSeparation", "SetStereoSeparation", -2, -2 },
  }
  for _, v in ipairs(values) do
    Doc[v[2]](Doc, v[3])
    expect_eq(Doc[v[1]](Doc), v[4], v[2] .. "(" .. tostring(v[3]) .. ")")
  end
  Doc:SetAllow3D(true)
  expect_error(function() Doc:SetAllow3D(1) end, fn_error("SetAllow3D", 2, "number", "boolean"), "a number for a flag")
  local record = Doc:GlobalRenderStyle()
  expect(rawequal(record, Doc:GlobalRenderStyle()), "one record")
  expect_eq(IsDocumentRecord(record), true, "the document's own")
  expect_eq(owned(record), false, "borrowed")
  Dirty(true)
  Doc:SetDirty()
  expect_eq(Dirty(), true, "SetDirty sets the changed flag")
  expect_eq(Doc:Path(), "/tmp/velmo_docbinding/Scene.velm", "the path")
  expect_eq(Doc:Name(), "Scene.velm", "the name")
end)

case("the background colour is copied both ways", function()
  local first, second = Doc:BackCol(), Doc:BackCol()
  expect(not rawequal(first, second), "a new colour each call")
  expect_eq(owned(first), true, "the script's")
  local before = BackColor()
  first.r, first.g, first.b, first.a = 10, 20, 30, 40
  expect_eq(BackColor(), before, "changing it changes nothing")
  Doc:SetBackCol(first)
  expect_eq(BackColor(), "10 20 30 40", "until SetBackCol")
  first.g = 99
  expect_eq(BackColor(), "10 20 30 40", "SetBackCol copied it")
  expect_error(function() Doc:SetBackCol(nil) end, fn_error("SetBackCol", 2, "nil", "rgb_color"), "nil")
end)

case("camera matrices", function()
  local m = QV.Matrix()
  Doc:GetCameraMatrix(0, m)
  expect_eq(MatrixText(m), CameraMatrix(0), "the camera at 0")
  Doc.fCameraZoom:SetValue(10, 2)
  expect_eq(CameraZoom(10), 2, "a key set through the field is the document's at once")
  Doc:GetCameraMatrix(10, m)
  expect_eq(MatrixText(m), CameraMatrix(10), "the camera at 10")
  expect(MatrixText(m) ~= CameraMatrix(0), "the zoom changed it")
  expect_no_error(function() Doc:GetCameraMatrix(0, nil) end, "a nil matrix")
  expect_no_error(function() Doc:GetOutsideViewMatrix(nil) end, "a nil matrix")
  View(1, false)
  Doc:GetOutsideViewMatrix(m)
  expect_eq(MatrixText(m), Identity, "no outside view")
  expect_eq(Doc:IsOutsideViewEnabled(), false, "off")
  View(1, true)
  expect_eq(Doc:IsOutsideViewEnabled(), true, "on in view 1")
  Doc:GetOutsideViewMatrix(m)
  expect_eq(MatrixText(m), OutsideMatrix(), "the outside camera")
  expect(MatrixText(m) ~= Identity, "a view of its own")
  View(2)
  expect_eq(Doc:IsOutsideViewEnabled(), false, "view 2 has its own record")
  View(1)
  expect_eq(Doc:IsOutsideViewEnabled(), true, "view 1 kept its")
  expect_error(function() Doc:GetCameraMatrix(0) end, fn_error("GetCameraMatrix", 3, "[no object]", "QV_Matrix"), "no matrix")
end)

case("the camera direction", function()
  local tilt, pan = 0.3, 0.5
  Doc.fCameraPanTilt:SetValue(0, vector2(tilt, pan))
  local first, second = Doc:GetCameraDirection(), Doc:GetCameraDirection()
  expect(not rawequal(first, second), "a new vector each call")
  expect_eq(owned(first), true, "the script's")
  expect_near(first:Mag(), 1, 1e-6, "a unit vector")
  local x, y, z = Direction()
  expect_eq(string.format("%.6f %.6f %.6f", first.x, first.y, first.z), string.format("%.6f %.6f %.6f", x, y, z), "the document's")
  expect_near(first.x, -math.cos(tilt) * math.sin(pan), 1e-6, "x")
  expect_near(first.y, math.sin(tilt), 1e-6, "y")
  expect_near(first.z, -math.cos(tilt) * math.cos(pan), 1e-6, "z")
end)

case("camera channels are assigned by copy", function()
  local source = KAVO.KavoLayer()
  source.fRotationZ:SetValue(0, 3)
  source.fRotationZ:SetValue(20, 4)
  source.fTranslation:SetValue(5, vector3(1, 2, 3))
  source.fRotationX:SetValue(7, 0.5)
  source.fPhysicsNudge:SetValue(9, vector2(0.1, 0.2))
  Doc.fCameraZoom = source.fRotationZ
  Doc.fCameraTrack = source.fTranslation
  Doc.fCameraRoll = source.fRotationX
  Doc.fCameraPanTilt = source.fPhysicsNudge
  expect_eq(CameraZoom(20), 4, "the keys")
  expect_eq(Doc.fCameraZoom:CountKeys(), 2, "only the source's")
  for _, c in ipairs({ { Doc.fCameraTrack, source.fTranslation, 5 }, { Doc.fCameraRoll, source.fRotationX, 7 },
                       { Doc.fCameraPanTilt, source.fPhysicsNudge, 9 } }) do
    expect(c[1]:HasKey(c[3]) and c[1]:CountKeys() == c[2]:CountKeys(), "the keys of the channel keyed at " .. c[3])
  end
  source.fRotationZ:SetValue(20, 9)
  expect_eq(CameraZoom(20), 4, "later changes to the source stay there")
  Doc.fCameraZoom:SetValue(20, 1)
  expect_eq(source.fRotationZ:GetValue(20), 9, "and the document's in the document")
  expect_error(function() Doc.fCameraZoom = source.fTranslation end, { "value is 'AnimVec3'; 'AnimVal' expected." }, "another kind")
  expect_error(function() Doc.fCameraTrack = nil end, { "value is 'nil'; 'AnimVec3' expected." }, "nil")
end)

return cases
