#!/usr/bin/env bash
# Installs the built library into a temporary prefix and builds the example
# host against it the two ways an outside project would: find_package(vorn)
# and pkg-config. Checks that the tree holds only what a host needs, that the
# package asks the host for nothing beyond libvorn itself, that both hosts
# run the sample well, and what moving the installed tree asks of each.
#
# usage: install_test.sh CMAKE GENERATOR BUILD_DIR SOURCE_DIR CC LIBDIR VERSION [HOST_FLAG...]
# HOST_FLAGs go to the host's compile and link lines (a sanitizer build's
# instrumented library needs a host built with the same runtime).
set -euo pipefail
cmake="$1" generator="$2" build="$3" source="$4" cc="$5" libdir="$6" version="$7"
shift 7
host_flags=("$@")

fail() { echo "FAIL: $*" >&2; exit 1; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
prefix="$tmp/prefix"

"$cmake" --install "$build" --prefix "$prefix" >/dev/null

# What is installed: the library and its links, the header, the package, the
# pkg-config file, the reference pages; nothing of tests, benchmarks, fuzzers.
while IFS= read -r f; do
  case "$f" in
    include/vorn.h | "$libdir"/libvorn.so | "$libdir"/libvorn.so.1 | "$libdir/libvorn.so.$version") ;;
    "$libdir"/cmake/vorn/vornConfig.cmake | "$libdir"/cmake/vorn/vornConfigVersion.cmake) ;;
    "$libdir"/cmake/vorn/vornTargets.cmake | "$libdir"/cmake/vorn/vornTargets-*.cmake) ;;
    "$libdir"/pkgconfig/vorn.pc | share/doc/vorn/*) ;;
    *) fail "unexpected installed file $f" ;;
  esac
done < <(cd "$prefix" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort)
[ "$(readlink "$prefix/$libdir/libvorn.so")" = libvorn.so.1 ] || fail "libvorn.so does not link to libvorn.so.1"
[ "$(readlink "$prefix/$libdir/libvorn.so.1")" = "libvorn.so.$version" ] || fail "libvorn.so.1 does not link to libvorn.so.$version"
for doc in README.md units.md measured-card.md design-format.md design-format.schema.json validation.md \
  failure-model.md linking.md; do
  [ -f "$prefix/share/doc/vorn/$doc" ] || fail "share/doc/vorn/$doc is not installed"
done
soname=$(readelf -d "$prefix/$libdir/libvorn.so.$version" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = libvorn.so.1 ] || fail "SONAME is '$soname'"

# The package's interface names libvorn alone: the libraries linked into it
# are not the host's business, and their -dev packages need not be installed.
if grep -q INTERFACE_LINK_LIBRARIES "$prefix/$libdir"/cmake/vorn/vornTargets*.cmake; then
  fail "the CMake package passes link dependencies on to hosts"
fi
export PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig"
unset PKG_CONFIG_LIBDIR LD_LIBRARY_PATH
pc_libs=$(pkg-config --libs vorn)
[ "$(echo "$pc_libs" | sed 's/-L[^ ]*//g' | xargs)" = "-lvorn" ] || fail "pkg-config --libs vorn gives '$pc_libs'"
[ "$(pkg-config --modversion vorn)" = "$version" ] || fail "vorn.pc has version $(pkg-config --modversion vorn)"

run_host() {  # $1: host binary, $2: name of the leg
  local out svg="$tmp/$2.svg"
  out=$("$1" "$source/examples/sample_well.vorn" "$source/examples/sample_card.txt" "$svg") ||
    fail "$2: the host failed"
  # Here-strings: under pipefail, grep -q stopping early could fail a pipe.
  grep -qx "libvorn ${version}\.[0-9]*" <<<"$out" || fail "$2: the library reports another version: $(echo "$out" | head -1)"
  grep -q "^cards drawn in" <<<"$out" || fail "$2: no plot"
  grep -q "</svg>" "$svg" || fail "$2: the plot is not complete"
  echo "$2: ok"
}

# find_package: the imported target brings the include directory and the
# library; CMake's own build rpath lets the host run from its build tree.
"$cmake" -S "$source/tests/install/consumer" -B "$tmp/consumer" -G "$generator" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER="$cc" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_FLAGS="${host_flags[*]}" -DCMAKE_EXE_LINKER_FLAGS="${host_flags[*]}" \
  -DVORN_EXAMPLE_SOURCE="$source/examples/host.c" >"$tmp/configure.log" 2>&1 ||
  { cat "$tmp/configure.log"; fail "find_package(vorn) failed"; }
grep -q "vorn package version $version" "$tmp/configure.log" || fail "find_package found another version"
"$cmake" --build "$tmp/consumer" >"$tmp/build.log" 2>&1 || { cat "$tmp/build.log"; fail "the find_package host does not build"; }
run_host "$tmp/consumer/host" find_package

