#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Shelvar need.
# Idempotent: packages already present are skipped, and apt is not touched at all
# when nothing is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql
  qt6-charts-dev libqt6opengl6-dev libxkbcommon-dev libqt6svg6 qt6-qpa-plugins
  libgl-dev libsodium-dev libzint-dev libxlsxwriter-dev libfreexl-dev libminizip-dev
  libsqlite3-dev libpq-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  postgresql zbar-tools poppler-utils xvfb xauth yaz libyaz-dev python3-xlwt
  fonts-noto-cjk
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
