-- 3D models as scripts see them. NewMesh3D() gives the mesh of a new 3D layer; PathText(path
-- [, text]) reads (and sets) a QV_Path, TextureCorners(face[, t1, t2, t3, t4]) a face's
-- texture indices and EdgeCount(mesh) the edge list's length, which scripts do not see. xy and
-- expect_reports are those of kavocasecheck.lua.
local cases = {}
local function case(name, fn) cases[#cases + 1] = { name, fn } end

local function xyz(v)
  return string.format("%.4f %.4f %.4f", v.x, v.y, v.z)
end

local function rgba(c)
  return string.format("%d %d %d %d", c.r, c.g, c.b, c.a)
end

local function color(r, g, b, a)
  local c = QV.rgb_color()
  c.r, c.g, c.b, c.a = r, g, b, a
  return c
end

local function counts(mesh)
  return string.format("%d %d %d %d %d", mesh:CountPoints(), mesh:CountNormals(), mesh:CountTexturePoints(),
                       mesh:CountFaces(), mesh:CountMaterials())
end

local function corners(face)
  return string.format("%d: %d %d %d %d", face.numP, face.p1, face.p2, face.p3, face.p4)
end

-- A mesh of n points along x.
local function line(n)
  local mesh = NewMesh3D()
  for i = 0, n - 1 do mesh:AddPoint(vector3(i, 0, 0)) end
  return mesh
end

case("Clear leaves one default material of opaque white", function()
  local mesh = line(3)
  mesh:AddFace(0, 1, 2)
  mesh:AddNormal(vector3(0, 0, 1))
  mesh:AddTexturePoint(vector2(0, 0))
  mesh:CreateNewMaterial("red")
  mesh:SetDefaultColor(color(255, 0, 0, 128))
  mesh:Clear()
  expect_eq(counts(mesh), "0 0 0 0 1", "one material left")
  local white = mesh:DefaultColor()
  expect_eq(rgba(white), "255 255 255 255", "opaque white")
  expect(owned(white), "a new colour for the script")
  white.r = 0
  expect_eq(rgba(mesh:DefaultColor()), "255 255 255 255", "a copy")
  expect_eq(rgba(mesh:DefaultEdgeColor()), "0 0 0 255", "opaque black edges")
  mesh:AddPoint(vector3(0, 0, 0))
  mesh:AddFace(0, 0, 0)
  expect_eq(mesh:Face(0).matID, -1, "no material is current after Clear")
end)

case("the default colours and edge width are the first material's", function()
  local mesh = NewMesh3D()
  mesh:CreateNewMaterial("second")
  mesh:SetDefaultColor(color(10, 20, 30, 40))
  mesh:SetDefaultEdgeColor(color(50, 60, 70, 80))
  mesh:SetDefaultEdgeWidth(0.25)
  local first = mesh:Material(0)
  expect_eq(rgba(first.color), "10 20 30 40", "colour")
  expect_eq(rgba(first.edgeColor), "50 60 70 80", "edge colour")
  expect_eq(first.edgeWidth, 0.25, "edge width")
  expect_eq(mesh:DefaultEdgeWidth(), 0.25, "read back")
  expect_eq(rgba(mesh:DefaultColor()) .. " / " .. rgba(mesh:DefaultEdgeColor()), "10 20 30 40 / 50 60 70 80", "read back")
  expect_eq(mesh:Clockwise(), false, "counter-clockwise at first")
  mesh:SetClockwise(true)
  expect_eq(mesh:Clockwise(), true, "clockwise")
  mesh:SetClockwise(nil)
  expect_eq(mesh:Clockwise(), false, "nil is false")
end)

case("points: added, added once, read and set within the list", function()
  local mesh = NewMesh3D()
  expect_eq(mesh:AddPoint(vector3(1, 2, 3)), 0, "first")
  expect_eq(mesh:AddPoint(vector3(1, 2, 3)), 1, "AddPoint adds again")
  expect_eq(mesh:AddUniquePoint(vector3(4, 5, 6)), 2, "a new point")
  expect_eq(mesh:AddUniquePoint(vector3(4, 5, 6)), 2, "found again")
  expect_eq(mesh:AddUniquePoint(vector3(1, 2, 3.0000005)), 1, "the highest equal point")
  expect_eq(mesh:CountPoints(), 3, "three points")
  local p = mesh:Point(2)
  expect(owned(p), "a new vector")
  p.x = 9
  expect_eq(xyz(mesh:Point(2)), "4.0000 5.0000 6.0000", "a copy")
  mesh:SetPoint(0, vector3(-1, 0, 1))
  expect_eq(xyz(mesh:Point(0)), "-1.0000 0.0000 1.0000", "set")
  expect_reports({
    { function() return xyz(mesh:Point(-1)) end, "K_Mesh3D::Point - out of range", { "0.0000 0.0000 0.0000" } },
    { function() return xyz(mesh:Point(3)) end, "K_Mesh3D::Point - out of range", { "0.0000 0.0000 0.0000" } },
    { function() return mesh:SetPoint(3, vector3(7, 7, 7)) end, "K_Mesh3D::SetPoint - out of range", {} },
    { function() return mesh:SetPoint(-1, vector3(7, 7, 7)) end, "K_Mesh3D::SetPoint - out of range", {} },
  })
  expect_eq(mesh:CountPoints(), 3, "nothing added")
end)

case("normals are added normalised and set as given; texture points as given", function()
  local mesh = NewMesh3D()
  expect_eq(mesh:AddNormal(vector3(3, 0, 4)), nil, "no result")
  expect_eq(xyz(mesh:Normal(0)), "0.6000 0.0000 0.8000", "normalised")
  mesh:SetNormal(0, vector3(3, 0, 4))
  expect_eq(xyz(mesh:Normal(0)), "3.0000 0.0000 4.0000", "stored as given")
  expect_eq(mesh:AddTexturePoint(vector2(0.25, 0.5)), nil, "no result")
  expect_eq(xy(mesh:TexturePoint(0)), "0.2500 0.5000", "as given")
  expect_eq(mesh:CountNormals() .. " " .. mesh:CountTexturePoints(), "1 1", "one each")
  expect_reports({
    { function() return xyz(mesh:Normal(1)) end, nil, { "0.0000 0.0000 0.0000" } },
    { function() return xyz(mesh:Normal(-1)) end, nil, { "0.0000 0.0000 0.0000" } },
    { function() return xy(mesh:TexturePoint(1)) end, nil, { "0.0000 0.0000" } },
    { function() return xy(mesh:TexturePoint(-1)) end, nil, { "0.0000 0.0000" } },
    { function() return mesh:SetNormal(1, vector3(0, 1, 0)) end, "K_Mesh3D::SetNormal - out of range", {} },
    { function() return mesh:SetNormal(-1, vector3(0, 1, 0)) end, "K_Mesh3D::SetNormal - out of range", {} },
  })
  expect_eq(xyz(mesh:Normal(0)), "3.0000 0.0000 4.0000", "unchanged")
end)

case("AddFace makes triangles and quads of clamped corners in the current material", function()
  local mesh = line(10)
  local rows = {
    { { 0, 1, 2 }, "3: 0 1 2 -1" },
    { { 0, 1, 2, 3 }, "4: 0 1 2 3" },
    { { 100, -5, 4 }, "3: 9 0 4 -1" },
    { { 100, -5, 3, 2.9 }, "4: 9 0 3 2" },
  }
  for i, row in ipairs(rows) do
    mesh:AddFace(unpack(row[1]))
    expect_eq(mesh:CountFaces(), i, "face " .. i .. " added")
    expect_eq(corners(mesh:Face(i - 1)), row[2], "face " .. i)
  end
  expect_eq(mesh:Face(0).matID, -1, "no material current at first")
  mesh:CreateNewMaterial()
  mesh:AddFace(0, 1, 2)
  expect_eq(mesh:Face(4).matID, 1, "the new material is current")
  mesh:SetCurMaterial(mesh:CountMaterials())
  mesh:SetCurMaterial(-1)
  mesh:AddFace(0, 1, 2)
  expect_eq(mesh:Face(5).matID, 1, "indices outside the list change nothing")
  mesh:SetCurMaterial(0)
  mesh:AddFace(0, 1, 2, 3)
  expect_eq(mesh:Face(6).matID, 0, "material 0")

  local empty = NewMesh3D()
  empty:AddFace(0, 1, 2)
  empty:AddFace(0, 1, 2, 3)
  expect_eq(empty:CountFaces(), 0, "no points, no faces")

  local neither = {
    { function() mesh:AddFace(0, 1) end, "argument #4 is '[no object]'; 'number' expected." },
    { function() mesh:AddFace(0, 1, 2, 3, 4) end, "argument #5 is 'number'; '[no object]' expected." },
    { function() mesh:AddFace(0, 1, "x") end, "argument #4 is 'string'; 'number' expected." },
  }
  for i, c in ipairs(neither) do expect_error(c[1], { "error in function 'AddFace'.", c[2] }, "call " .. i) end
  expect_eq(mesh:CountFaces(), 7, "the errors add nothing")
end)

case("faces are references whose normal reads by reference and is written by copy", function()
  local mesh = line(4)
  mesh:AddFace(0, 1, 2)
  expect_reports({
    { function() return mesh:Face(-1) end, "K_Mesh3D::Face - out of range", { nil } },
    { function() return mesh:Face(1) end, "K_Mesh3D::Face - out of range", { nil } },
  })
  local face = mesh:Face(0)
  expect(not owned(face), "the mesh's own face")
  expect_eq(mesh:Face(0), face, "the same face each time")
  expect_fields(face, { "n1", "n2", "n3", "n4", "groupTag" }, { -1, -1, -1, -1, -1 }, "a new face")
  face.numP = 4
  face.p4 = 3.9
  face.n2 = 1
  face.groupTag = 7
  face.matID = -2.5
  expect_fields(mesh:Face(0), { "numP", "p4", "n2", "groupTag", "matID" }, { 4, 3, 1, 7, -2 }, "written, truncated")

  local given = vector3(1, 2, 3)
  face.normal = given
  given.x = 9
  expect_eq(xyz(face.normal), "1.0000 2.0000 3.0000", "written by copy")
  local normal = face.normal
  normal.y = 5
  expect_eq(xyz(mesh:Face(0).normal), "1.0000 5.0000 3.0000", "read by reference")
  expect_error(function() face.normal = nil end, { "invalid type in variable assignment." }, "nil normal")
  expect_error(function() face.p1 = "x" end, { "invalid type in variable assignment." }, "text corner")
end)

case("removals renumber the faces, the removed index becoming -1", function()
  local mesh = line(5)
  for _ = 1, 4 do
    mesh:AddNormal(vector3(0, 0, 1))
    mesh:AddTexturePoint(vector2(0, 0))
  end
  for _ = 1, 3 do mesh:CreateNewMaterial() end
  mesh:AddFace(1, 2, 3)
  mesh:AddFace(1, 2, 3)
  local face, other = mesh:Face(0), mesh:Face(1)
  face.n1, face.n2, face.n3 = 1, 2, 3
  face.matID = 2
  other.matID = 3
  TextureCorners(face, 1, 2, 3, -1)
  local function textures(f) return table.concat({ TextureCorners(f) }, " ") end

  mesh:RemovePoint(2)
  expect_eq(corners(face), "3: 1 -1 2 -1", "points")
  mesh:RemoveNormal(2)
  expect_eq(face.n1 .. " " .. face.n2 .. " " .. face.n3, "1 -1 2", "normals")
  mesh:RemoveTexturePoint(2)
  expect_eq(textures(face), "1 -1 2 -1", "texture points")
  mesh:RemoveMaterial(2)
  expect_eq(face.matID .. " " .. other.matID, "-1 2", "materials")
  expect_eq(counts(mesh), "4 3 3 2 3", "one of each removed")

  mesh:RemoveMaterial(-1)
  mesh:RemoveMaterial(3)
  mesh:RemovePoint(-1)
  mesh:RemovePoint(4)
  mesh:RemoveNormal(3)
  mesh:RemoveTexturePoint(-1)
  mesh:RemoveFace(2)
  expect_eq(counts(mesh), "4 3 3 2 3", "indices outside the lists remove nothing")
  expect_eq(corners(face) .. " " .. face.matID .. " " .. other.matID, "3: 1 -1 2 -1 -1 2", "and renumber nothing")
  mesh:RemoveFace(0)
  expect_eq(mesh:CountFaces(), 1, "a face removed")
  expect_eq(mesh:Face(0), other, "the other stays")
  expect_error(function() return face.numP end, { "object no longer exists in accessing variable 'numP'" },
               "a removed face is gone for the script too")
  local material = mesh:Material(1)
  mesh:Clear()
  expect_error(function() return material.selected end, { "object no longer exists in accessing variable 'selected'" },
               "so are the materials Clear deletes")
end)

case("materials: fetched without side effects, created current, fields by reference", function()
  local mesh = line(3)
  local first = mesh:Material(0)
  expect(not owned(first), "the mesh's own material")
  expect_eq(first.drawEdges, true, "edges drawn")
  expect_eq(mesh:Material(-3), first, "a negative index is 0")
  expect_eq(first.drawEdges, true, "fetching changed nothing")
  expect_reports({ { function() return mesh:Material(1) end, "K_Mesh3D::Material - out of range", { nil } } })

  mesh:SetDefaultColor(color(1, 2, 3, 255))
  mesh:SetDefaultEdgeWidth(0.5)
  local made = mesh:CreateNewMaterial()
  expect_eq(mesh:CountMaterials(), 2, "added")
  expect_eq(mesh:Material(1), made, "at the end")
  expect_eq(made.name:Buffer(), "1", "named by the count")
  expect_eq(rgba(made.color) .. " " .. made.edgeWidth, "1 2 3 255 0.5", "material 0's colours and width")
  mesh:AddFace(0, 1, 2)
  expect_eq(mesh:Face(0).matID, 1, "current")
  expect_eq(mesh:CreateNewMaterial("Skin").name:Buffer(), "Skin", "named")
  expect_eq(mesh:CreateNewMaterial(nil).name:Buffer(), "3", "nil names by the count")

  local name = made.name
  name:Set("cloth")
  expect_eq(mesh:Material(1).name:Buffer(), "cloth", "name by reference")
  local text = QV.String("wood")
  made.name = text
  text:Set("stone")
  expect_eq(made.name:Buffer(), "wood", "name by copy")
  made.color.g = 99
  expect_eq(mesh:Material(1).color.g, 99, "colour by reference")
  local c = color(7, 8, 9, 10)
  made.edgeColor = c
  c.r = 0
  expect_eq(rgba(made.edgeColor), "7 8 9 10", "colour by copy")
  made.selected = true
  made.drawEdges = false
  made.edgeWidth = 0.1
  expect_eq(tostring(made.selected) .. " " .. tostring(made.drawEdges), "true false", "flags")
  expect_near(made.edgeWidth, 0.1, 1e-7, "stored as float")
  for _, field in ipairs({ "texturePath", "opacityPath" }) do
    PathText(made[field], "/pictures/a.png")
    expect_eq(PathText(mesh:Material(1)[field]), "/pictures/a.png", field .. " by reference")
    local target = mesh:Material(2)
    target[field] = made[field]
    PathText(made[field], "/pictures/b.png")
    expect_eq(PathText(target[field]), "/pictures/a.png", field .. " by copy")
  end
  expect_error(function() made.name = nil end, { "invalid type in variable assignment." }, "nil name")
  expect_error(function() made.texturePath = "x" end, { "invalid type in variable assignment." }, "text path")
end)

case("AddMaterial appends a copy; nil adds nothing", function()
  local mesh = NewMesh3D()
  local source = mesh:CreateNewMaterial("paint")
  source.color = color(10, 20, 30, 255)
  PathText(source.texturePath, "/pictures/paint.png")
  local other = NewMesh3D()
  other:AddMaterial(source)
  mesh:AddMaterial(source)
  mesh:AddMaterial(nil)
  expect_eq(other:CountMaterials() .. " " .. mesh:CountMaterials(), "2 3", "one copy each")
  for _, copy in ipairs({ other:Material(1), mesh:Material(2) }) do
    expect(copy ~= source, "a material of its own")
    expect_eq(copy.name:Buffer() .. " " .. rgba(copy.color) .. " " .. PathText(copy.texturePath),
              "paint 10 20 30 255 /pictures/paint.png", "the same settings")
  end
  source.name:Set("changed")
  expect_eq(other:Material(1).name:Buffer(), "paint", "the copy is apart")
  mesh:Clear()
  expect_eq(other:Material(1).name:Buffer(), "paint", "and outlives the source")
end)

case("RebuildNormals keeps normals unless forced; RebuildEdgeList and ScaleToRadius", function()
  local mesh = NewMesh3D()
  for _, p in ipairs({ { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 1, 1, 0 } }) do mesh:AddPoint(vector3(p[1], p[2], p[3])) end
  mesh:AddFace(0, 1, 2)
  mesh:AddFace(1, 3, 2)
  mesh:AddNormal(vector3(1, 0, 0))
  mesh:RebuildNormals(false)
  expect_eq(mesh:CountNormals(), 1, "kept")
  expect_eq(mesh:Face(0).n1, -1, "faces untouched")
  mesh:RebuildNormals(nil)
  expect_eq(mesh:CountNormals(), 1, "nil is false")
  mesh:RebuildNormals(true)
  expect_eq(mesh:CountNormals(), 4, "one per point")
  local face = mesh:Face(1)
  expect_eq(face.n1 .. " " .. face.n2 .. " " .. face.n3, "1 3 2", "the corners' own normals")
  expect_eq(xyz(face.normal), "0.0000 0.0000 1.0000", "(p3 - p2) x (p1 - p2) normalised")
  expect_eq(xyz(mesh:Normal(3)), "0.0000 0.0000 1.0000", "summed and normalised")
  expect_error(function() mesh:RebuildNormals() end, { "argument #2 is '[no object]'; 'boolean' expected." }, "force required")

  expect_eq(EdgeCount(mesh), 0, "no edges yet")
  mesh:RebuildEdgeList()
  expect_eq(EdgeCount(mesh), 5, "two triangles sharing one edge")

  local spread = NewMesh3D()
  for _, x in ipairs({ 2, 6, 3 }) do spread:AddPoint(vector3(x, 0, 0)) end
  spread:ScaleToRadius(1)
  expect_eq(xyz(spread:Point(0)) .. " / " .. xyz(spread:Point(1)) .. " / " .. xyz(spread:Point(2)),
            "-1.0000 0.0000 0.0000 / 1.0000 0.0000 0.0000 / -0.5000 0.0000 0.0000", "centred, extent 2")
  spread:ScaleToRadius(2.5)
  expect_eq(xyz(spread:Point(1)), "2.5000 0.0000 0.0000", "radius as float")
  local empty = NewMesh3D()
  expect_no_error(function() empty:ScaleToRadius(1) end, "nothing without points")
end)

case("self and argument errors", function()
  local mesh = NewMesh3D()
  local calls = {
    { function() KAVO.K_Mesh3D.Clear(nil) end, "invalid 'self' in function 'Empty'" },
    { function() KAVO.K_Mesh3D.CountPoints(nil) end, "invalid 'self' in function 'CountPoints'" },
    { function() KAVO.K_Mesh3D.AddMaterial(nil, nil) end, "invalid 'self' in function 'AddMaterial'" },
    { function() KAVO.K_Mesh3D.AddFace(nil, 0, 1, 2, 3) end, "invalid 'self' in function 'AddFace'" },
    { function() mesh:AddPoint(nil) end, "argument #2 is 'nil'; 'QV_Vector3' expected." },
    { function() mesh:AddTexturePoint(vector3(0, 0, 0)) end, "argument #2 is 'QV_Vector3'; 'QV_Vector2' expected." },
    { function() mesh:SetDefaultColor(nil) end, "argument #2 is 'nil'; 'rgb_color' expected." },
    { function() mesh:AddMaterial(vector3(0, 0, 0)) end, "argument #2 is 'QV_Vector3'; 'K_Material3D' expected." },
    { function() mesh:CreateNewMaterial(5, 6) end, "error in function 'CreateNewMaterial'." },
    { function() mesh:Point("x") end, "argument #2 is 'string'; 'number' expected." },
  }
  for i, c in ipairs(calls) do expect_error(c[1], { c[2] }, "call " .. i) end
  expect_eq(counts(mesh), "0 0 0 0 1", "the errors change nothing")
end)

return cases
