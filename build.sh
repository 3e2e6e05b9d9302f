#!/usr/bin/env bash
# Quovel's two commands:
#   ./build.sh run [drawing]   install what is missing, build, and start the program (its
#                              report of the drawing where no display is there)
#   ./build.sh test            install what is missing, build with sanitizers, run every test
# Both compile the sources in batches (cmake/QvUnityBuild.cmake): a cold build without a
# compiler cache takes half the time, and an edit recompiles its batch, seconds beside the
# relinks that follow. CI builds both configurations as they stand here.
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake ninja-build ccache g++ lld pkg-config libgtest-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  qt6-image-formats-plugins libpolyclipping-dev zlib1g-dev libminizip-dev libexpat1-dev
  libjpeg-dev libtiff-dev libssl-dev uuid-dev libgif-dev locales)
# Stroke fonts that stand in for missing shape fonts of drawings; the tests read them too.
packages+=(hershey-fonts-data)
# TrueType glyphs through FreeType, faces found through fontconfig; the faces that stand in
# for the drawings' common ones and for CJK text (the tests draw with them; the window's
# menus and messages are Chinese and need the CJK face too). The tests see only these
# faces, through tests/data/fontconfig/fonts.conf.
packages+=(libfreetype-dev libfontconfig-dev fonts-liberation2 fonts-wqy-microhei)
# Right-to-left and shaped scripts: their order through FriBidi, their glyphs through
# HarfBuzz; the faces the tests draw Arabic, Hebrew and Devanagari with.
packages+=(libharfbuzz-dev libfribidi-dev fonts-dejavu-core fonts-lohit-deva)
# The mail command opens the desktop's mail program through xdg-email.
packages+=(xdg-utils)
# Only the tests need these: pdfinfo and pdftoppm read back the PDF pages the viewer writes.
test_packages=(poppler-utils)

# How long, in seconds, the package steps wait for another package manager (an update at
# boot, another install) to let go of its lock before they give up.
lock_timeout=300

# Reads the package lists anew. apt-get does not wait for the lists' lock, so the wait
# is here: while another package manager holds it, say so and try again.
update_package_lists() {
  local log deadline=$((SECONDS + lock_timeout))
  log=$(mktemp)
  until $sudo apt-get update >"$log" 2>&1; do
    local held
    held=$(grep -m1 -o "Could not get lock .*" "$log") && [ "$SECONDS" -lt "$deadline" ] || {
      cat "$log" >&2
      rm -f "$log"
      return 1
    }
    echo "Waiting for the package lists: $held" >&2
    sleep 5
  done
  cat "$log"
  rm -f "$log"
}

# Installs what is missing of the packages named. apt-get waits for the package lock
# itself and says that it is waiting.
install_missing() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    update_package_lists
    DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout="$lock_timeout" install -y \
      --no-install-recommends "${missing[@]}"
  fi
}

# The tests check that formatting ignores a process locale with a decimal comma.
ensure_test_locale() {
  locale -a 2>/dev/null | grep -qix 'de_DE.utf-\?8' && return
  echo "de_DE.UTF-8 UTF-8" | $sudo tee -a /etc/locale.gen >/dev/null
  $sudo locale-gen de_DE.UTF-8
}

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
jobs=$(nproc 2>/dev/null || echo 2)

case "${1:-}" in
  run)
    shift
    install_missing "${packages[@]}"
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_BUILD_TESTS=OFF \
      -DQV_UNITY_BUILD=ON
    cmake --build build/release --parallel "$jobs"
    # Without a display the window cannot open: report what the toolkit reads instead.
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
      echo "No display: reporting the drawing instead of opening the window." >&2
      exec build/release/quovel --report "$@"
    fi
    exec build/release/quovel "$@"
    ;;
  test)
    install_missing "${packages[@]}" "${test_packages[@]}"
    ensure_test_locale
    cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON -DQV_UNITY_BUILD=ON
    cmake --build build/test --parallel "$jobs"
    ctest --test-dir build/test --output-on-failure --parallel "$jobs"
    ;;
  *)
    echo "usage: $0 run [drawing] | test" >&2
    exit 2
    ;;
esac
