#!/usr/bin/env bash
# Developer entry point: installs what is missing, builds, runs the program or the tests.
#   ./dev.sh run     Release build of the program (GCC), then start velmo
#   ./dev.sh test    sanitized build with clang 14 (ASan + UBSan), then every test through ctest;
#                    the fuzz targets over their seeds and for 20 seconds each; the GCC Release
#                    build of everything (program and benchmarks), which must not warn; an install
#                    into a temporary prefix, started from another folder; then the threaded
#                    render test and the export window's test alone under ThreadSanitizer
#   ./dev.sh build   Release build of the program only
#   ./dev.sh bench   Release build of the benchmarks, then every benchmark in bench/
#   ./dev.sh install PREFIX   Release build, then installs velmo into PREFIX
# VELMO_JOBS sets the number of build jobs (default: every core).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
jobs="${VELMO_JOBS:-$(nproc 2>/dev/null || echo 4)}"

packages=(
  cmake ninja-build pkg-config ccache g++
  liblua5.1-0-dev libtolua++5.1-dev zlib1g-dev libpng-dev libjpeg62-turbo-dev libfreetype-dev libfontconfig-dev
  libagg-dev libwxgtk3.2-dev libexpat1-dev libbox2d-dev libcivetweb-dev civetweb
  libpotrace-dev potrace portaudio19-dev libsndfile1-dev
  libglew-dev libftgl-dev libglu1-mesa-dev libosmesa6-dev libsdl2-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  librubberband-dev libxi-dev libgtest-dev libgmock-dev libbenchmark-dev libcairo2-dev
  xvfb xauth fonts-dejavu-core python3-yaswfp xdg-utils
  clang-14 libclang-rt-14-dev
)

install_packages() {
  if dpkg -s "${packages[@]}" >/dev/null 2>&1; then
    return
  fi
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  echo "Installing the Debian packages the build needs..."
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${packages[@]}"
}

# configure <folder> <C compiler> <C++ compiler> <cmake options>...: a folder made with
# another compiler is made afresh.
configure() {
  local dir="$1" cc="$2" cxx="$3"; shift 3
  if [ -f "$dir/build.ninja" ] && ! grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=.*/$cxx\$" "$dir/CMakeCache.txt"; then
    rm -rf "$dir"
  fi
  if [ ! -f "$dir/build.ninja" ]; then
    CC="$cc" CXX="$cxx" cmake -S "$root" -B "$dir" -G Ninja "$@"
  fi
}

configure_release() {
  configure "$root/build/release" gcc g++ -DCMAKE_BUILD_TYPE=Release -DVELMO_TESTS=OFF
}

build_release() {
  configure_release
  cmake --build "$root/build/release" -j "$jobs" --target velmo
}

build_test() {
  configure "$root/build/test" clang-14 clang++-14 -DCMAKE_BUILD_TYPE=Debug -DVELMO_SANITIZE=ON -DVELMO_BENCH=OFF
  cmake --build "$root/build/test" -j "$jobs"
}

# Every target of the GCC Release build, benchmarks included: a compiler warning fails the test
# command, so both compilers stay warning-free.
check_gcc_build() {
  configure_release
  local log="$root/build/release/gcc-build.log"
  cmake --build "$root/build/release" -j "$jobs" 2>&1 | tee "$log"
  if grep -q "warning:" "$log"; then
    echo "The GCC Release build warns (see above)." >&2
    return 1
  fi
}

# The fuzz targets over their seeds (the example's saved document among them) and kept crash
# inputs, then fuzzing for 20 seconds, all at once.
run_fuzz_targets() {
  configure "$root/build/fuzz" clang-14 clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMO_FUZZ=ON
  cmake --build "$root/build/fuzz" -j "$jobs"
  local example
  example="$(mktemp -d)"
  "$root/build/test/examples/render_document" "$example" >/dev/null
  "$root/fuzz/run_fuzzers.sh" "$root/build/fuzz" 20 "$example/document.kavo"
  rm -rf "$example"
}

