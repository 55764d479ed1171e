-- String: text through Buffer and Set.
local cases = {}
local function case(name, fn) cases[#cases + 1] = { name, fn } end

case("the constructor forms: text, number, nil, another String, nothing", function()
  local source = QV.String("abc")
  local rows = {
    { function() return QV.String("abc") end, "abc" },
    { function() return QV.String(42) end, "42" },
    { function() return QV.String(nil) end, "" },
    { function() return QV.String() end, "" },
    { function() return QV.String(source) end, "abc" },
    { function() return QV.String:new_local("x y") end, "x y" },
  }
  for i, row in ipairs(rows) do
    expect_eq(row[1]():Buffer(), row[2], "form " .. i)
  end
  local owned = QV.String:new("owned")
  expect_eq(owned:Buffer(), "owned", "new")
  owned:delete()
  local copy = QV.String:new(source)
  source:Set("changed")
  expect_eq(copy:Buffer(), "abc", "a copy is its own text")
  copy:delete()
end)

case("Set replaces the text; nil and numbers count as text", function()
  local s = QV.String("start")
  local rows = { { "a much longer text than the first one", "a much longer text than the first one" },
                 { "", "" }, { 3.5, "3.5" }, { nil, "" }, { "again", "again" } }
  for _, row in ipairs(rows) do
    s:Set(row[1])
    expect_eq(s:Buffer(), row[2], "after Set(" .. tostring(row[1]) .. ")")
  end
end)

case("argument and self errors", function()
  local s = QV.String("x")
  expect_error(function() s:Set({}) end,
               { "error in function 'Set'.", "argument #2 is 'table'; 'string' expected" })
  expect_error(function() s:Set("a", "b") end, { "error in function 'Set'.", "argument #3" })
  expect_error(function() QV.String.Buffer(nil) end, { "invalid 'self' in function 'Buffer'" })
  expect_error(function() QV.String.Set(nil, "a") end, { "invalid 'self' in function 'Set'" })
  -- through the overloads the first registered form, the empty one, reports
  expect_error(function() QV.String({}) end,
               { "error in function 'new'.", "argument #2 is 'table'; '[no object]' expected" })
  expect_error(function() QV.String.new() end, { "error in function 'new'.", "argument #1" })
end)

return cases
