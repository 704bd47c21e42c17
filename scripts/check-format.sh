#!/usr/bin/env bash
# Fails when a tracked C++ file differs from the repository's .clang-format; `make format` mends it.
set -euo pipefail
cd "$(dirname "$0")/.."
bad=$(git ls-files '*.cpp' '*.hpp' | xargs -r clang-format --dry-run 2>&1 | grep -o '^[^:]*:' | sort -u || true)
if [ -n "$bad" ]; then
  echo "These files are not formatted (run make format):"
  echo "$bad" | tr -d ':'
  exit 1
fi
