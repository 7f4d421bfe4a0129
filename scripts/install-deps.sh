#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
# With --bench also those the benchmarks compare with or make their files by;
# with --fuzz the compiler and run-time of the fuzz targets.
set -euo pipefail

packages=(
  cmake g++ ninja-build pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  libjxr-dev libjxr-tools
  libzip-dev libdeflate-dev zip unzip
  libcurl4-openssl-dev python3-pyftpdlib
  qt6-base-dev libsecret-1-dev gnome-keyring dbus xdg-utils
  wordnet-base
  libgraphicsmagick++1-dev graphicsmagick chromium
)
if [ "${1:-}" = "--bench" ]; then
  packages+=(libreoffice-writer-nogui libreoffice-calc-nogui libreoffice-impress-nogui unrtf html2text ripgrep catdoc antiword libwpd-tools)
elif [ "${1:-}" = "--fuzz" ]; then
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
