#!/usr/bin/env bash
# Installs the Debian packages of the browser build and its tests: emscripten, the Node
# module its optimizer needs (acorn), Node itself, chromium, and openssl (the https test
# makes a certificate of its own). Kept apart from
# install-deps.sh so that the desktop commands stay quick. Uses sudo when not run as root.
set -euo pipefail

packages=(emscripten node-acorn nodejs chromium openssl nlohmann-json3-dev libmsgpack-cxx-dev)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
