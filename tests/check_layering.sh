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
    app|legacy)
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
  done < <(grep -rn "${excluded[@]}" --include='*.h' --include='*.cpp' -E '^\s*#\s*include\s*"' "$dir" 2>/dev/null)
  if [ "$dir" != platform ] && [ "${dir#platform/}" = "$dir" ]; then
    hits=$(grep -rln --include='*.h' --include='*.cpp' -E '^\s*#\s*include\s*<(SDL|X11/|unistd\.h|sys/|dirent\.h|fcntl\.h|spawn\.h|dlfcn\.h|pthread\.h)' "$dir" 2>/dev/null)
    if [ -n "$hits" ]; then
      echo "system headers outside platform/: $hits"; status=1
    fi
  fi
done
exit $status
