-- The table QV.GUI itself: its classes, functions and numbers, and nothing else.
local cases = {}
local function case(name, fn) cases[#cases + 1] = { name, fn } end

local classes = {
  "QV_Message", "QV_Graphics", "QV_View", "QV_BaseWidget", "QV_StaticText", "QV_DynamicText",
  "QV_Divider", "QV_Button", "QV_CheckBox", "QV_RadioButton", "QV_TextControl", "QV_Menu",
  "QV_PopupMenu", "QV_PopupDialog", "QV_TextList", "QV_ColorSwatch", "QV_AngleWidget",
  "QV_LayoutView", "QV_SimpleDialog",
}

local functions = {
  "OpenFile", "SaveFile", "StaticText", "DynamicText", "Divider", "Button", "CheckBox",
  "RadioButton", "TextControl", "Menu", "PopupMenu", "PopupDialog", "TextList", "ColorSwatch",
  "AngleWidget", "ImageButton", "SimpleDialog", "Alert",
  -- added by the script dialogs' registration, which the host runs after the module
  "SimpleDialogRegister",
}

local numbers = {
  KEY_RETURN = -1, KEY_ESCAPE = -2, KEY_TAB = -3, KEY_BACKSPACE = -4, KEY_DELETE = -5,
  KEY_HOME = -6, KEY_END = -7, KEY_PAGEUP = -8, KEY_PAGEDOWN = -9, KEY_LEFT = -10, KEY_UP = -11,
  KEY_RIGHT = -12, KEY_DOWN = -13,
  KEY_F1 = -20, KEY_F2 = -21, KEY_F3 = -22, KEY_F4 = -23, KEY_F5 = -24, KEY_F6 = -25,
  KEY_F7 = -26, KEY_F8 = -27, KEY_F9 = -28, KEY_F10 = -29, KEY_F11 = -30, KEY_F12 = -31,
  FOLLOW_LEFT = 1, FOLLOW_TOP = 2, FOLLOW_RIGHT = 4, FOLLOW_BOTTOM = 8,
  DEFAULT_PADDING = 8, DEFAULT_INDENT = 16,
  ALIGN_LEFT = 0, ALIGN_TOP = 0, ALIGN_CENTER = 1, ALIGN_RIGHT = 2, ALIGN_BOTTOM = 2, ALIGN_FILL = 3,
  FIELD_TEXT = 0, FIELD_INT = 1, FIELD_FLOAT = 2, FIELD_UINT = 3, FIELD_UFLOAT = 4, FIELD_NODIGITS = 5,
  MSG_OK = -1006, MSG_CANCEL = -1007,
  ALERT_INFO = 0, ALERT_WARNING = 1, ALERT_QUESTION = 2,
}

case("QV.GUI holds the 19 classes, the functions and the 48 numbers, nothing else", function()
  local expected = {}
  for _, name in ipairs(classes) do expected[name] = "table" end
  for _, name in ipairs(functions) do expected[name] = "function" end
  local count = 0
  for name, value in pairs(numbers) do
    expected[name] = value
    count = count + 1
  end
  expect_eq(count, 48, "numbers in the table of cases")
  for key, value in pairs(QV.GUI) do
    local wanted = expected[key]
    expect(wanted ~= nil, "no member " .. tostring(key))
    if type(wanted) == "number" then
      expect_eq(value, wanted, key)
    else
      expect_eq(type(value), wanted, key)
    end
    expected[key] = nil
  end
  expect_eq(next(expected), nil, "missing member")
end)

case("the bases QV_Layer and QV_Dialog and the keys beyond F12 have no name in QV.GUI", function()
  for _, name in ipairs({ "QV_Layer", "QV_Dialog", "KEY_F13", "KEY_F20", "Layer", "Dialog" }) do
    expect_eq(QV.GUI[name], nil, "QV.GUI." .. name)
  end
end)

case("each class table carries its class name, as its objects' type", function()
  local made = {
    QV_Message = function() return QV.GUI.QV_Message() end,
    QV_Button = function() local b = QV.GUI.Button("b") TestKeep(b) return b end,
    QV_Menu = function() local m = QV.GUI.Menu("m") TestKeep(m) return m end,
    QV_SimpleDialog = function() return QV.GUI.QV_SimpleDialog("d") end,
  }
  for name, make in pairs(made) do
    expect_eq(tolua.type(make()), name, "type of a " .. name)
  end
end)

return cases
