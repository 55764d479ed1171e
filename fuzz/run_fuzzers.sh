#!/usr/bin/env bash
# Runs every fuzz target at once: first over its seeds and its kept crash inputs, then fuzzing for
# the given seconds. Fails when any target finds a crash, a leak, undefined behaviour or a hang.
#   fuzz/run_fuzzers.sh <fuzz build folder> <seconds> [extra document seed files...]
# A target's seeds: fuzz/corpus/<target>/, what make_fuzz_seeds writes, and the matching files of
# tests/data. Its kept crash inputs: fuzz/regressions/<target>/. New finds go to
# <build>/fuzz-run/<target>/ (crash-*, leak-*, timeout-* files and the log).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "$1" && pwd)"
seconds="$2"
shift 2

seeds="$build/seeds"
rm -rf "$seeds" "$build/fuzz-run"
mkdir -p "$seeds/fuzz_document"
"$build/fuzz/make_fuzz_seeds" "$seeds"
for extra in "$@"; do cp "$extra" "$seeds/fuzz_document/"; done

# tests/data files that seed a target, by the target's name.
data_seeds() {
  case "$1" in
    fuzz_image_jpg) ls "$root"/tests/data/images/*.jpg ;;
    fuzz_image_*) ls "$root"/tests/data/images/*."${1#fuzz_image_}" 2>/dev/null || true ;;
    fuzz_psd) ls "$root"/tests/data/images/*.psd ;;
    fuzz_stringtable) ls "$root"/tests/data/strings/* ;;
    fuzz_legacy_document) ls "$root"/tests/data/legacy/*.kavo ;;
    # The smallest of the fonts the build tools install.
    fuzz_glyph_outline) ls /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf 2>/dev/null || true ;;
  esac
}

# The readers that take a path get their input as a file; memory makes writing it cheap.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
pids=()
names=()
for program in "$build"/fuzz/fuzz_*; do
  [ -x "$program" ] || continue
  name="$(basename "$program")"
  work="$build/fuzz-run/$name"
  mkdir -p "$work/corpus" "$seeds/$name"
  for file in $(data_seeds "$name"); do cp "$file" "$seeds/$name/"; done
  dirs=("$work/corpus" "$seeds/$name")
  for kept in "$root/fuzz/corpus/$name" "$root/fuzz/regressions/$name"; do
    [ -d "$kept" ] && dirs+=("$kept")
  done
  "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 -print_final_stats=1 \
    -artifact_prefix="$work/" "${dirs[@]}" >"$work/log" 2>&1 &
  pids+=("$!")
  names+=("$name")
done

failed=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    echo "fuzz: ${names[$i]} passed ($(grep -o 'stat::number_of_executed_units: [0-9]*' "$build/fuzz-run/${names[$i]}/log" | grep -o '[0-9]*$') runs)"
  else
    failed=1
    echo "fuzz: ${names[$i]} FAILED; its log, $build/fuzz-run/${names[$i]}/log, ends:"
    tail -n 40 "$build/fuzz-run/${names[$i]}/log"
  fi
done
exit "$failed"
