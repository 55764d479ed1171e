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
function get_property_methods_hook(propertyType, name)
  if propertyType == 'record' then
    local capitalised = string.upper(string.sub(name, 1, 1)) .. string.sub(name, 2)
    return 'Get' .. capitalised, 'Set' .. capitalised
  end
end
