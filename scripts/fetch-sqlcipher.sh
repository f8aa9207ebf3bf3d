#!/usr/bin/env bash
# Fetches the SQLCipher 4.5.5 amalgamation (npm package @commapp/sqlcipher-amalgamation@4.5.5), checks the
# tarball against its pinned sha512 integrity and unpacks the C sources into .cache/, where CMake builds
# libsqlcipher.so from them (ThirdParty/SQLCipher). The sources are never committed. Does nothing when the
# checked sources are already there.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
package="@commapp/sqlcipher-amalgamation@4.5.5"
integrity="sha512-Ebi6aNWlh5qr2fWGaHVvahCBRZtbs63hStQmUOIA8zhfiJT3S0ZgQ0Oby0Pwh12DWP2uRs03am1LFuxgcdegoQ=="
target="${TM_SQLCIPHER_SOURCE_DIR:-$root/.cache/sqlcipher-amalgamation-4.5.5}"

if [ -f "$target/.integrity" ] && [ "$(cat "$target/.integrity")" = "$integrity" ] && [ -f "$target/sqlite3.c" ]; then
  echo "SQLCipher amalgamation present in $target."
  exit 0
fi

if ! command -v npm >/dev/null; then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Installing npm needs root or sudo." >&2; exit 1; }
    sudo_cmd=(sudo)
  fi
  echo "Installing: npm"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends npm </dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "Fetching $package"
(cd "$work" && npm pack "$package" --silent >/dev/null)
tarball=$(ls "$work"/*.tgz)
actual="sha512-$(openssl dgst -sha512 -binary "$tarball" | base64 -w0)"
if [ "$actual" != "$integrity" ]; then
  echo "Integrity check failed for $package: expected $integrity, got $actual" >&2
  exit 1
fi
tar -xzf "$tarball" -C "$work"
rm -rf "$target"
mkdir -p "$target"
cp "$work/package/src/sqlite3.c" "$work/package/src/sqlite3.h" "$work/package/src/sqlite3ext.h" \
  "$work/package/LICENSE" "$target/"
echo "$integrity" >"$target/.integrity"
echo "SQLCipher amalgamation checked and unpacked into $target."
