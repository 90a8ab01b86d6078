#!/bin/sh
# Checks that the Windows calls of os/ are given paths whole
# (windows::SystemPath), never in the ordinary form Wide alone makes, which
# stops at 260 characters unless the computer is set otherwise; Wine takes
# either, so only the source shows it. Prints each hit and fails when there
# is one. Usage: whole_paths_test.sh SOURCE_ROOT
set -eu
hits=$(grep -HnE '[A-Za-z]W\((windows::)?Wide\(' "$1"/os/windows/*.cpp || true)
if [ -n "$hits" ]; then
  echo "paths not made whole:"
  echo "$hits"
  exit 1
fi
echo "every path made whole"
