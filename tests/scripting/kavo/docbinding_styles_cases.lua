-- The document's styles and drawing order as scripts see them. Doc holds the styles "ink",
-- "0", "" and "paper" and the layers Back, Group > { Mid, Inner > { Deep } }, Front; BackShape
-- inherits "ink", MidShape a name no style has, DeepShape "ink" and "paper". Side is a second
-- document with the one style "kept", which the host's CloseSide() destroys. DepthSorting and
-- DepthOrder set and read the document's drawing order.
local cases = {}
local function case(name, fn) cases[#cases + 1] = { name, fn } end

local function name_of(style)
  return style and style.fName:Buffer()
end

case("styles by index and by name", function()
  expect_eq(Doc:CountStyles(), 4, "four styles")
  local found = {
    { 0, "ink" }, { 1, "0" }, { 1.9, "0" }, { 3, "paper" }, { "0", "0" }, { "paper", "paper" }, { "", "" },
    { nil, "" }, { "1", nil }, { 4, nil }, { -1, nil }, { "missing", nil }, { "ink ", nil },
  }
  for _, c in ipairs(found) do
    expect_reports({ { function() return name_of(Doc:Style(c[1])) end, nil, { c[2] } } })
  end
  expect(rawequal(Doc:Style(0), Doc:Style("ink")), "one object")
  expect(rawequal(Doc:Style(nil), Doc:Style(2)), "nil finds the style without a name")
  expect_eq(Side:Style(nil), nil, "and nothing where none has an empty name")
  expect_error(function() Doc:Style(true) end, fn_error("Style", 2, "boolean", "number"), "a flag")
  expect_error(function() Doc:Style() end, fn_error("Style", 2, "[no object]", "number"), "nothing")
  expect_error(function() Doc:Style("ink", 1) end, fn_error("Style", 2, "string", "number"), "the index form reports a call that fits neither")
end)

case("used, relinked and renamed at every depth", function()
  local ink, paper, zero = Doc:Style("ink"), Doc:Style("paper"), Doc:Style("0")
  local used = {
    { ink, nil, true }, { ink, Deep, true }, { ink, Front, false }, { paper, Back, false }, { paper, Group, true },
    { paper, Inner, true }, { nil, nil, false },
  }
  for i, c in ipairs(used) do expect_eq(Doc:IsStyleUsed(c[1], c[2]), c[3], "IsStyleUsed " .. i) end
  DeepShape.fInheritedStyleName = QV.String("0")
  BackShape.fInheritedStyleName = QV.String("paper")
  Doc:RelinkStyles(Group)
  expect(rawequal(DeepShape.fInheritedStyle, zero), "relinked two groups down")
  expect(rawequal(BackShape.fInheritedStyle, ink), "outside the layer nothing is relinked")
  Doc:RelinkStyles()
  expect(rawequal(BackShape.fInheritedStyle, paper), "the whole document")
  Doc:RenameStyle("paper", "sheet", Inner)
  expect_eq(DeepShape.fInheritedStyleName2:Buffer(), "sheet", "renamed below the layer")
  expect_eq(BackShape.fInheritedStyleName:Buffer(), "paper", "not outside it")
  Doc:RenameStyle("paper", "sheet")
  expect_eq(BackShape.fInheritedStyleName:Buffer(), "sheet", "the whole document")
  expect_eq(BackShape.fInheritedStyle, nil, "no style bears the new name")
  expect_eq(paper.fName:Buffer(), "paper", "the style keeps its own name")
  Doc:RenameStyle("sheet", "paper")
  expect(rawequal(BackShape.fInheritedStyle, paper) and rawequal(DeepShape.fInheritedStyle2, paper), "linked again")
  DeepShape.fInheritedStyleName = QV.String("ink")
  BackShape.fInheritedStyleName = QV.String("ink")
  Doc:RelinkStyles()
end)

case("removing a style", function()
  local ink = Doc:Style("ink")
  Doc:RemoveStyle(nil)
  expect_eq(MidShape.fInheritedStyleName:Buffer(), "gone", "nil removes nothing, not even a name that links nowhere")
  expect_eq(Doc:CountStyles(), 4, "nothing left the list")
  Doc:RemoveStyle(ink, Inner)
  expect_eq(DeepShape.fInheritedStyle, nil, "unlinked below the layer")
  expect_eq(DeepShape.fInheritedStyleName:Buffer(), "", "and its name gone")
  expect(rawequal(BackShape.fInheritedStyle, ink), "linked outside it")
  expect(rawequal(Doc:Style("ink"), ink), "so it stays listed")
  Doc:RemoveStyle(ink)
  expect_eq(BackShape.fInheritedStyle, nil, "unlinked everywhere")
  expect_eq(Doc:CountStyles(), 3, "out of the list")
  expect_eq(Doc:Style("ink"), nil, "not found by name")
  expect_eq(ink.fName:Buffer(), "ink", "the script's reference still works")
  expect_eq(Doc:IsStyleUsed(ink), false, "used by nobody")
  Doc:RemoveStyle(ink)
  expect_eq(Doc:CountStyles(), 3, "removing it again changes nothing")
  local own = DeepShape.fMyStyle
  Doc:RemoveStyle(own)
  expect_eq(Doc:CountStyles(), 3, "a shape's own style was never listed")
  own.fLineWidth = 0.25
  expect_eq(DeepShape.fMyStyle.fLineWidth, 0.25, "and stays the shape's")
  Doc:AddStyle(ink)
  expect(not rawequal(Doc:Style("ink"), ink), "adding a removed style adds a copy")
end)

case("adding a style adds a copy", function()
  local before = Doc:CountStyles()
  Doc:AddStyle(nil)
  expect_eq(Doc:CountStyles(), before, "nil adds nothing")
  local own = DeepShape.fMyStyle
  own.fName = QV.String("own")
  own.fLineWidth = 0.5
  Doc:AddStyle(own)
  expect_eq(Doc:CountStyles(), before + 1, "one more")
  local added = Doc:Style(before)
  expect(not rawequal(added, own), "a style of the document's own")
  expect_eq(name_of(added) .. " " .. added.fLineWidth, "own 0.5", "with the shape style's values")
  own.fName = QV.String("changed")
  expect_eq(name_of(added), "own", "later changes stay with the shape")
  Doc:AddStyle(Doc:Style(0))
  expect_eq(Doc:CountStyles(), before + 2, "a listed style again")
  expect(not rawequal(Doc:Style(before + 1), Doc:Style(0)), "as a copy")
  expect_error(function() Doc:AddStyle(Back) end, fn_error("AddStyle", 2, "MeshLayer", "K_Style"), "a layer")
end)

case("a removed style lives until its document closes", function()
  local kept = Side:Style("kept")
  Side:RemoveStyle(kept)
  expect_eq(Side:CountStyles(), 0, "out of the list")
  expect_eq(name_of(kept), "kept", "still there for the script")
  CloseSide()
  expect_error(function() return kept.fName end, { "object no longer exists" }, "freed with the document")
  expect_error(function() return Side:CountStyles() end, { "object no longer exists" }, "the document is gone")
end)

case("the drawing order", function()
  Back.fTranslation:SetValue(0, vector3(0, 0, 1))
  Group.fTranslation:SetValue(0, vector3(0, 0, -1))
  Front.fTranslation:SetValue(0, vector3(0, 0, -5))
  DepthSorting(false)
  Doc:DepthSort()
  expect_eq(DepthOrder(), "Back Group Front", "the stored order while depth sorting is off")
  DepthSorting(true)
  Doc:DepthSort()
  expect_eq(DepthOrder(), "Front Group Back", "farthest first")
end)

return cases
