# Shared by the build scripts: installs the Debian packages the project needs.
# Sourced, not run.

VOR_PACKAGES=(g++ cmake ninja-build ccache pkg-config git
              libgtest-dev libgmock-dev libbenchmark-dev libpcre2-dev
              libxml2-dev nettle-dev qt6-base-dev libxcb1-dev fonts-dejavu-core fonts-dejavu-extra fonts-liberation2 xvfb xauth xdotool x11-xkb-utils
              x11-utils openbox imagemagick desktop-file-utils clang libclang-rt-14-dev lld poppler-utils
              qt6-translations-l10n breeze-icon-theme libqt6svg6
              fusefat dosfstools exfat-fuse exfatprogs ibus dbus-daemon)

# Installs those of the given packages that are missing.
vor_install_packages() {
    local missing=()
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing missing packages: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

vor_install_deps() { vor_install_packages "${VOR_PACKAGES[@]}"; }

# Peers the benchmarks compare with, installed by scripts/bench.sh only (never
# for the tests): vim for the case conversion, a German UTF-8 locale so that
# GNU sort collates as our sort does, and two highlighting programs.
VOR_BENCH_PACKAGES=(vim locales highlight source-highlight)

vor_install_bench_peers() {
    vor_install_packages "${VOR_BENCH_PACKAGES[@]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$' || $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8
}

vor_jobs() { nproc 2>/dev/null || echo 2; }

# The editors the whole program is compared with under Xvfb, installed by
# scripts/bench_window.sh only (never for the tests), with what runs them
# there: a session bus and the X tools.
VOR_WINDOW_PEERS=(featherpad gedit geany kate dbus dbus-user-session x11-utils)

vor_install_window_peers() { vor_install_packages "${VOR_WINDOW_PEERS[@]}"; }
