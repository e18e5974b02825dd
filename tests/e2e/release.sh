#!/usr/bin/env bash
# An installer made by scripts/package.sh for another release, installed through its window on a
# private X display with a window manager (Linux natively as an unprivileged user with a scratch
# home; Windows under Wine in a drawing prefix of its own): the window must show the release,
# and the install must record it, lay out its version folder with the release's own file, and start
# its product.
# Usage: release.sh linux|win <build tree> <installer> <product version X.Y.Z> <file of the release>
set -uo pipefail
build=$(realpath "$2")
installer=$(realpath "$3")
version=$4
release_file=$5
. "$(dirname "$(readlink -f "$0")")/lib.sh"

e2e_platform "$1" release wine-release
e2e_artifacts "$tree/release"
e2e_user_desktop
e2e_start_display
e2e_read_places
e2e_on_wine && e2e_wine_fresh
# The views as the window draws them for this release's version.
TW_HARNESS_VERSION=$version e2e_references welcome finished

e2e_step "interactive install of $version"
e2e_install_interactively "$installer" "$installed/$version/tarnwickbrowser" "$version"
e2e_launch
e2e_check_state "$version" '<missing>' "after installing $version"
[ -f "$installed/$version/$release_file" ] || e2e_fail "the release's own file $version/$release_file was not installed"
e2e_stop_product
echo "release $version installed"
