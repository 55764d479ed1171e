-- Vector, audio and note layers and tracking points as scripts see them. The document holds
-- Vector (with VectorMesh, one two-point curve), Audio playing the WAV at Wav (ten samples at
-- 10 Hz: 0.5 -0.25 1.5 -2 0.75 1.25 -1.1 0.1 0.2 0.3), Note, Image (the same WAV as its sound)
-- and Silent (no sound); MissingWav names no file. The host's functions: NewVector() and
-- NewTrackingPoint(frame) make objects outside the document; MeshPoints, TextureCached,
-- HasProxy, SetOptions, Options, Answers and HasSound look at them from the model.
local cases = {}
local function case(name, fn) cases[#cases + 1] = { name, fn } end

case("the vector layer's mesh and fields", function()
  expect(rawequal(Vector:Mesh(), VectorMesh), "the layer's own mesh")
  Vector:Mesh():AppendPoint(vector2(2, 0), 0)
  expect_eq(MeshPoints(Vector), 3, "changes through it change the layer")
  local layer = NewVector()
  local fields = {
    { "fNoisyShapes", true, true }, { "fNoisyLines", true, true }, { "fAnimatedNoise", true, true },
    { "fExtraSketchy", true, true }, { "fNoiseAmp", 0.1, 0.10000000149011612 }, { "fNoiseScale", -3.3, -3.2999999523162842 },
    { "fExtraLines", 2.9, 2 }, { "fExtraLines", -2.9, -2 }, { "fGapFilling", false, false },
    { "fExcludeLinesFromMask", true, true }, { "f3DMode", 99, 99 }, { "f3DMode", -4, -4 },
    { "fNoisyShapes", nil, false },
  }
  for _, f in ipairs(fields) do
    layer[f[1]] = f[2]
    expect_eq(layer[f[1]], f[3], f[1] .. " = " .. tostring(f[2]))
  end
  expect_error(function() layer.fNoiseAmp = "x" end, { "value is 'string'; 'number' expected." }, "a text for a number")
  expect_error(function() layer.fGapFilling = 1 end, { "value is 'number'; 'boolean' expected." }, "a number for a flag")
  layer.f3DMode = 0
end)

case("3D options are copied whole", function()
  local a, b = NewVector(), NewVector()
  SetOptions(b, 5)
  local options = b.f3DOptions
  expect_eq(tolua.type(options), "Mesh3DOptions", "a reference")
  expect(rawequal(options, b.f3DOptions), "into the layer")
  a.f3DOptions = b.f3DOptions
  expect_eq(Options(a), Options(b), "every option")
  SetOptions(b, 7)
  expect(Options(a) ~= Options(b), "later changes to the source stay there")
  local copied = Options(a)
  SetOptions(a, 2)
  expect(Options(b) ~= Options(a), "and to the target")
  expect(copied ~= Options(a), "the target changed")
  expect_error(function() a.f3DOptions = nil end, { "value is 'nil'; 'Mesh3DOptions' expected." }, "nil")
  expect_error(function() a.f3DOptions = a end, { "value is 'MeshLayer'; 'Mesh3DOptions' expected." }, "a layer")
end)

case("textures and the generated 3D layer are freed for the next drawing", function()
  local layer = NewVector()
  for _, which in ipairs({ { "fill", "FillTexture", "SetFillTexture" }, { "line", "LineTexture", "SetLineTexture" } }) do
    local kind, get, set = which[1], which[2], which[3]
    TextureCached(layer, kind, true)
    layer[set](layer, "/tmp/" .. kind .. ".png")
    expect_eq(layer[get](layer), "/tmp/" .. kind .. ".png", get)
    expect_eq(TextureCached(layer, kind), false, set .. " frees the texture")
    TextureCached(layer, kind, true)
    layer[set](layer, "/tmp/" .. kind .. ".png")
    expect_eq(TextureCached(layer, kind), false, set .. " with the same path frees it too")
    layer[set](layer, nil)
    expect_eq(layer[get](layer), "", set .. "(nil)")
  end
  expect_eq(HasProxy(layer), false, "no 3D layer yet")
  layer:Purge3DLayer()
  expect_eq(HasProxy(layer), false, "purging nothing changes nothing")
  expect_eq(HasProxy(layer, true), true, "built in 3D mode")
  layer:Purge3DLayer()
  expect_eq(HasProxy(layer), false, "purged")
  expect_eq(HasProxy(layer, true), true, "built again")
  layer.f3DMode = 0
end)

case("sound files", function()
  expect_eq(Audio:AudioFile(), Wav, "the path")
  expect_eq(HasSound(Audio), true, "loaded")
  local other = Silent
  other:SetAudioFile(MissingWav)
  expect_eq(other:AudioFile(), MissingWav, "a missing file keeps its path")
  expect_eq(HasSound(other), false, "without sound")
  other:SetAudioFile(nil)
  expect_eq(other:AudioFile(), "", "nil")
  expect_eq(HasSound(Image), true, "the image layer's sound")
  expect_error(function() Audio:SetAudioFile(Wav, true) end, fn_error("SetAudioFile", 3, "boolean", "[no object]"), "no reverse flag")
end)

case("amplitudes over windows of the sound", function()
  local rms01 = math.sqrt((0.25 + 0.0625) / 2)
  local windows = {
    -- time, duration, mean, rms, largest
    { 0, 0.2, 0.375, rms01, 0.5 },
    { 0.2, 0.2, 0, 0, -1000000 },
    { 0, 0.6, 1.5 / 6, math.sqrt(0.875 / 6), 0.75 },
    { 0.6, 0.3, 0.3 / 3, math.sqrt(0.05 / 3), 0.2 },
    { 0.2, -0.1, 0, 0, 0 },
    { 0.3, 0.04, 0, 0, 0 },
    { -5, 0.1, 0, 0, 0 },
  }
  for _, layer in ipairs({ Audio, Image }) do
    for i, w in ipairs(windows) do
      local what = tolua.type(layer) .. " window " .. i
      expect_near(layer:GetAmplitude(w[1], w[2]), w[3], 1e-6, what .. " mean")
      expect_near(layer:GetRMSAmplitude(w[1], w[2]), w[4], 1e-6, what .. " rms")
      expect_near(layer:GetMaxAmplitude(w[1], w[2]), w[5], 1e-6, what .. " largest")
    end
  end
  for _, w in ipairs({ { 0, 1 }, { 0.2, 0.2 }, { -1, 5 } }) do
    local answers = { Silent:GetAmplitude(w[1], w[2]), Silent:GetRMSAmplitude(w[1], w[2]), Silent:GetMaxAmplitude(w[1], w[2]) }
    expect_eq(table.concat(answers, " "), "0 0 0", "no sound")
  end
  expect_error(function() Audio:GetAmplitude(0) end, fn_error("GetAmplitude", 3, "[no object]", "number"), "a missing duration")
  expect_error(function() KAVO.AudioLayer.GetMaxAmplitude(nil, 0, 1) end, { "invalid 'self' in function 'GetMaxAmplitude'" }, "self")
end)

case("MaxAmplitude's two registrations", function()
  local _, _, _, largest = Answers(Audio, 0, 1 / 24)
  expect_eq(Audio:MaxAmplitude(), largest, "the layer's, in single precision")
  expect_eq(Silent:MaxAmplitude(), 1, "no sound")
  expect_error(function() Audio:MaxAmplitude(1) end, fn_error("MaxAmplitude", 2, "number", "[no object]"), "an argument")
  expect_error(function() KAVO.AudioLayer.MaxAmplitude(Vector) end, fn_error("MaxAmplitude", 1, "MeshLayer", "AudioLayer"), "a vector layer")
  expect_error(function() KAVO.AudioLayer.MaxAmplitude(nil) end, { "invalid 'self' in function 'MaxAmplitude'" }, "self")
end)

case("texts drop their double quotes", function()
  local point = NewTrackingPoint(0)
  local texts = {
    { Audio, "SetAudioText", "AudioText" }, { Note, "SetNoteText", "NoteText" }, { point, "SetName", "Name" },
  }
  for _, t in ipairs(texts) do
    local object, set, get = t[1], t[2], t[3]
    object[set](object, 'say "hi"')
    expect_eq(object[get](object), "say hi", set)
    object[set](object, '""')
    expect_eq(object[get](object), "", set .. " of quotes only")
    object[set](object, nil)
    expect_eq(object[get](object), "", set .. "(nil)")
  end
end)

case("levels, positions and audio times answer as the layer does", function()
  Audio.fAudioLevel:SetValue(0, 0.3)
  Audio.fJumpToFrame:SetValue(6, 2)
  Audio:SetSpatialPositioning(true)
  expect_eq(Audio:SpatialPositioning(), true, "spatial")
  Audio.fTranslation:SetValue(0, vector3(0.25, 0, 0))
  Audio:UpdateCurFrame()
  for _, frame in ipairs({ 0, 3, 6, 8, 8.9 }) do
    local level, stereo, time = Answers(Audio, math.floor(frame), 0.5)
    expect_eq(Audio:GetAudioLevel(frame), level, "level at " .. frame)
    expect_eq(Audio:GetStereoPosition(frame), stereo, "stereo at " .. frame)
    expect_eq(Audio:FrameToAudioTime(frame, 0.5), time, "time at " .. frame)
  end
  expect_near(Audio:GetAudioLevel(0), 0.3, 1e-6, "the level")
  expect_eq(Audio:GetAudioLevel(0), 0.30000001192092896, "in single precision")
  expect_eq(Audio:FrameToAudioTime(5, 0.5), 2, "before a jump: frame - 1")
  expect_eq(Audio:FrameToAudioTime(8, 0.5), 2, "after the jump to 2 at frame 6")
  expect(Audio:GetStereoPosition(0) ~= 0, "placed by its translation")
  Audio:SetSpatialPositioning(false)
  expect_eq(Audio:SpatialPositioning(), false, "not spatial")
  expect_eq(Audio:GetStereoPosition(0), 0, "centred")
  Audio:SetVisible(false)
  expect_eq(Audio:GetAudioLevel(0), 0, "hidden")
  Audio:SetVisible(true)
  expect_eq(Audio:IsSilent(), false, "a level above 0")
  Audio.fAudioLevel:SetValue(0, 0)
  expect_eq(Audio:IsSilent(), true, "one key at 0")
  Audio.fAudioLevel:SetValue(4, 0)
  expect_eq(Audio:IsSilent(), false, "two keys")
  Audio.fAudioLevel:DeleteKey(4)
  Audio.fAudioLevel:SetValue(0, 1)
end)

case("the level and jump channels are the layer's and copy on assignment", function()
  local level = Audio.fAudioLevel
  expect_eq(tolua.type(level), "AnimVal", "a channel")
  expect(rawequal(level, Audio.fAudioLevel), "the layer's own")
  Silent.fJumpToFrame = Audio.fJumpToFrame
  expect_eq(Silent.fJumpToFrame:CountKeys(), Audio.fJumpToFrame:CountKeys(), "copied keys")
  Audio.fJumpToFrame:SetValue(9, 1)
  expect(Silent.fJumpToFrame:CountKeys() ~= Audio.fJumpToFrame:CountKeys(), "no shared keys")
  Silent.fAudioLevel = Audio.fJumpToFrame
  expect_eq(Silent.fAudioLevel:HasKey(9), true, "any AnimVal")
  expect_error(function() Silent.fAudioLevel = Audio.fVisibility end, { "value is 'AnimBool'; 'AnimVal' expected." }, "another class")
  Audio.fJumpToFrame:DeleteKey(9)
  Audio.fJumpToFrame:DeleteKey(6)
end)

case("tracking points", function()
  local point = NewTrackingPoint(12)
  expect_eq(point:StartFrame(), 12, "start frame")
  expect_eq(point.fCompareRadius .. " " .. point.fSearchRadius .. " " .. point.fLastFrame, "8 16 1000012", "the defaults")
  expect_eq(point.fSelected, false, "not selected")
  expect_eq(point:Name(), "", "no name")
  local position = point.fAnimPos
  expect_eq(tolua.type(position), "AnimVec2", "the position channel")
  expect(rawequal(position, point.fAnimPos), "the point's own")
  expect_eq(xy(position:GetValue(12)), "0.0000 0.0000", "at the start")
  position:SetValue(14, vector2(3, 4))
  expect_eq(xy(point.fAnimPos:GetValue(14)), "3.0000 4.0000", "keyed through the reference")
  for _, f in ipairs({ { "fCompareRadius", 4.9, 4 }, { "fSearchRadius", -2.5, -2 }, { "fLastFrame", 99, 99 }, { "fSelected", true, true } }) do
    point[f[1]] = f[2]
    expect_eq(point[f[1]], f[3], f[1])
  end
  local other = NewTrackingPoint(0)
  other.fAnimPos = point.fAnimPos
  expect_eq(xy(other.fAnimPos:GetValue(14)), "3.0000 4.0000", "copied")
  point.fAnimPos:SetValue(20, vector2(1, 1))
  expect_eq(other.fAnimPos:HasKey(20), false, "shares nothing")
  expect_error(function() point:StartFrame(1) end, fn_error("StartFrame", 2, "number", "[no object]"), "an argument")
  expect_error(function() point.fSelected = 0 end, { "value is 'number'; 'boolean' expected." }, "a number for a flag")
end)

return cases
