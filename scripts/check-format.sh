#!/usr/bin/env bash
# Fails when a C++ file of the tree (tracked, or new and not ignored) differs from the
# repository's .clang-format; `make format` mends it.
set -euo pipefail
cd "$(dirname "$0")/.."
# Only the "FILE:LINE:COLUMN: warning" lines name files; the excerpts under them do not.
bad=$(git ls-files --cached --others --exclude-standard '*.cpp' '*.hpp' | xargs -r clang-format --dry-run 2>&1 |
  grep -oE '^[^:]+:[0-9]+:[0-9]+: (warning|error)' | cut -d: -f1 | sort -u || true)
if [ -n "$bad" ]; then
  echo "These files are not formatted (run make format):"
  echo "$bad"
  exit 1
fi
