#!/usr/bin/env bash
# Developer entry point: installs what is missing, builds, runs the program or the tests.
#   ./dev.sh run     Release build, then start velmo
#   ./dev.sh test    sanitized build (ASan + UBSan), then every test through ctest, then the
#                    threaded render test alone under ThreadSanitizer
#   ./dev.sh build   Release build only
#   ./dev.sh bench   Release build, then every benchmark in bench/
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

configure_and_build() {
  local dir="$1"; shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$root" -B "$dir" -G Ninja "$@"
  fi
  cmake --build "$dir" -j "$jobs"
}

build_release() {
  configure_and_build "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DVELMO_TESTS=OFF
}

build_test() {
  configure_and_build "$root/build/test" -DCMAKE_BUILD_TYPE=Debug -DVELMO_SANITIZE=ON -DVELMO_BENCH=OFF
}

# Only the threaded render test and the libraries it links, with ThreadSanitizer; a race it
# reports stops the program at once with a failing exit code.
run_tsan_test() {
  configure_and_build "$root/build/tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMO_TSAN=ON
  # Some kernels place memory where ThreadSanitizer wants its shadow unless randomisation is off.
  local norandom=()
  if setarch "$(uname -m)" -R true 2>/dev/null; then
    norandom=(setarch "$(uname -m)" -R)
  fi
  TSAN_OPTIONS="halt_on_error=1" "${norandom[@]}" "$root/build/tsan/renderthreads_tsan"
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
    cd "$root/build/test"
    ctest --output-on-failure -j "$jobs" --timeout 600
    run_tsan_test
    ;;
  bench)
    install_packages
    build_release
    # The window benchmarks need a video driver; without a display SDL's dummy one serves.
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
      export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-dummy}"
    fi
    for b in "$root"/build/release/bench/*_bench; do
      [ -x "$b" ] && "$b"
    done
    ;;
  *)
    echo "usage: ./dev.sh run|test|build|bench" >&2
    exit 2
    ;;
esac
