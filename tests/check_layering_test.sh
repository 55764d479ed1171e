#!/usr/bin/env bash
# Shows that the layering check fails on forbidden includes: each case builds a scratch tree
# with one file and runs the check over it.
set -u
check="$(cd "$(dirname "$0")" && pwd)/check_layering.sh"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0

# expect <pass|fail> <file> <line>
expect() {
  local want="$1" file="$2" line="$3"
  rm -rf "$scratch/tree" && mkdir -p "$scratch/tree/$(dirname "$file")"
  echo "$line" > "$scratch/tree/$file"
  if "$check" "$scratch/tree" >/dev/null; then got=pass; else got=fail; fi
  if [ "$got" != "$want" ]; then
    echo "expected $want, got $got: $file with $line"; failures=$((failures + 1))
  fi
}

expect fail lib_kavo/layers/x.h '#include "framework/gui/qv_menu.h"'
expect fail framework/core/text/x.cpp '#include "framework/graphics/images/qv_baseimage.h"'
expect fail framework/graphics/x.cpp '#include "framework/media/qv_soundfile.h"'
expect fail vantor/x.cpp '#include "framework/core/text/qv_string.h"'
expect fail app/x.cpp '#include "vantor/engine.h"'
expect fail lib_kavo/x.cpp '#include <SDL2/SDL.h>'
expect pass lib_kavo/x.cpp '#include "framework/media/qv_soundfile.h"'
expect pass framework/gui/x.cpp '#include "framework/media/qv_soundfile.h"'
expect pass app/x.cpp '#include "framework/gui/qv_menu.h"'
expect pass vantor/x.cpp '#include "platform/system/platform_file.h"'
expect pass platform/x.cpp '#include <SDL2/SDL.h>'
expect fail platform/brevik/x.cpp '#include "platform/system/platform_file.h"'
expect fail platform/x.cpp '#include "platform/brevik/bstring.h"'
expect fail framework/core/x.cpp '#include "platform/brevik/bstring.h"'
expect fail framework/media/x.cpp '#include "platform/brevik/bobjtext.h"'
expect pass lib_kavo/x.cpp '#include "platform/brevik/bobjtext.h"'
expect pass app/x.cpp '#include "platform/brevik/bstring.h"'
expect pass platform/brevik/x.cpp '#include <sys/random.h>'
expect pass vantor/x.cpp '#include "platform/brevik/bstring.h"'
expect pass library/x.cpp '#include "platform/brevik/bstring.h"'
expect fail lib_kavo/channels/x.cpp '#include "lib_kavo/geometry/k_point.h"'
expect fail lib_kavo/draw/x.h '#include "lib_kavo/render/rendermanager.h"'
expect fail lib_kavo/styles/k_style.cpp '#include "lib_kavo/layers/kavolayer.h"'
expect fail lib_kavo/newfolder/x.cpp '#include "lib_kavo/forward.h"'
expect pass lib_kavo/layers/vector/x.cpp '#include "lib_kavo/channels/animval.h"'
expect pass lib_kavo/document/x.cpp '#include "lib_kavo/layers/kavolayer.h"'
expect pass lib_kavo/layers/x.cpp '#include "lib_kavo/document/kavodoc.h"'
expect pass lib_kavo/geometry/x.cpp '#include "lib_kavo/kavoglobals.h"'
expect pass lib_kavo/styles/ss_sketchy.cpp '#include "lib_kavo/document/kavodoc.h"'
expect fail lib_kavo/styles/ss_sketchy.cpp '#include "lib_kavo/styles/ss_sketchy.h"'
expect fail lib_kavo/styles/ss_shadow.cpp '#include "lib_kavo/layers/kavolayer.h"'
expect pass lib_kavo/geometry/k_shape.h '#include "lib_kavo/styles/k_style.h"'
exit $((failures > 0))