# Installs into a temporary prefix and starts the installed program from another folder: it
# must print and end as the program in the build folder does.
check_install() {
  local prefix elsewhere
  prefix="$(mktemp -d)"
  elsewhere="$(mktemp -d)"
  cmake --install "$root/build/release" --prefix "$prefix" >/dev/null
  # The program reads its Resources from the folder it is in, found through the link.
  if ! diff -r "$root/Resources" "$(dirname "$(readlink -f "$prefix/bin/velmo")")/Resources"; then
    echo "The installed program has no whole Resources folder beside it." >&2
    return 1
  fi
  # Each start gets a home of its own and no display: the program then reads its settings,
  # strings and pictures, says it needs a display and ends, and nothing reaches the real home.
  local expected actual homes
  homes="$(mktemp -d)"
  expected="$(cd "$root/build/release/app" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER \
    HOME="$homes/built" XDG_CONFIG_HOME="$homes/built/config" XDG_DATA_HOME="$homes/built/data" \
    ./velmo 2>&1; echo "exit $?")"
  actual="$(cd "$elsewhere" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER \
    HOME="$homes/installed" XDG_CONFIG_HOME="$homes/installed/config" XDG_DATA_HOME="$homes/installed/data" \
    "$prefix/bin/velmo" 2>&1; echo "exit $?")"
  rm -rf "$prefix" "$elsewhere" "$homes"
  if [ "$expected" != "$actual" ]; then
    printf 'The installed program differs.\nbuilt:\n%s\ninstalled:\n%s\n' "$expected" "$actual" >&2
    return 1
  fi
  echo "install: the installed program starts from another folder as the built one does"
}

# Only the threaded tests (the render threads and the export and batch windows' workers) and the libraries
# they link, with ThreadSanitizer; a race either reports stops it at once with a failing exit code.
run_tsan_test() {
  configure "$root/build/tsan" gcc g++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMO_TSAN=ON
  cmake --build "$root/build/tsan" -j "$jobs"
  # Some kernels place memory where ThreadSanitizer wants its shadow unless randomisation is off.
  local norandom=()
  if setarch "$(uname -m)" -R true 2>/dev/null; then
    norandom=(setarch "$(uname -m)" -R)
  fi
  local tsan_options="halt_on_error=1 suppressions=$root/tests/tsan.supp"
  TSAN_OPTIONS="$tsan_options" "${norandom[@]}" "$root/build/tsan/renderthreads_tsan"
  # The export window's tests open windows without a display.
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy TSAN_OPTIONS="$tsan_options" "${norandom[@]}" \
    "$root/build/tsan/exportwindow_tsan"
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy TSAN_OPTIONS="$tsan_options" "${norandom[@]}" \
    "$root/build/tsan/batchwindow_tsan"
}

cmd="${1:-}"
case "$cmd" in
  run)
    install_packages
    build_release
    shift
    exec "$root/build/release/app/velmo" "$@"
    ;;
  build)
    install_packages
    build_release
    ;;
  test)
    install_packages
    build_test
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
    (cd "$root/build/test" && ctest --output-on-failure -j "$jobs" --timeout 600)
    run_fuzz_targets
    check_gcc_build
    check_install
    run_tsan_test
    ;;
  install)
    if [ $# -ne 2 ]; then
      echo "usage: ./dev.sh install PREFIX" >&2
      exit 2
    fi
    install_packages
    build_release
    cmake --install "$root/build/release" --prefix "$2"
    ;;
  bench)
    install_packages
    configure_release
    cmake --build "$root/build/release" -j "$jobs"
    # The window benchmarks need a video driver; without a display SDL's dummy one serves.
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
      export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-dummy}"
    fi
    for b in "$root"/build/release/bench/*_bench; do
      [ -x "$b" ] && "$b"
    done
    ;;
  *)
    echo "usage: ./dev.sh run|test|build|bench|install PREFIX" >&2
    exit 2
    ;;
esac
