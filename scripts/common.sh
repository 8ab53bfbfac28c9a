# Shared by the build scripts: installs the Debian packages the project needs.
# Sourced, not run.

VOR_PACKAGES=(g++ cmake ninja-build ccache pkg-config git
              libgtest-dev libgmock-dev libbenchmark-dev libpcre2-dev
              libxml2-dev qt6-base-dev fonts-dejavu-core fonts-liberation2 xvfb xauth xdotool
              imagemagick desktop-file-utils)

vor_install_deps() {
    local missing=()
    local p
    for p in "${VOR_PACKAGES[@]}"; do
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