# What the version file accepts: a request for the installed major version
# that is not newer than the installed one (with 1.0.3: 1, 1.0 and 1.0.3,
# not 1.0.4, 1.1 or 2), and exactly the requests README names, for the
# version it names.
IFS=. read -r major minor patch <<<"$version"
accepted=("$major" "$major.$minor" "$version")
refused=("$major.$minor.$((patch + 1))" "$major.$((minor + 1))" "$((major + 1))")
readme=$(tr -s ' \n' '  ' <"$source/README.md")
[[ "$readme" == *"The version file"*"find it, while"*"do not."* ]] ||
  fail "README does not say which find_package requests the version file accepts"
clause=${readme#*The version file}
clause=${clause%%do not.*}
[[ "$clause" == *"with $version installed"* ]] || fail "README's version example is not of version $version"
readme_requests() { grep -o 'find_package(vorn [0-9.]*)' <<<"$1" | sed 's/find_package(vorn //; s/)$//'; }
mapfile -t readme_accepted < <(readme_requests "${clause%%find it, while*}")
mapfile -t readme_refused < <(readme_requests "${clause#*find it, while}")
[ "${#readme_accepted[@]}" -gt 0 ] && [ "${#readme_refused[@]}" -gt 0 ] ||
  fail "README names no find_package request that is found, or none that is not"
accepted+=("${readme_accepted[@]}")
refused+=("${readme_refused[@]}")
"$cmake" -S "$source/tests/install/version_check" -B "$tmp/version-check" -G "$generator" \
  -DCMAKE_PREFIX_PATH="$prefix" "-DVORN_REQUESTS=$(IFS=';'; echo "${accepted[*]};${refused[*]}")" \
  >"$tmp/version-check.log" 2>&1 || { cat "$tmp/version-check.log"; fail "the version check does not configure"; }
for request in "${accepted[@]}"; do
  grep -q -- "request $request: found" "$tmp/version-check.log" ||
    { cat "$tmp/version-check.log"; fail "find_package(vorn $request) does not find version $version"; }
done
for request in "${refused[@]}"; do
  grep -q -- "request $request: not found" "$tmp/version-check.log" ||
    { cat "$tmp/version-check.log"; fail "find_package(vorn $request) finds version $version"; }
done
echo "version file: ok"

# pkg-config: a plain compiler line; the prefix is not on the loader's path,
# so the host is run with LD_LIBRARY_PATH as any host of a private prefix is.
# shellcheck disable=SC2046
"$cc" -std=c99 -Wall -Wextra -Werror "${host_flags[@]}" $(pkg-config --cflags vorn) \
  "$source/examples/host.c" -o "$tmp/host-pc" $(pkg-config --libs vorn) -lm ||
  fail "the pkg-config host does not build"
LD_LIBRARY_PATH="$prefix/$libdir" run_host "$tmp/host-pc" pkg-config

# The installed tree moved elsewhere. The CMake host built before the move
# carries the old prefix as its run path, so it must be rebuilt (or run with
# LD_LIBRARY_PATH); configured again, find_package finds the moved tree, and
# pkg-config follows it at once, vorn.pc finding its prefix from where it lies.
moved="$tmp/moved"
mv "$prefix" "$moved"
runpath=$(readelf -d "$tmp/consumer/host" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
case ":$runpath:" in
  *":$prefix/$libdir:"*) ;;
  *) fail "the find_package host's run path '$runpath' does not name the prefix it was built against" ;;
esac
"$cmake" -S "$source/tests/install/consumer" -B "$tmp/consumer-moved" -G "$generator" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER="$cc" -DCMAKE_PREFIX_PATH="$moved" \
  -DCMAKE_C_FLAGS="${host_flags[*]}" -DCMAKE_EXE_LINKER_FLAGS="${host_flags[*]}" \
  -DVORN_EXAMPLE_SOURCE="$source/examples/host.c" >"$tmp/configure-moved.log" 2>&1 ||
  { cat "$tmp/configure-moved.log"; fail "find_package(vorn) does not find the moved tree"; }
"$cmake" --build "$tmp/consumer-moved" >"$tmp/build-moved.log" 2>&1 ||
  { cat "$tmp/build-moved.log"; fail "the find_package host does not build against the moved tree"; }
run_host "$tmp/consumer-moved/host" find_package-moved
export PKG_CONFIG_PATH="$moved/$libdir/pkgconfig"
pc_dir=$(pkg-config --libs-only-L vorn | sed 's/^ *-L//; s/ *$//')
[ -n "$pc_dir" ] && [ "$(cd "$pc_dir" && pwd -P)" = "$(cd "$moved/$libdir" && pwd -P)" ] ||
  fail "pkg-config --libs vorn does not follow the moved tree: $(pkg-config --libs vorn)"
LD_LIBRARY_PATH="$moved/$libdir" run_host "$tmp/host-pc" pkg-config-moved
