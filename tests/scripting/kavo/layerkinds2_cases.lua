-- Image, group, bone, switch, particle and 3D layers as scripts see them. The document holds
-- Still and Other (an 8 x 6 picture each), Empty (no picture), Movie (ten frames at 10 fps whose
-- sound is loud in its first half second and silent in its second), Group (children a, b, c at
-- z 0.5, -0.5 and 0, then the group Inner holding Deep), Outside, Bone (one bone in
-- BoneSkeleton), Switch (children AI and MBP; its skeleton SwitchSkeleton, its channel
-- SwitchKeys), Particles (child spark; its activation channel Activation), Model and Model2 (3D
-- layers); the document is at frame 12. Actors is an actor group record of the host's and SI a
-- script interface on the document. SwitchFile is a switch data file, ForeignFile a file without
-- its header and ObjFile a two-triangle square. The host's Redraw, Masking, ParticleState,
-- SetOptions, Options and ModelCounts look at the layers from the model.
local cases = {}
local function case(name, fn) cases[#cases + 1] = { name, fn } end

case("movie rates and a picture's size", function()
  expect_eq(Still:IsMovieLayer(), false, "a picture is no movie")
  expect_eq(Still:MovieDuration(), 0, "nor has it a length")
  expect_eq(Still:MovieFps(), 0, "a picture's rate")
  Still:SetMovieFps(12)
  expect_eq(Still:MovieFps(), 0, "SetMovieFps changes nothing on a picture")
  expect_eq(Movie:IsMovieLayer(), true, "the movie")
  expect_eq(Movie:MovieFps(), 10, "its own rate")
  for _, c in ipairs({ { 12, 12 }, { 0, 10 }, { 30, 30 }, { -5, 10 } }) do
    Movie:SetMovieFps(c[1])
    expect_eq(Movie:MovieFps(), c[2], "SetMovieFps(" .. c[1] .. ")")
  end
  expect_eq(Still:PixelWidth(), 8, "width")
  expect_eq(Still:PixelHeight(), 6, "height")
  expect_eq(Empty:PixelWidth(), -1, "no picture: width")
  expect_eq(Empty:PixelHeight(), -1, "no picture: height")
  expect_eq(Still:SourceImage():match("still%.png$") ~= nil, true, "the source path")
end)

case("flags that are only stored", function()
  for _, f in ipairs({ { "SetAviAlpha", "AviHasAlpha" }, { "SetMovieLooping", "MovieLooping" } }) do
    Still[f[1]](Still, true)
    expect_eq(Still[f[2]](Still), true, f[1] .. "(true)")
    Still[f[1]](Still, false)
    expect_eq(Still[f[2]](Still), false, f[1] .. "(false)")
  end
  for _, mode in ipairs({ KAVO.SM_BILINEAR, KAVO.SM_NEAREST, 7, -3 }) do
    Still:SetSamplingMode(mode)
    expect_eq(Still:SamplingMode(), mode, "sampling mode " .. mode)
  end
  Still:SetSamplingMode(KAVO.SM_BILINEAR)
end)

case("reversing a movie reloads its sound the other way", function()
  local loud, quiet = Movie:GetAmplitude(0.1, 0.2), Movie:GetAmplitude(0.7, 0.2)
  expect(loud > 0.5 and quiet < 0.01, "the forward sound: loud, then silent")
  Movie:SetReverseMovie(true)
  expect_eq(Movie:MovieReversed(), true, "the flag")
  expect_near(Movie:GetAmplitude(0.1, 0.2), quiet, 0.01, "silent first")
  expect_near(Movie:GetAmplitude(0.7, 0.2), loud, 0.01, "loud last")
  Movie:SetReverseMovie(false)
  expect_near(Movie:GetAmplitude(0.1, 0.2), loud, 0.01, "forward again")
  Still:SetReverseMovie(true)
  expect_eq(Still:MovieReversed(), true, "stored on a picture as well")
  Still:SetReverseMovie(false)
end)

case("the toon effect", function()
  Still:SetToonEffect(true, 1, 2, 3, 4, 5, 6, 7)
  local results = { Still:HasToonEffect(0, 0, 0, 0, 0, 0, 0) }
  expect_eq(#results, 8, "eight results")
  for i, v in ipairs({ true, 1, 2, 3, 4, 5, 6, 7 }) do expect_eq(results[i], v, "result " .. i) end
  Still:SetToonEffect(false, 216, 220, 96, 32, 60, 0, 6)
  expect_eq(Still:HasToonEffect(9, 9, 9, 9, 9, 9, 9), false, "off; the inputs are not read")
  expect_error(function() Still:HasToonEffect(0, 0, 0, 0, 0, 0) end, fn_error("HasToonEffect", 8, "[no object]", "number"), "six numbers")
  expect_error(function() Still:SetToonEffect(true, 1, 2, 3, 4, 5, 6) end, fn_error("SetToonEffect", 9, "[no object]", "number"), "seven arguments")
end)

case("picture and layer coordinates", function()
  Redraw(Still)
  local out = vector2(-9, -9)
  Still:ImageToLayer(vector2(8, 0), out)
  local corner = xy(out)
  expect(corner ~= "-9.0000 -9.0000", "out filled")
  local back = vector2(0, 0)
  Still:LayerToImage(out, back)
  expect_eq(xy(back), "8.0000 0.0000", "and back")
  Still:LayerToImage(vector2(0, 0), back)
  expect_eq(xy(back), "4.0000 3.0000", "the layer's origin is the picture's centre")
  expect_no_error(function() Still:ImageToLayer(vector2(1, 1), nil) end, "nil out")
  expect_no_error(function() Still:LayerToImage(vector2(1, 1), nil) end, "nil out")
  local untouched = vector2(5, 5)
  Empty:ImageToLayer(vector2(1, 1), untouched)
  expect_eq(xy(untouched), "5.0000 5.0000", "no picture: out left alone")
end)

case("masking points release the picture until the next draw", function()
  Still:ClearMaskingPoints()
  Redraw(Still)
  Still:AddMaskingPoint(vector2(0.1, 0.2), 12, true)
  local count, x, y, tolerance, restore = Masking(Still)
  expect_eq(count, 1, "one point")
  expect_near(x, 0.1, 1e-6, "x")
  expect_near(y, 0.2, 1e-6, "y")
  expect_eq(tolerance, 12, "tolerance")
  expect_eq(restore, true, "flag")
  Still:AdjustMaskingPointTolerance(30)
  expect_eq(select(4, Masking(Still)), 30, "adjusted")
  Still:FinalizeMaskingPoint()
  expect_eq(Still:PixelWidth(), -1, "released: width")
  expect_eq(Still:PixelHeight(), -1, "released: height")
  Redraw(Still)
  expect_eq(Still:PixelWidth(), 8, "drawn again")
  Still:ClearMaskingPoints()
  expect_eq(Masking(Still), 0, "cleared")
  expect_eq(Still:PixelWidth(), -1, "clearing releases it too")
  Redraw(Still)
end)

case("tracking points", function()
  expect_eq(Empty:AddTrackingPoint(vector2(0, 0), 1), nil, "no picture: no point")
  local points = {}
  for i = 1, 3 do
    points[i] = Still:AddTrackingPoint(vector2(0.1 * i, 0), 2)
    expect_eq(tolua.type(points[i]), "TrackingPoint", "point " .. i)
  end
  expect_eq(Still:CountTrackingPoints(), 3, "three")
  expect_eq(Still:AddTrackingPoint(vector2(0, 0), 2), nil, "a fourth gives nil")
  expect_reports({
    { function() return Still:GetTrackingPoint(-1) end, "ImageLayer:GetTrackingPoint - out of range", { nil } },
    { function() return Still:GetTrackingPoint(3) end, "ImageLayer:GetTrackingPoint - out of range", { nil } },
    { function() return rawequal(Still:GetTrackingPoint(1), points[2]) end, nil, { true } },
  })
  local p = points[1]
  local start = p:StartFrame()
  p.fLastFrame = 5
  Still:StartTracking(p)
  expect_eq(p.fLastFrame, p:StartFrame() + 1000000, "tracking runs without a frame limit")
  expect_eq(Still:CountTrackingPoints(), 3, "the points stay")
  -- Another layer's point is refused.
  local foreign = Other:AddTrackingPoint(vector2(0, 0), 2)
  foreign.fLastFrame = 5
  expect_reports({
    { function() Still:StartTracking(foreign) end, "ImageLayer:StartTracking - out of range", {} },
    { function() Empty:StartTracking(foreign) end, nil, {} },
    { function() Still:StartTracking(nil) end, nil, {} },
  })
  expect_eq(foreign.fLastFrame, 5, "the foreign point is left alone")
  p.fSelected = true
  points[3].fSelected = true
  Still:DeleteSelectedTrackingPoints()
  expect_eq(Still:CountTrackingPoints(), 1, "the selected points deleted")
  expect(rawequal(Still:GetTrackingPoint(0), points[2]), "the other stays")
  expect_error(function() Still.GetTrackingPoint(nil, 0) end, { "invalid 'self' in function 'GetTrackingPoint'" }, "no self")
  expect_error(function() Still:StartTracking(Still) end, fn_error("StartTracking", 2, "ImageLayer", "TrackingPoint"), "a layer for a point")
  expect_eq(start >= 0, true, "a start frame")
end)

local function depth_names(group)
  local names = {}
  for i = 0, group:CountLayers() - 1 do names[#names + 1] = group:LayerByDepth(i):Name() end
  return table.concat(names, " ")
end

case("a group's children", function()
  expect_eq(Group:CountLayers(), 4, "four children")
  expect_eq(Group:Layer(0):Name(), "a", "stored order")
  expect_eq(Group:Layer(3):Name(), "inner", "the subgroup last")
  expect_reports({
    { function() return Group:Layer(-1) end, "GroupLayer:Layer - out of range", { nil } },
    { function() return Group:Layer(4) end, "GroupLayer:Layer - out of range", { nil } },
    { function() return Group:LayerByDepth(-1) end, "GroupLayer:LayerByDepth - out of range", { nil } },
    { function() return Group:LayerByDepth(4) end, "GroupLayer:LayerByDepth - out of range", { nil } },
    { function() return Group:Layer(1):Name() end, nil, { "b" } },
  })
  for _, c in ipairs({ { "b", "b" }, { "deep", nil }, { "B", nil }, { "b ", nil }, { "", nil }, { nil, nil } }) do
    local found = Group:LayerByName(c[1])
    expect_eq(found and found:Name() or nil, c[2], "LayerByName(" .. tostring(c[1]) .. ")")
  end
  for _, c in ipairs({ { Group:Layer(0), true, true }, { Deep, true, true }, { Outside, false, false }, { Group, false, false }, { nil, false, false } }) do
    local what = c[1] and c[1]:Name() or "nil"
    expect_eq(Group:IsLayerValid(c[1]), c[2], "IsLayerValid " .. what)
    expect_eq(Group:IsMyChild(c[1]), c[3], "IsMyChild " .. what)
  end
  expect_eq(Inner:IsLayerValid(Group:Layer(0)), false, "a sibling's child")
  Group:Expand(true)
  expect_eq(Group:IsExpanded(), true, "expanded")
  Group:Expand(false)
  expect_eq(Group:IsExpanded(), false, "collapsed")
end)

case("depth sorting", function()
  Group:FullDepthSort()
  Group:DepthSort()
  local stored = depth_names(Group)
  expect_eq(stored, "a b c inner", "unsorted: the stored order")
  Group:SetDistanceSorted(true)
  expect_eq(Group:IsDistanceSorted(), true, "the distance flag")
  expect_eq(depth_names(Group), stored, "SetDistanceSorted does not sort")
  Group:SetDistanceSorted(false)
  Group:SetDepthSorted(true)
  expect_eq(Group:IsDepthSorted(), true, "the depth flag")
  local sorted = depth_names(Group)
  expect(sorted ~= stored, "SetDepthSorted sorts again: " .. sorted)
  expect(sorted:find("b") < sorted:find("c") and sorted:find("c") < sorted:find("a"), "farthest first: " .. sorted)
  Group:SetDepthSorted(false)
  expect_eq(depth_names(Group), stored, "and back")
  Group:FullDepthSort(Doc)
  Group:DepthSort(nil)
  expect_error(function() Group:FullDepthSort(Group) end, fn_error("FullDepthSort", 2, "GroupLayer", "KavoDoc"), "no document")
end)

case("group masks and layer ordering", function()
  expect_eq(Group:GetGroupMask(), KAVO.GROUP_MASK_NONE, "no mask")
  local first = Group:LayerByDepth(0)
  first:SetMaskingMode(0)
  Group:SetGroupMask(KAVO.GROUP_MASK_HIDE_ALL)
  expect_eq(Group:GetGroupMask(), KAVO.GROUP_MASK_HIDE_ALL, "hide all")
  expect_eq(first:MaskingMode(), KAVO.MM_ADD_MASK, "the first layer in depth order adds to the mask")
  expect_eq(Group:LayerByDepth(1):MaskingMode(), 0, "the others are left")
  first:SetMaskingMode(0)
  Group:SetGroupMask(KAVO.GROUP_MASK_SHOW_ALL)
  Group:SetGroupMask(KAVO.GROUP_MASK_HIDE_ALL)
  expect_eq(first:MaskingMode(), 0, "only from no mask")
  Group:SetGroupMask(17)
  expect_eq(Group:GetGroupMask(), 17, "any number is stored")
  Group:SetGroupMask(KAVO.GROUP_MASK_NONE)

  Group:EnableLayerOrdering(true)
  expect_eq(Group:IsLayerOrderingEnabled(), true, "ordering on")
  local ordering = Group:GetLayerOrdering()
  expect_eq(tolua.type(ordering), "AnimString", "the ordering channel")
  expect(rawequal(ordering, Group:GetLayerOrdering()), "the group's own")
  ordering:SetValue(0, "first")
  ordering:SetValue(10, "second")
  expect_eq(ordering:CountKeys(), 2, "two keys")
  expect_eq(Group:IsLayerOrdered(), true, "ordered")
  Group:EnableLayerOrdering(false)
  expect_eq(Group:IsLayerOrderingEnabled(), false, "ordering off")
  expect(ordering:CountKeys() <= 1, "at most one key left")
  expect_eq(ordering:GetValue(0), "first", "holding the former first value")
  expect_eq(Group:IsLayerOrdered(), false, "no longer ordered")
end)

case("group physics", function()
  Group:SetPhysicsGravity(vector2(1, -4))
  local g = Group:PhysicsGravity()
  expect_eq(xy(g), "1.0000 -4.0000", "gravity")
  g.x = 99
  expect_eq(xy(Group:PhysicsGravity()), "1.0000 -4.0000", "a copy")
  local arg = vector2(2, 3)
  Group:SetPhysicsGravity(arg)
  arg.x = 50
  expect_eq(xy(Group:PhysicsGravity()), "2.0000 3.0000", "the argument is copied")
  Group:UseBakedPhysics(true)
  expect_eq(Group:UsingBakedPhysics(), true, "baked")
  Group:UseBakedPhysics(false)
  expect_eq(Group:MultiplePhysicsKeys(), false, "one key")
  Group:EnablePhysics(5, true)
  Group:EnablePhysics(20, false)
  expect_eq(Group:IsPhysicsEnabled(10), true, "on at 10")
  expect_eq(Group:IsPhysicsEnabled(25), false, "off at 25")
  expect_eq(Group:MostRecentPhysicsKeyframe(12), 5, "the key before 12")
  expect_eq(Group:MultiplePhysicsKeys(), true, "several keys")
  Group:ActivateAction("still")
  expect_eq(Group:MultiplePhysicsKeys(), false, "counted in the active action")
  Group:ActivateAction(nil)
  expect_eq(Group:MultiplePhysicsKeys(), true, "the main timeline again")
  Group:DeleteAction("still")
end)

case("bone and switch layers' skeletons", function()
  expect(rawequal(Bone:Skeleton(), BoneSkeleton), "the bone layer's skeleton")
  expect_eq(Bone:Skeleton():CountBones(), 1, "with its bone")
  expect_eq(Switch.Skeleton, nil, "the switch table has no Skeleton")
  local asBone = SI:LayerAsBone(Switch)
  expect_eq(tolua.type(asBone), "BoneLayer", "a switch layer as bone layer")
  expect(rawequal(asBone:Skeleton(), SwitchSkeleton), "has it")
  -- The script's object took the new type; taking it as a switch layer gives the members back.
  Switch = SI:LayerAsSwitch(Switch)
  expect_eq(tolua.type(Switch), "SwitchLayer", "a switch layer again")
  expect_eq(Bone:CountLayers(), 0, "a bone layer is a group")
  expect_error(function() Bone.Skeleton(nil) end, { "invalid 'self' in function 'Skeleton'" }, "no self")
end)

case("switch values, visemes and the data file", function()
  for _, c in ipairs({ { 65, "AI" }, { 321, "AI" }, { 32, "rest" }, { 123, "rest" }, { 33, "etc" },
                       { 109, "MBP" }, { 77, "rest" }, { 65.9, "AI" }, { -191, "AI" }, { 200, "rest" } }) do
    expect_eq(Switch:PhonemeToViseme(c[1]), c[2], "PhonemeToViseme(" .. c[1] .. ")")
  end
  for _, c in ipairs({ { "rest", 10 }, { "U", 9 }, { "MBP", 7 }, { "AI", 0 }, { "mbp", 0 }, { nil, 0 } }) do
    expect_eq(Switch:RankViseme(c[1]), c[2], "RankViseme(" .. tostring(c[1]) .. ")")
  end
  expect(rawequal(Switch:SwitchValues(), SwitchKeys), "the switch channel")
  Switch:SetValue(3, "MBP")
  expect_eq(Switch:GetValue(3), "MBP", "set and read")
  expect_eq(SwitchKeys:GetValue(3), "MBP", "in the channel")
  Switch:SetInterpMode(true)
  expect_eq(Switch:InterpMode(), true, "interpolation on")
  Switch:SetInterpMode(false)
  expect_eq(Switch:InterpMode(), false, "off")
  expect_eq(Switch:ContainsVisemes(), false, "two of the visemes only")

  SwitchKeys:SetValue(4, "kept")
  Switch:SetSourceFile(ForeignFile)
  expect_eq(Switch:GetValue(4), "kept", "a file without the header loads nothing")
  Switch:SetSourceFile("")
  expect_eq(Switch:GetValue(4), "kept", "an empty path loads nothing")
  Switch:SetSourceFile(nil)
  expect_eq(Switch:GetValue(4), "kept", "nor does nil")
  Switch:SetSourceFile(SwitchFile)
  expect_eq(SwitchKeys:HasKey(4), false, "the file's keys replace the channel's")
  expect_eq(SwitchKeys:CountKeys(), 3, "the cleared channel's own key and the file's two")
  expect_eq(Switch:GetValue(1), "MBP", "frame 1")
  expect_eq(Switch:GetValue(7), "AI", "frame 7")
end)

case("particle settings", function()
  Particles:SetNumParticles(50, 80)
  local results = { Particles:GetNumParticles(0, 0) }
  expect_eq(#results, 2, "two results")
  expect_eq(results[1], 50, "count")
  expect_eq(results[2], 50, "the preview never exceeds the count")
  Particles:SetNumParticles(40, 10)
  expect_eq(select(2, Particles:GetNumParticles(7, 7)), 10, "preview")
  for _, c in ipairs({ { "SetDirection", "GetDirection", 0.25, 0.5 }, { "SetVelocity", "GetVelocity", 3.5, -1.25 },
                       { "SetAcceleration", "GetAcceleration", 1.5, 0.75 } }) do
    Particles[c[1]](Particles, c[3], c[4])
    local a, b = Particles[c[2]](Particles, 0, 0)
    expect_eq(a, c[3], c[2] .. " first")
    expect_eq(b, c[4], c[2] .. " second")
    expect_error(function() Particles[c[2]](Particles) end, fn_error(c[2], 2, "[no object]", "number"), c[2] .. " without its dummies")
    expect_error(function() Particles[c[2]](Particles, 0) end, fn_error(c[2], 3, "[no object]", "number"), c[2] .. " with one")
  end
  for _, c in ipairs({ { "SetLifetime", "Lifetime", -3 }, { "SetLifetime", "Lifetime", 48 }, { "SetDamping", "Damping", 0.5 },
                       { "SetOrientation", "Orientation", false }, { "SetFreeFloating", "FreeFloating", false },
                       { "SetEvenlySpaced", "EvenlySpaced", true }, { "SetRandomStartTime", "RandomStartTime", true },
                       { "SetFullSpeedStart", "FullSpeedStart", false } }) do
    Particles[c[1]](Particles, c[3])
    expect_eq(Particles[c[2]](Particles), c[3], c[1] .. "(" .. tostring(c[3]) .. ")")
  end
  Particles:SetSourceDimensions(vector3(1, 2, 3))
  local size = Particles:SourceDimensions()
  expect_eq(string.format("%g %g %g", size.x, size.y, size.z), "1 2 3", "source dimensions")
  size.x = 40
  expect_eq(Particles:SourceDimensions().x, 1, "a copy")
  expect(rawequal(Particles:RunningTrack(), Activation), "the activation channel")
end)

case("only FinalizeSettings and SetRandomSeed run the particles again", function()
  Particles:SetNumParticles(12, 12)
  Particles:SetFullSpeedStart(true)
  Particles:FinalizeSettings()
  local slots, before = ParticleState(Particles)
  expect_eq(slots >= 12, true, "the slots")
  Particles:SetVelocity(9, 0)
  Particles:SetDirection(0, 0)
  Particles:SetLifetime(100)
  Particles:SetSourceDimensions(vector3(3, 3, 0))
  expect_eq(select(2, ParticleState(Particles)), before, "the setters only store")
  Particles:FinalizeSettings()
  local _, finalized = ParticleState(Particles)
  expect(finalized ~= before, "FinalizeSettings runs them again")
  Particles:SetRandomSeed(77)
  expect(select(2, ParticleState(Particles)) ~= finalized, "SetRandomSeed runs them again")
end)

case("3D options", function()
  local options = Model.f3DOptions
  expect_eq(tolua.type(options), "Mesh3DOptions", "the record")
  expect(rawequal(options, Model.f3DOptions), "inside the layer")
  SetOptions(Model, 0)
  options.fResetZ = true
  expect_eq(Options(Model):sub(-1), "1", "changing fResetZ changes the layer")
  local fields = {
    { "fShadingMode", KAVO.SHADING_HATCHED, 2 }, { "fShadingMode", 9.7, 9 }, { "fShadingDensity", 75, 75 },
    { "fSilhouetteEdges", true, true }, { "fMaterialEdges", false, false }, { "fCreaseEdges", true, true },
    { "fCreaseAngle", 0.5, 0.5 }, { "fEdgeExtension", 0.25, 0.25 }, { "fBackfaceRemoval", true, true },
    { "fResetZ", false, false },
  }
  for _, f in ipairs(fields) do
    options[f[1]] = f[2]
    expect_eq(options[f[1]], f[3], f[1] .. " = " .. tostring(f[2]))
  end
  local color = options.fShadingColor
  expect(rawequal(color, Model.f3DOptions.fShadingColor), "the colour inside the record")
  color.r = 9
  expect_eq(Options(Model):match("^%d+ %d+ (%d+)"), "9", "written through the reference")
  local rgb = QV.rgb_color()
  rgb.r, rgb.g, rgb.b, rgb.a = 1, 2, 3, 4
  options.fShadingColor = rgb
  rgb.r = 200
  expect_eq(Options(Model):match("^%d+ %d+ ([%d.]+)"), "1.2.3.4", "assigned by copy")
  SetOptions(Model2, 5)
  Model.f3DOptions = Model2.f3DOptions
  expect_eq(Options(Model), Options(Model2), "all ten options copied")
  SetOptions(Model2, 7)
  expect(Options(Model) ~= Options(Model2), "no link kept")
  expect_error(function() Model.f3DOptions = nil end, { "value is 'nil'; 'Mesh3DOptions' expected." }, "nil")
end)

case("3D layers", function()
  expect_eq(Model:IsGorveLayer(), false, "no figure")
  expect_eq(Model:GetGorveActorGroup(0), nil, "no actor group")
  expect_eq(Model:SelectedGorveActorGroup(), -1, "none selected")
  Model:SetSelectedGorveActorGroup(3)
  Model:UpdateGorveParameters()
  expect_eq(Model:SelectedGorveActorGroup(), -1, "still none")
  Model:SetEdgeOffset(0.125)
  expect_eq(Model:EdgeOffset(), 0.125, "edge offset")
  Model:SetSourceMesh(ObjFile)
  expect_eq(Model:SourceMesh(), ObjFile, "the model path")
  local points, faces = ModelCounts(Model)
  expect_eq(points, 4, "the OBJ's points in the mesh")
  expect_eq(faces, 2, "and its faces")
  Model:SetSourceMesh(nil)
  expect_eq(Model:SourceMesh(), "", "nil clears the path")
  expect_eq(select(2, ModelCounts(Model)), 2, "and keeps the mesh")
end)

case("an actor group record", function()
  expect_eq(Actors:CountParameters(), 0, "no parameters")
  expect_eq(Actors:ParameterName(0), "", "name")
  expect_eq(Actors:ParameterMinVal(0), -1, "min")
  expect_eq(Actors:ParameterMaxVal(0), 1, "max")
  expect_eq(Actors:Parameter(0, true), nil, "no channel")
  expect_eq(Actors:PrimaryParameterID(), -1, "no primary")
  for _, f in ipairs({ "fFigureName", "fInternalName", "fExternalName" }) do
    Actors[f] = QV.String("n " .. f)
    expect_eq(Actors[f]:Buffer(), "n " .. f, f)
    expect(rawequal(Actors[f], Actors[f]), f .. " inside the record")
  end
  Actors.fSelectedParameter = 4.8
  expect_eq(Actors.fSelectedParameter, 4, "selected parameter")
  expect_error(function() Actors.fFigureName = "plain" end, { "value is 'string'; 'QV_String' expected." }, "a plain text")
end)

case("self errors", function()
  for _, c in ipairs({ { Still, "PixelWidth", {} }, { Group, "CountLayers", {} }, { Switch, "PhonemeToViseme", { 65 } },
                       { Particles, "GetNumParticles", { 0, 0 } }, { Model, "IsGorveLayer", {} }, { Actors, "CountParameters", {} } }) do
    expect_error(function() c[1][c[2]](nil, unpack(c[3])) end, { "invalid 'self' in function '" .. c[2] .. "'" }, c[2])
  end
end)

return cases
