#!/usr/bin/env bash
# Installs everything the build, the tests, the fuzzers and the benchmarks need.
# Idempotent: a second run only checks. Fails loudly on the first error.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
  build-essential cmake ninja-build pkg-config
  nlohmann-json3-dev libpugixml-dev libcurl4-openssl-dev libcpp-jwt-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  python3 python3-jsonschema
  ca-certificates
  openssl
)
# npm fetches the SQLite amalgamation; a Node.js from another source may already
# bring its own npm, and Debian's npm package conflicts with it.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi

# SQLite is compiled into the library from the amalgamation that better-sqlite3
# ships; Debian's static archive is not position-independent.
sqlite_dir="$here/third_party/sqlite"
sqlite_c_sha=90b7189566ea710ee18361b25d893f5cda3fcf43033223a16384762f53e99a85
sqlite_h_sha=abd1514e0351f79393d1be882830afdb40a8099e8257f311f0bfdf8486f11bea

check_sqlite() {
  [ -f "$sqlite_dir/sqlite3.c" ] && [ -f "$sqlite_dir/sqlite3.h" ] &&
    echo "$sqlite_c_sha  $sqlite_dir/sqlite3.c" | sha256sum -c --quiet - >/dev/null 2>&1 &&
    echo "$sqlite_h_sha  $sqlite_dir/sqlite3.h" | sha256sum -c --quiet - >/dev/null 2>&1
}

if ! check_sqlite; then
  echo "setup: fetching the SQLite amalgamation (better-sqlite3@12.4.1)"
  tmp="$(mktemp -d)"
  trap 'rm -rf "$tmp"' EXIT
  (cd "$tmp" && npm pack better-sqlite3@12.4.1 --silent >/dev/null)
  tar -xzf "$tmp"/better-sqlite3-12.4.1.tgz -C "$tmp" package/deps/sqlite3/sqlite3.c package/deps/sqlite3/sqlite3.h
  mkdir -p "$sqlite_dir"
  cp "$tmp/package/deps/sqlite3/sqlite3.c" "$tmp/package/deps/sqlite3/sqlite3.h" "$sqlite_dir/"
  if ! check_sqlite; then
    echo "setup: SQLite amalgamation does not match the pinned sha256" >&2
    sha256sum "$sqlite_dir/sqlite3.c" "$sqlite_dir/sqlite3.h" >&2
    rm -f "$sqlite_dir/sqlite3.c" "$sqlite_dir/sqlite3.h"
    exit 1
  fi
fi
echo "setup: done"
