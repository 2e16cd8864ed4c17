#!/usr/bin/env bash
# Installs the Debian packages needed to build, test and run both programs.
# Safe to run again: packages already present are not touched.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  qt6-base-dev libqt6sql6-psql fonts-dejavu-core
  libcurl4-openssl-dev ca-certificates
  libarchive-dev zlib1g-dev libb2-dev
  postgresql postgresql-common libpq-dev python3 pgbouncer
  libgtest-dev
  tzdata
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
