-- Checks for the script modules' case tables. Each case file returns a list of
-- { "name", function } pairs; a check that fails raises an error, which ends its case.

local function show(value)
  if type(value) == "string" then
    return string.format("%q", value)
  end
  return tostring(value)
end

function expect(condition, what)
  if not condition then
    error("expected " .. what, 2)
  end
end

function expect_eq(actual, expected, what)
  if actual ~= expected then
    error(string.format("%s: %s, expected %s", what or "value", show(actual), show(expected)), 2)
  end
end

-- Each named field of the value against the expected number, in order.
function expect_fields(value, names, expected, what)
  for i, name in ipairs(names) do
    if value[name] ~= expected[i] then
      error(string.format("%s.%s: %s, expected %s", what or "value", name, show(value[name]),
                          show(expected[i])), 2)
    end
  end
end

function expect_near(actual, expected, tolerance, what)
  if type(actual) ~= "number" or math.abs(actual - expected) > tolerance then
    error(string.format("%s: %s, expected %s", what or "value", show(actual), show(expected)), 2)
  end
end

-- The function must raise an error whose text holds every fragment (plain text, in any order).
function expect_error(fn, fragments, what)
  local ok, message = pcall(fn)
  if ok then
    error((what or "call") .. " raised no error", 2)
  end
  message = tostring(message)
  for _, fragment in ipairs(fragments) do
    if not string.find(message, fragment, 1, true) then
      error(string.format("%s: error %s lacks %s", what or "call", show(message), show(fragment)), 2)
    end
  end
end

function expect_no_error(fn, what)
  local ok, message = pcall(fn)
  if not ok then
    error(string.format("%s raised %s", what or "call", show(tostring(message))), 2)
  end
end

-- Framework vectors for the cases' arguments.
function vector2(x, y)
  local v = QV.Vector2()
  v:Set(x, y)
  return v
end

function vector3(x, y, z)
  local v = QV.Vector3()
  v:Set(x, y, z)
  return v
end

function point(x, y)
  local p = QV.Point()
  p:Set(x, y)
  return p
end

-- Whether the script owns the object (its collector frees it); the mark is left as it was.
function owned(object)
  local was = tolua.releaseownership(object)
  if was then tolua.takeownership(object) end
  return was
end
