# Shared by the build scripts: installs the Debian packages the project needs.
# Sourced, not run.

VOR_PACKAGES=(g++ cmake ninja-build ccache pkg-config git
              libgtest-dev libgmock-dev libbenchmark-dev libpcre2-dev
              libxml2-dev qt6-base-dev fonts-dejavu-core xvfb xauth xdotool
              clang libclang-rt-14-dev)

# The peers the benchmarks compare with, installed by the benchmark script
# only (never by the tests).
VOR_BENCH_PACKAGES=(vim)

# Installs the given packages, or VOR_PACKAGES without arguments, when
# missing.
vor_install_deps() {
    local missing=()
    local p
    local wanted=("$@")
    [ ${#wanted[@]} -eq 0 ] && wanted=("${VOR_PACKAGES[@]}")
    for p in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing missing packages: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

vor_jobs() { nproc 2>/dev/null || echo 2; }
