-- Checks shared by the case files of the model's script classes, loaded after casecheck.lua.
-- They read the console's red lines through the host's RangeLines().

function xy(v)
  return string.format("%.4f %.4f", v.x, v.y)
end

-- Each check runs its call and must print exactly its text (nil: nothing) and give the results.
function expect_reports(checks)
  for i, c in ipairs(checks) do
    local count = #RangeLines()
    local results = { c[1]() }
    local lines = RangeLines()
    if c[2] then
      expect_eq(#lines, count + 1, "one line for check " .. i)
      expect_eq(lines[#lines], c[2], "text of check " .. i)
    else
      expect_eq(#lines, count, "no line for check " .. i)
    end
    expect_eq(#results, #c[3], "number of results of check " .. i)
    for j, value in ipairs(c[3]) do expect_eq(results[j], value, "result " .. j .. " of check " .. i) end
  end
end

-- The fragments of a wrapper's function error for one argument.
function fn_error(name, argument, provided, expected)
  return { "error in function '" .. name .. "'.", "argument #" .. argument .. " is '" .. provided .. "'; '" .. expected .. "' expected." }
end
