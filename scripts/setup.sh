#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build and test the plugin: the Debian packages of the
# build and the Node packages of the test peers (from the committed lockfile).
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
	build-essential cmake ninja-build pkg-config
	libprotobuf-dev protobuf-compiler
	libcurl4-openssl-dev libwebsockets-dev libssl-dev zlib1g-dev
	libpng-dev libjpeg62-turbo-dev nlohmann-json3-dev
	libgtest-dev libgmock-dev libbenchmark-dev
	clang libclang-rt-dev
	python3 python3-clang  # python3-clang: the libclang reader of the plugin's source checks
	g++-mingw-w64-x86-64  # the syntax-only Windows compile of the plugin's Windows-only code
	chromium  # the system browser of the sign-in's end-to-end test
)

missing=()
for p in "${PACKAGES[@]}"; do
	dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ! command -v node >/dev/null 2>&1; then
	missing+=(nodejs npm)
fi

if [ ${#missing[@]} -gt 0 ]; then
	echo "setup: installing ${missing[*]}"
	SUDO=""
	[ "$(id -u)" -eq 0 ] || SUDO="sudo"
	$SUDO apt-get update -qq
	DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ ! -d Tests/Peers/node_modules ] || [ Tests/Peers/package-lock.json -nt Tests/Peers/node_modules/.package-lock.json ]; then
	echo "setup: installing the test peers' Node packages"
	(cd Tests/Peers && npm ci --no-audit --no-fund --loglevel=error)
fi
