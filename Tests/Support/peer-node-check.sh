#!/usr/bin/env bash
# scripts/peer-node.sh as a table: which Node the test peers accept (an LTS release of at least the major version
# their package.json names), what it says of one it refuses, and that a supported machine node is the one chosen.
# Each case is a stand-in "node" that reports a version and an LTS codename as Node does, or prints what no Node
# prints.
#
#   bash peer-node-check.sh <source folder>
set -uo pipefail
root=$1
script="$root/scripts/peer-node.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
problems=()
minimum=$(bash "$script" --minimum) || problems+=("--minimum failed")
[ "$minimum" = 22 ] || problems+=("--minimum says '$minimum', not the 22 of Tests/Peers/package.json")

# name | what the stand-in prints ("" for a node that does not run) | accepted | what a refusal says
cases=(
	"debian-12|18.20.4 Hydrogen|no|older than the 22"
	"image-node-20|20.20.2 Iron|no|older than the 22"
	"current-not-lts|25.2.1 -|no|not an LTS release"
	"oldest-supported|22.12.0 Jod|yes|"
	"setup-s-own|24.24.0 Krypton|yes|"
	"broken|(fails)|no|does not run"
	# Not a Node at all: what it prints does not parse as a version and a codename.
	"hello-world|hello world|no|does not answer as Node does (it printed \"hello world\" for its version)"
	"version-form|v24.24.0 Krypton|no|does not answer as Node does"
	"two-parts|24.24 Krypton|no|does not answer as Node does"
	"no-codename|24.24.0|no|does not answer as Node does"
	"huge-major|99999999999999999999.0.0 Krypton|no|does not answer as Node does"
	"silent|(nothing)|no|does not"
)
for entry in "${cases[@]}"; do
	IFS='|' read -r name prints accepted says <<<"$entry"
	mkdir -p "$scratch/$name"
	if [ "$prints" = "(fails)" ]; then
		printf '#!/bin/sh\nexit 1\n' >"$scratch/$name/node"
	elif [ "$prints" = "(nothing)" ]; then
		printf '#!/bin/sh\nexit 0\n' >"$scratch/$name/node"
	else
		printf '#!/bin/sh\necho "%s"\n' "$prints" >"$scratch/$name/node"
	fi
	chmod +x "$scratch/$name/node"
	why=$(bash "$script" --supports "$scratch/$name/node" 2>&1) && got=yes || got=no
	[ "$got" = "$accepted" ] || problems+=("$name: accepted=$got, expected $accepted ($why)")
	if [ -n "$says" ] && ! grep -q "$says" <<<"$why"; then
		problems+=("$name: the refusal '$why' does not say '$says'")
	fi
	if [ "$accepted" = yes ]; then
		chosen=$(PATH="$scratch/$name:$PATH" bash "$script")
		[ "$chosen" = "$scratch/$name/node" ] || problems+=("$name: a supported machine node is not the one chosen (got $chosen)")
	fi
done

if [ ${#problems[@]} -gt 0 ]; then
	printf 'peer-node-check: %s\n' "${problems[@]}"
	exit 1
fi
echo "peer-node-check: OK"
