#!/usr/bin/env bash
# Fails when libvantor.so exports a name outside its export list, carries a run path, or needs a
# library other than GL, GLU, GLEW, FTGL, zlib and the C and C++ runtime (and, in the checked
# build, the sanitizer runtimes).
set -u
library="$1"
status=0

exported='^(VT|B[A-Z]|GEOM|ELEM_|MEM_|MAT_|MATH_|QB_|CQB_|gMemAllocFailed|gXMLStringRes|MakeUuidString|VertLinkEdgeWalker|FilteredNoise|ComputeInset|QV_Srand|QV_Rand)'
special='^(vtable|typeinfo|typeinfo name) for (VT|B[A-Z]|GEOM$|CQB_)'
names=$(nm -D --defined-only -C "$library" | sed -E 's/^[0-9a-f]+ [A-Za-z] //') || exit 2
[ -n "$names" ] || { echo "no exported names"; exit 1; }
while IFS= read -r name; do
  if ! [[ $name =~ $exported || $name =~ $special ]]; then
    echo "exported but not in the export list: $name"
    status=1
  fi
done <<< "$names"

dynamic=$(readelf -d "$library") || exit 2
if grep -Eq '\((RPATH|RUNPATH)\)' <<< "$dynamic"; then
  echo "carries a run path"
  status=1
fi
allowed='^(libGL|libGLU|libGLEW|libftgl|libz|libc|libm|libgcc_s|libstdc\+\+|ld-linux[^ ]*|libasan|libubsan)\.so'
while IFS= read -r needed; do
  if ! [[ $needed =~ $allowed ]]; then
    echo "needs a library outside the list: $needed"
    status=1
  fi
done < <(sed -nE 's/.*\(NEEDED\).*\[(.*)\]/\1/p' <<< "$dynamic")
exit $status
