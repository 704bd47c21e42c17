#!/usr/bin/env bash
# Builds the Debian package sparkbench_VERSION_ARCH.deb in the project folder from a clean copy
# of the tree (tracked and new files, no build folders), so nothing of a developer's builds
# leaks in. The version and date come from the project() line of CMakeLists.txt; the Debian
# changelog is written from them here.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
version=$(sed -n 's/^project(Sparkbench VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
date=$(sed -n 's/^set(SPARKBENCH_RELEASE_DATE "\([0-9-]*\)")/\1/p' CMakeLists.txt)
[ -n "$version" ] && [ -n "$date" ] || { echo "build-deb: no version or date in CMakeLists.txt" >&2; exit 1; }
maintainer=$(sed -n 's/^Maintainer: //p' debian/control)

work="$top/build-deb"
rm -rf "$work"
mkdir -p "$work/src"
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
  tar --null -T - -cf - | tar -xf - -C "$work/src"

cat > "$work/src/debian/changelog" <<CHANGES
sparkbench ($version) unstable; urgency=medium

  * Release $version.

 -- $maintainer  $(date -u -R -d "$date 12:00")
CHANGES

jobs=${JOBS:-$(nproc)}
# ccache, when installed, serves this build too. debhelper points HOME at a folder of its own,
# so the cache folder is named here; paths are hashed relative to the copy of the tree.
if command -v ccache >/dev/null; then
  CCACHE_DIR=${CCACHE_DIR:-$(ccache --get-config cache_dir)}
  export CCACHE_DIR CCACHE_BASEDIR="$work/src" CCACHE_NOHASHDIR=1
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi
(cd "$work/src" &&
  DEB_BUILD_OPTIONS="noautodbgsym parallel=$jobs" dpkg-buildpackage -b -us -uc >"$work/build.log" 2>&1) ||
  { tail -n 40 "$work/build.log" >&2; echo "build-deb: dpkg-buildpackage failed; see $work/build.log" >&2; exit 1; }

arch=$(dpkg --print-architecture)
deb="sparkbench_${version}_${arch}.deb"
cp "$work/$deb" "$top/$deb"
echo "$top/$deb"
