#!/usr/bin/env bash
# Fails when a folder includes a header of a layer above it, or when code outside platform/
# includes a system header of the platform (SDL, X11, POSIX, Linux).
set -u
root="${1:-.}"
cd "$root" || exit 2

# Layer rank: a folder may include only folders of the same or a lower rank.
rank() {
  case "$1" in
    platform) echo 0 ;;
    framework/core) echo 1 ;;
    framework/graphics) echo 2 ;;
    framework/gui) echo 3 ;;
    lib_kavo) echo 4 ;;
    scripting) echo 5 ;;
    app|library|legacy) echo 6 ;;
    vantor) echo 100 ;;
    *) echo -1 ;;
  esac
}

folder_of() {
  case "$1" in
    framework/*) echo "$1" | cut -d/ -f1-2 ;;
    *) echo "$1" | cut -d/ -f1 ;;
  esac
}

status=0
for dir in platform framework/core framework/graphics framework/gui lib_kavo scripting app library legacy vantor; do
  [ -d "$dir" ] || continue
  own=$(rank "$dir")
  while IFS= read -r line; do
    file=${line%%:*}
    inc=$(echo "$line" | sed -E 's/.*#include *"([^"]+)".*/\1/')
    target=$(folder_of "$inc")
    trank=$(rank "$target")
    [ "$trank" -lt 0 ] && continue
    if [ "$dir" = vantor ] && [ "$target" != vantor ] && [ "$target" != platform ]; then
      echo "$file includes $inc: vantor stands apart"; status=1
    elif [ "$dir" != vantor ] && [ "$target" = vantor ]; then
      echo "$file includes $inc: only vantor may include vantor"; status=1
    elif [ "$trank" -gt "$own" ] && [ "$target" != vantor ]; then
      echo "$file includes $inc: a lower layer includes a higher one"; status=1
    fi
  done < <(grep -rn --include='*.h' --include='*.cpp' -E '^\s*#\s*include\s*"' "$dir" 2>/dev/null)
  if [ "$dir" != platform ]; then
    hits=$(grep -rln --include='*.h' --include='*.cpp' -E '^\s*#\s*include\s*<(SDL|X11/|unistd\.h|sys/|dirent\.h|fcntl\.h|spawn\.h|dlfcn\.h|pthread\.h)' "$dir" 2>/dev/null)
    if [ -n "$hits" ]; then
      echo "system headers outside platform/: $hits"; status=1
    fi
  fi
done
exit $status
