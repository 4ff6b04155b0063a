#!/usr/bin/env bash
# Installs the Debian packages that building and testing ZIRT needs. Idempotent and quiet: as root it
# installs only what is missing; as another user it names what is missing and fails.
set -euo pipefail

# groff-base: the install test renders the manual page to check it. libssl-dev: TLS sockets;
# ca-certificates: the trusted roots a host's certificate is checked against. zlib1g-dev:
# compressed host streams. clang and libclang-rt-dev (libFuzzer's and the sanitizers' runtimes,
# libclang_rt.fuzzer*, for the distribution's clang): the fuzz preset.
packages=(cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev libncurses-dev groff-base
    libssl-dev ca-certificates zlib1g-dev clang libclang-rt-dev)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: missing packages: ${missing[*]} (run this script as root)" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq >/dev/null
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
