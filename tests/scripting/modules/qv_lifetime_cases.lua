-- Who frees a value, and what a deleted value does afterwards. Every case ends with a full
-- collection (done by the runner), so a value freed twice shows under the address sanitizer.
local cases = {}
local function case(name, fn) cases[#cases + 1] = { name, fn } end

local gone = "object no longer exists"

-- One maker per way a value comes to a script, for each class.
local makers = {
  { "new", function(class) return class:new() end },
  { "new_local", function(class) return class:new_local() end },
  { "class call", function(class) return class() end },
}

local classes = {
  { "rgb_color", "r" }, { "String" }, { "Point", "x" }, { "Rect", "left" }, { "Vector2", "x" },
  { "Vector3", "z" }, { "Matrix" }, { "ColorVector", "a" },
}

case("a value from new outlives collections until it is deleted", function()
  local v = QV.Vector2:new()
  v:Set(3, 4)
  collectgarbage("collect")
  collectgarbage("collect")
  expect_eq(v:Mag(), 5, "after collections")
  v:delete()
end)

case("delete frees every kind of value once, whoever owned it", function()
  for _, class in ipairs(classes) do
    for _, maker in ipairs(makers) do
      local value = maker[2](QV[class[1]])
      value:delete()
      collectgarbage("collect")
      if class[2] then
        expect_error(function() return value[class[2]] end,
                     { gone .. " in accessing variable '" .. class[2] .. "'" }, class[1] .. " from " .. maker[1])
      end
      expect_error(function() value:delete() end, { gone .. " in function 'delete'" },
                   "a second delete of " .. class[1] .. " from " .. maker[1])
    end
  end
end)

case("results shown as new belong to the collector and can be deleted", function()
  local a = QV.Vector2()
  a:Set(1, 2)
  local rows = {
    function() return a + a end, function() return a:Norm() end, function() return a * 3 end,
    function() local c = QV.ColorVector() return c:AsColorStruct() end,
    function() local v = QV.Vector3() return v:Cross(v) end,
  }
  for i, make in ipairs(rows) do
    local result = make()
    result:delete()
    collectgarbage("collect")
    expect_error(function() result:delete() end, { gone }, "row " .. i)
  end
end)

case("a deleted value refuses every later use, naming what was used", function()
  local v = QV.Vector2()
  v:Set(1, 2)
  local live = QV.Vector2()
  local m = QV.Matrix()
  local s = QV.String("text")
  v:delete()
  s:delete()
  local rows = {
    { function() return v:Mag() end, { gone .. " in function 'Mag'" } },
    { function() v:Set(1, 1) end, { gone .. " in function 'Set'" } },
    { function() return v.y end, { gone .. " in accessing variable 'y'" } },
    { function() v.x = 1 end, { gone .. " in accessing variable 'x'" } },
    { function() return v + live end, { gone .. " in function 'operator+'" } },
    { function() return v * 2 end, { gone .. " in function 'operator*'" } },
    { function() return s:Buffer() end, { gone .. " in function 'Buffer'" } },
    -- given as an argument, the value fails the argument test of the function
    { function() return live + v end,
      { "error in function '.add'.", "argument #2 is 'QV_Vector2 (" .. gone .. ")'" } },
    { function() live:Set(v) end, { "error in function 'Set'.", "argument #2" } },
    { function() m:Transform(v) end,
      { "error in function 'Transform'.", "argument #2 is 'QV_Vector2 (" .. gone .. ")'" } },
    { function() return QV.Vector2.Mag(v) end, { "error in function 'Mag'.", "argument #1" } },
    { function() return QV.String(s) end, { "error in function 'new'." } },
  }
  for i, row in ipairs(rows) do
    expect_error(row[1], row[2], "use " .. i)
  end
  expect(v == v, "a deleted value to equal itself")
  expect_eq(live.x, 0, "the live vector")
end)

case("deleting one value leaves the others alone", function()
  local keep = QV.Point()
  keep:Set(4, 5)
  local results = {}
  for i = 1, 50 do
    local p = QV.Point()
    p:Set(i, i)
    results[i] = keep + p
    p:delete()
  end
  collectgarbage("collect")
  for i = 1, 50 do
    expect_eq(results[i].x, 4 + i, "sum " .. i)
  end
  expect_eq(keep.y, 5, "the kept point")
end)

return cases
