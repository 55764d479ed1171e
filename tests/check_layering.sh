#!/usr/bin/env bash
# Fails when a library includes a header of a library it may not use, or when code outside
# platform/ includes a system header of the platform (SDL, X11, POSIX, Linux).
set -u
root="${1:-.}"
cd "$root" || exit 2

# What each library may include besides itself.
allowed() {
  case "$1" in
    platform|platform/brevik) echo "" ;;
    framework/core) echo "platform" ;;
    framework/graphics) echo "platform framework/core" ;;
    framework/media) echo "platform framework/core framework/graphics" ;;
    framework/gui) echo "platform framework/core framework/graphics framework/media" ;;
    lib_kavo) echo "platform platform/brevik framework/core framework/graphics framework/media" ;;
    scripting) echo "platform platform/brevik framework/core framework/graphics framework/media framework/gui lib_kavo" ;;
    library)
      echo "platform platform/brevik framework/core framework/graphics framework/media framework/gui lib_kavo scripting" ;;
    app)
      echo "platform platform/brevik framework/core framework/graphics framework/media framework/gui lib_kavo scripting library legacy" ;;
    legacy)
      echo "platform platform/brevik framework/core framework/graphics framework/media framework/gui lib_kavo scripting" ;;
    vantor) echo "platform platform/brevik" ;;
  esac
}

# A library inside another one's folder comes first, so that its files are counted as its own.
libraries="platform/brevik platform framework/core framework/graphics framework/media framework/gui lib_kavo scripting app library legacy vantor"

# The folders of libraries that lie inside the folder of another library.
nested_in() {
  case "$1" in
    platform) echo "brevik" ;;
  esac
}

# The library a header path belongs to, or nothing for paths outside the libraries.
library_of() {
  local path="$1" lib
  for lib in $libraries; do
    case "$path" in "$lib"/*) echo "$lib"; return ;; esac
  done
}

# The inner order of lib_kavo, lowest first: a sub-folder may include its own rung and those below.
# The files at the root of lib_kavo (forward.h, the block reader, the record helpers, the editor
# globals) are the leaf every sub-folder may include. layers and document share a rung: the
# document owns the layer tree and every layer reaches its document. import (the outline readers)
# shares the rung of mesh3d, below the document whose imports call it.
kavo_rung() {
  case "$1" in
    "") echo 0 ;;
    channels) echo 1 ;;
    geometry) echo 2 ;;
    draw) echo 3 ;;
    styles) echo 4 ;;
    mesh3d) echo 5 ;;
    import) echo 5 ;;
    layers|document) echo 6 ;;
    render) echo 7 ;;
    *) echo 99 ;;
  esac
}

# The includes that still run upward inside lib_kavo, each by file: the work left, not a rule.
kavo_exceptions="
lib_kavo/geometry/k_curve.cpp lib_kavo/document/kavodoc.h
lib_kavo/geometry/k_curve.cpp lib_kavo/layers/kavolayer.h
lib_kavo/geometry/k_curve.cpp lib_kavo/layers/vector/meshlayer.h
lib_kavo/geometry/k_shape.cpp lib_kavo/styles/k_shapestyle.h
lib_kavo/geometry/k_shape.h lib_kavo/styles/k_style.h
lib_kavo/styles/k_shapestyle.cpp lib_kavo/document/kavodoc.h
lib_kavo/styles/shadeplacement.cpp lib_kavo/document/kavodoc.h
lib_kavo/styles/shadeplacement.cpp lib_kavo/layers/kavolayer.h
lib_kavo/styles/ss_angledpen.cpp lib_kavo/document/kavodoc.h
lib_kavo/styles/ss_crayon.cpp lib_kavo/document/kavodoc.h
lib_kavo/styles/ss_crayon.cpp lib_kavo/layers/vector/meshlayer.h
lib_kavo/styles/ss_gradient.cpp lib_kavo/document/kavodoc.h
lib_kavo/styles/ss_gradient2.cpp lib_kavo/document/kavodoc.h
lib_kavo/styles/ss_gradient2.cpp lib_kavo/layers/bone/bonelayer.h
lib_kavo/styles/ss_gradient2.cpp lib_kavo/layers/kavolayer.h
lib_kavo/styles/ss_halo.cpp lib_kavo/document/kavodoc.h
lib_kavo/styles/ss_halo.cpp lib_kavo/layers/kavolayer.h
lib_kavo/styles/ss_sketchy.cpp lib_kavo/document/kavodoc.h
lib_kavo/styles/ss_soft.cpp lib_kavo/document/kavodoc.h
lib_kavo/styles/ss_soft.cpp lib_kavo/layers/kavolayer.h
lib_kavo/styles/ss_splotchy.cpp lib_kavo/document/kavodoc.h
lib_kavo/styles/ss_spots.cpp lib_kavo/document/kavodoc.h
lib_kavo/styles/ss_texture.cpp lib_kavo/document/kavodoc.h
lib_kavo/styles/ss_texture2.cpp lib_kavo/document/kavodoc.h
lib_kavo/styles/ss_texture2.cpp lib_kavo/layers/kavolayer.h
lib_kavo/styles/texturegrid.cpp lib_kavo/document/kavodoc.h
lib_kavo/styles/texturegrid.cpp lib_kavo/layers/bone/bonelayer.h
lib_kavo/styles/texturegrid.cpp lib_kavo/layers/kavolayer.h
"

# The sub-folder of lib_kavo a path lies in, or nothing for the root.
kavo_folder() {
  local rest="${1#lib_kavo/}"
  case "$rest" in */*) echo "${rest%%/*}" ;; esac
}

