#!/usr/bin/env bash
# Installs the Debian packages that are missing, without questions. Runs as root or through sudo.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/packages.sh"

# The SQLCipher 4 engine is built from a checked source package. Without it the program still builds and runs
# on the other engines, and the tests that need it say they were skipped.
fetch_sqlcipher() {
  "$here/fetch-sqlcipher.sh" || echo "warning: the SQLCipher 4.5.5 source could not be fetched; libsqlcipher.so is not built." >&2
}

missing=()
for pkg in "${TM_PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$pkg")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "All required packages are installed."
  fetch_sqlcipher
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Installing ${missing[*]} needs root or sudo." >&2; exit 1; }
  sudo_cmd=(sudo)
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
fetch_sqlcipher
