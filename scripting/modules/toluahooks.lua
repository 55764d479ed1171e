-- Generator hooks for the script modules' packages, run by tolua++ before it reads a package.
-- The generator's Lua takes no vararg functions.

-- Script numbers that become integers: the package declares them with these types, whose
-- conversions (scripting/modules/scriptnumber.h) truncate toward zero without overflowing.
_basic['ScriptInt'] = 'number'
_basic['ScriptByte'] = 'number'
-- Script texts that operations use: nil becomes the empty text (scripting/modules/scripttext.h).
_basic['ScriptText'] = 'string'

-- Members bound to helpers of ours carry the helper's C name; their self errors name the
-- script member instead.
local scriptNames = {
  DeleteScriptValue = 'delete',
  DeleteScriptDialog = 'delete',
  ['MessageMembers::Delete'] = 'delete',
  RedrawWidget = 'Redraw',
}

-- Members bound to helpers in a namespace (MessageMembers::Set) carry the member's own name.
function output_error_hook(format, name)
  local member = string.match(name, '::([%w_]+)$')
  return string.format(format, scriptNames[name] or member or name)
end

-- A field that a record keeps behind its own getter and setter (tolua_property__record key)
-- goes through GetKey and SetKey.
-- A channel's current value (tolua_property__current) goes through Value and SetCurrentValue.
function get_property_methods_hook(propertyType, name)
  if propertyType == 'current' then
    return 'Value', 'SetCurrentValue'
  end
  if propertyType == 'record' then
    local capitalised = string.upper(string.sub(name, 1, 1)) .. string.sub(name, 2)
    return 'Get' .. capitalised, 'Set' .. capitalised
  end
end

-- A field's self error names the field as scripts write it (fFrame @ frame: 'frame').
local currentVariable = nil
local variableSupcode = classVariable.supcode
function classVariable:supcode()
  currentVariable = self
  variableSupcode(self)
  currentVariable = nil
end

local errorHook = output_error_hook
function output_error_hook(format, name)
  if currentVariable and string.find(format, 'accessing variable', 1, true) then
    return string.format(format, currentVariable.lname)
  end
  return errorHook(format, name)
end

-- An object taken by value or reference may not be nil. The generator's test reports nil as
-- "'[not nil]' expected"; this one names the type expected, as every other wrong value does.
local checkType = classDeclaration.outchecktype
function classDeclaration:outchecktype(narg)
  local check = checkType(self, narg)
  local nilTest = '(tolua_isvaluenil(tolua_S,' .. narg .. ',&tolua_err) || '
  if string.sub(check, 1, string.len(nilTest)) ~= nilTest then
    return check
  end
  local typeTest = string.sub(check, string.len(nilTest) + 1, -2)
  return '(lua_isnil(tolua_S,' .. narg .. ') ? (tolua_err.index = ' .. narg .. ', tolua_err.array = 0, tolua_err.type = "'
      .. self.type .. '", 1) : ' .. typeTest .. ')'
end

-- Names (scripting/modules/scripttext.h) pass as strings or nil only: the generator's string
-- test would take a number in its string form.
_basic['ScriptName'] = 'string'
local typeCheck = classDeclaration.outchecktype
function classDeclaration:outchecktype(narg)
  if self.type ~= 'ScriptName' then
    return typeCheck(self, narg)
  end
  return '(lua_type(tolua_S,' .. narg .. ') != LUA_TSTRING && !lua_isnil(tolua_S,' .. narg .. ') && (tolua_err.index = '
      .. narg .. ', tolua_err.array = 0, tolua_err.type = "string", 1))'
end