# Checks one include of one lib_kavo file against the inner order.
check_kavo_include() {
  local file="$1" inc="$2" from to
  from=$(kavo_folder "$file")
  to=$(kavo_folder "$inc")
  if [ "$(kavo_rung "$from")" -eq 99 ]; then
    echo "$file: lib_kavo/$from has no rung in the inner order"
    return 1
  fi
  [ "$(kavo_rung "$to")" -le "$(kavo_rung "$from")" ] && return 0
  case "$kavo_exceptions" in *"
$file $inc
"*) return 0 ;; esac
  echo "$file includes $inc: lib_kavo/$from lies below lib_kavo/$to"
  return 1
}

status=0
for dir in $libraries; do
  [ -d "$dir" ] || continue
  permitted=" $dir $(allowed "$dir") "
  excluded=()
  for nested in $(nested_in "$dir"); do excluded+=("--exclude-dir=$nested"); done
  while IFS= read -r line; do
    file=${line%%:*}
    inc=$(echo "$line" | sed -E 's/.*#\s*include *"([^"]+)".*/\1/')
    target=$(library_of "$inc")
    [ -z "$target" ] && continue
    case "$permitted" in
      *" $target "*) ;;
      *) echo "$file includes $inc: $dir may not use $target"; status=1 ;;
    esac
    if [ "$dir" = lib_kavo ] && [ "$target" = lib_kavo ]; then
      check_kavo_include "$file" "$inc" || status=1
    fi
  done < <(grep -rn "${excluded[@]}" --include='*.h' --include='*.cpp' -E '^\s*#\s*include\s*"' "$dir" 2>/dev/null)
  if [ "$dir" != platform ] && [ "${dir#platform/}" = "$dir" ]; then
    hits=$(grep -rln --include='*.h' --include='*.cpp' -E '^\s*#\s*include\s*<(SDL|X11/|unistd\.h|sys/|dirent\.h|fcntl\.h|spawn\.h|dlfcn\.h|pthread\.h)' "$dir" 2>/dev/null)
    if [ -n "$hits" ]; then
      echo "system headers outside platform/: $hits"; status=1
    fi
  fi
done
# An exception whose file no longer has its include is struck from the list, so the list stays the
# work left.
while read -r file inc; do
  [ -n "$file" ] && [ -f "$file" ] || continue
  if ! grep -qE "^\s*#\s*include\s*\"$inc\"" "$file"; then
    echo "$file no longer includes $inc: strike it from the exceptions"; status=1
  fi
done <<< "$kavo_exceptions"
exit $status
