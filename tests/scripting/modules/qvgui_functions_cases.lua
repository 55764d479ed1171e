-- Alert and the file dialogs: what each asks the framework for and what it answers.
local cases = {}
local function case(name, fn) cases[#cases + 1] = { name, fn } end

local G = QV.GUI

-- The texts of the newest alert: the three lines and three labels, false where not given.
local function newestAlert()
  local alerts = TestAlerts()
  return alerts[#alerts], #alerts
end

case("Alert passes its lines and labels to the box over the main window", function()
  local rows = {
    { "one line", function() return G.Alert(G.ALERT_INFO, "line") end,
      0, { "line", false, false, "OK", false, false } },
    { "everything", function() return G.Alert(G.ALERT_QUESTION, "q", "d", "t", "Yes", "No", "Cancel") end,
      2, { "q", "d", "t", "Yes", "No", "Cancel" } },
    { "explicit nil first button, nothing after",
      function() return G.Alert(G.ALERT_WARNING, "w", nil, nil, nil) end,
      1, { "w", false, false, false, false, false } },
    { "a nil line between lines", function() return G.Alert(G.ALERT_INFO, "a", nil, "c") end,
      0, { "a", false, "c", "OK", false, false } },
    { "empty texts count as given", function() return G.Alert(G.ALERT_INFO, "", "", nil, "") end,
      0, { "", "", false, "", false, false } },
    { "numbers as texts, kind truncated", function() return G.Alert(2.9, 12, 3.5) end,
      2, { "12", "3.5", false, "OK", false, false } },
  }
  local before = #TestAlerts()
  for i, row in ipairs(rows) do
    TestAlertAnswer(i % 3)
    expect_eq(row[2](), i % 3, row[1] .. ": the answer")
    local alert, count = newestAlert()
    expect_eq(count, before + i, row[1] .. ": alerts shown")
    expect_eq(alert.kind, row[3], row[1] .. ": kind")
    expect_eq(alert.owner, "main", row[1] .. ": owner")
    for t = 1, 6 do
      expect_eq(alert.texts[t], row[4][t], row[1] .. ": text " .. t)
    end
  end
end)

case("Alert's argument errors", function()
  local before = #TestAlerts()
  local rows = {
    { function() return G.Alert() end, { "error in function 'Alert'.", "argument #1" } },
    { function() return G.Alert(0) end, { "error in function 'Alert'.", "argument #2" } },
    { function() return G.Alert("info", "x") end,
      { "error in function 'Alert'.", "argument #1 is 'string'; 'number' expected" } },
    { function() return G.Alert(0, "a", nil, nil, "OK", nil, nil, 1) end,
      { "error in function 'Alert'.", "argument #8 is 'number'; '[no object]' expected" } },
    { function() return G.Alert(0, "a", {}) end, { "error in function 'Alert'.", "argument #3 is 'table'" } },
  }
  for i, row in ipairs(rows) do
    expect_error(row[1], row[2], "row " .. i)
  end
  expect_eq(#TestAlerts(), before, "alerts shown by refused calls")
end)

case("OpenFile and SaveFile answer the chosen path, or the empty text when cancelled", function()
  TestFileAnswers({ TestScenePath, "", TestScenePath, "" })
  expect_eq(G.OpenFile("Choose a Scene"), TestScenePath, "OpenFile")
  expect_eq(G.OpenFile("Cancelled"), "", "OpenFile after a cancel, not the earlier path")
  expect_eq(G.SaveFile("Save the Scene"), TestScenePath, "SaveFile")
  expect_eq(G.SaveFile(nil), "", "SaveFile cancelled")
  local requests = TestFileRequests()
  local expected = {
    { "open", "Choose a Scene" }, { "open", "Cancelled" }, { "save", "Save the Scene" }, { "save", "" },
  }
  expect_eq(#requests, #expected, "dialogs shown")
  for i, row in ipairs(expected) do
    expect_eq(requests[i].kind, row[1], "dialog " .. i)
    expect_eq(requests[i].title, row[2], "title of dialog " .. i)
    expect_eq(requests[i].main, true, "owner of dialog " .. i)
  end
  expect_error(function() G.OpenFile() end, { "error in function 'OpenFile'.", "argument #1" })
  expect_error(function() G.SaveFile("a", "b") end, { "error in function 'SaveFile'.", "argument #2" })
end)

return cases
