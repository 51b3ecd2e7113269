#!/usr/bin/env bash
# The browser build: WebAssembly through Debian's emscripten, served as our own page.
#
#   scripts/web.sh build [--debug]          libraries (once, cached) + the game -> build/web/
#   scripts/web.sh serve [--port N] [--lan]  serve build/web/ on 127.0.0.1:8080 (--lan: also on
#                                            this machine's network address, for a phone)
#   scripts/web.sh test                      browser tests in headless chromium (builds first)
#   scripts/web.sh bench                     load time, download sizes, frame rate in the page
#
# The libraries the game links (Bullet, Recast/Detour, FreeType, SQLite, SDL2) are built from
# Debian's source packages of the same versions as the installed -dev packages, once, into
# build/web-deps/<package>-<version>-em<emscripten version>/; a later build reuses them.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

usage() { sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; }

# Debian's emcc finds its JavaScript packages (acorn, ...) through NODE_PATH when the machine's
# node is not Debian's.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
export EM_NODE_JS="${EM_NODE_JS:-$(command -v node || echo /usr/bin/node)}"

DEPS=$ROOT/build/web-deps
OUT=$ROOT/build/web
CMAKE_BUILD=$ROOT/build/web-cmake
jobs=${GLOOPOLIS_WEB_JOBS:-$(nproc)}

log() { echo "web.sh: $*" >&2; }
die() { echo "web.sh: $*" >&2; exit 1; }

emscripten_version() { dpkg-query -W -f='${Version}' emscripten 2>/dev/null | sed 's/[^A-Za-z0-9.+]/_/g'; }

# The version of the installed -dev package built from source package $1 (same suite, so the
# same source version).
dev_version() { dpkg-query -W -f='${source:Version}' "$1" 2>/dev/null; }

# Makes `apt-get source` work: a deb-src entry for the suites the binary packages come from.
ensure_deb_src() {
    if apt-get indextargets 2>/dev/null | grep -q '^Identifier: Sources'; then return; fi
    local file=/etc/apt/sources.list.d/gloopolis-deb-src.sources
    log "adding Debian source entries ($file)"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    local suite
    suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
    $sudo tee "$file" >/dev/null <<EOF
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $suite $suite-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: $suite-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    $sudo apt-get update -qq
}

# fetch_source SOURCE VERSION -> prints the unpacked source folder (Debian patches applied).
fetch_source() {
    local src=$1 version=$2 work=$DEPS/src
    mkdir -p "$work"
    local upstream=${version#*:}
    upstream=${upstream%-*}
    local dir=$work/$src-$upstream
    if [ ! -f "$dir/.unpacked-$version" ]; then
        ensure_deb_src
        rm -rf "$dir"
        (cd "$work" && apt-get source -qq --download-only "$src=$version" >&2) ||
            die "cannot fetch Debian's source of $src $version"
        (cd "$work" && dpkg-source --no-check -x "${src}_${version#*:}.dsc" "$dir" >/dev/null) ||
            die "cannot unpack ${src}_${version#*:}.dsc"
        touch "$dir/.unpacked-$version"
    fi
    echo "$dir"
}

build_bullet() {  # SRC PREFIX
    local b=$1/web-build
    emcmake cmake -S "$1" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
        -DUSE_DOUBLE_PRECISION=ON -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF \
        -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF \
        -DINSTALL_LIBS=OFF
    # Debian's packaging names the double-precision libraries *-float64 (as the desktop links).
    cmake --build "$b" -j "$jobs" --target BulletDynamics-float64 BulletCollision-float64 LinearMath-float64
    mkdir -p "$2/lib" "$2/include/bullet"
    local lib
    for lib in BulletDynamics BulletCollision LinearMath; do
        cp "$b/src/$lib/lib$lib-float64.a" "$2/lib/lib$lib.a"
    done
    (cd "$1/src" && find . -name '*.h' -exec cp --parents {} "$2/include/bullet/" \;)
}

build_recast() {
    local b=$1/web-build
    emcmake cmake -S "$1" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
        -DRECASTNAVIGATION_DEMO=OFF -DRECASTNAVIGATION_TESTS=OFF -DRECASTNAVIGATION_EXAMPLES=OFF \
        -DCMAKE_INSTALL_PREFIX="$2"
    cmake --build "$b" -j "$jobs" --target Recast Detour
    mkdir -p "$2/lib" "$2/include/recastnavigation"
    find "$b" -name 'libRecast.a' -exec cp {} "$2/lib/" \;
    find "$b" -name 'libDetour.a' -exec cp {} "$2/lib/" \;
    cp "$1"/Recast/Include/*.h "$1"/Detour/Include/*.h "$2/include/recastnavigation/"
}

build_freetype() {
    local b=$1/web-build
    emcmake cmake -S "$1" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
        -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON \
        -DFT_DISABLE_BROTLI=ON -DCMAKE_INSTALL_PREFIX="$2"
    cmake --build "$b" -j "$jobs"
    cmake --install "$b"
}

build_sqlite() {
    # The amalgamation (one sqlite3.c) is generated by the source tree's own native tools.
    local b=$1/web-build
    mkdir -p "$b"
    if [ ! -f "$b/sqlite3.c" ]; then
        (cd "$b" && "$1/configure" --disable-tcl --disable-readline >/dev/null && make -j "$jobs" sqlite3.c >/dev/null) ||
            die "cannot generate SQLite's amalgamation (needs tclsh and a native C compiler)"
    fi
    emcc -O2 -c "$b/sqlite3.c" -o "$b/sqlite3.o" -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION \
        -DSQLITE_DEFAULT_MEMSTATUS=0 -DSQLITE_OMIT_DEPRECATED
    mkdir -p "$2/lib" "$2/include"
    rm -f "$2/lib/libsqlite3.a"
    emar rcs "$2/lib/libsqlite3.a" "$b/sqlite3.o"
    cp "$b/sqlite3.h" "$2/include/"
}

build_sdl2() {
    local b=$1/web-build
    emcmake cmake -S "$1" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSDL_SHARED=OFF -DSDL_STATIC=ON \
        -DSDL_TEST=OFF -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF -DSDL_AUDIO=OFF -DSDL2_DISABLE_SDL2MAIN=ON \
        -DCMAKE_INSTALL_PREFIX="$2"
    cmake --build "$b" -j "$jobs"
    cmake --install "$b"
}

# deps_one NAME SOURCE DEV-PACKAGE BUILDER: builds the library unless its cache entry exists.
deps_one() {
    local name=$1 src=$2 dev=$3 builder=$4
    local version
    version=$(dev_version "$dev")
    [ -n "$version" ] || die "$dev is not installed (scripts/install-deps.sh installs it)"
    local key
    key="$name-$(echo "$version" | sed 's/[^A-Za-z0-9.+]/_/g')-em$(emscripten_version)"
    local prefix=$DEPS/$key
    if [ -f "$prefix/.built" ]; then echo "$prefix"; return; fi
    log "building $name $version for the web (once; cached in build/web-deps/$key)"
    local t0=$SECONDS dir
    dir=$(fetch_source "$src" "$version")
    rm -rf "$prefix" "$dir/web-build"
    # Every step of a builder must work (set -e in its own subshell); its output goes to a log.
    mkdir -p "$prefix"
    set +e
    (set -e; "$builder" "$dir" "$prefix") >"$prefix.log" 2>&1
    local rc=$?
    set -e
    if [ $rc -ne 0 ]; then
        tail -n 30 "$prefix.log" >&2
        die "building $name failed (whole log: ${prefix#"$ROOT"/}.log)"
    fi
    touch "$prefix/.built"
    log "$name built in $((SECONDS - t0)) s"
    echo "$prefix"
}

build_deps() {
    mkdir -p "$DEPS"
    local list=(
        "bullet bullet libbullet-dev build_bullet"
        "recast recastnavigation librecast-dev build_recast"
        "freetype freetype libfreetype-dev build_freetype"
        "sqlite sqlite3 libsqlite3-dev build_sqlite"
        "sdl2 libsdl2 libsdl2-dev build_sdl2"
    )
    local prefixes=() entry
    for entry in "${list[@]}"; do
        # shellcheck disable=SC2086
        prefixes+=("$(deps_one $entry)")
    done
    (IFS=';'; echo "${prefixes[*]}")
}

cmd_build() {
    local config=Release
    while [ $# -gt 0 ]; do
        case $1 in
            --debug) config=Debug ;;
            -h|--help) usage; exit 0 ;;
            *) die "build: unknown option '$1'" ;;
        esac
        shift
    done
    ./scripts/install-deps.sh
    command -v emcc >/dev/null || die "emcc not found (Debian's emscripten package)"
    local t0=$SECONDS prefixes
    prefixes=$(build_deps)
    log "libraries ready ($((SECONDS - t0)) s)"
    local launcher=()
    if command -v ccache >/dev/null && [ "${GLOOPOLIS_WEB_CCACHE:-1}" != 0 ]; then
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    fi
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$ROOT}"
    emcmake cmake -S web -B "$CMAKE_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=$config \
        "-DGLOOPOLIS_WEB_DEPS=$prefixes" "-DGLOOPOLIS_WEB_OUT=$OUT" "${launcher[@]}"
    cmake --build "$CMAKE_BUILD" -j "$jobs"
    log "build/web/ written ($((SECONDS - t0)) s): $(cd "$OUT" && ls | tr '\n' ' ')"
}

cmd_serve() {
    local port=8080 lan=0
    while [ $# -gt 0 ]; do
        case $1 in
            --port) [ $# -ge 2 ] || die "serve: --port needs a number"; port=$2; shift ;;
            --port=*) port=${1#--port=} ;;
            --lan) lan=1 ;;
            -h|--help) usage; exit 0 ;;
            *) die "serve: unknown option '$1'" ;;
        esac
        shift
    done
    [[ $port =~ ^[0-9]+$ ]] && [ "$port" -ge 1 ] && [ "$port" -le 65535 ] || die "serve: bad port '$port'"
    [ -f "$OUT/index.html" ] || die "no build/web/index.html: run scripts/web.sh build first"
    local args=(--root "$OUT" --port "$port")
    [ $lan = 1 ] && args+=(--lan)
    exec node web/serve.mjs "${args[@]}"
}

ensure_node_modules() {
    if [ ! -d web/node_modules/puppeteer-core ]; then
        log "installing the browser driver (npm ci in web/; it downloads no browser)"
        (cd web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --silent) || die "npm ci failed in web/"
    fi
}

find_chromium() {
    local c
    for c in "${CHROMIUM:-}" /usr/bin/chromium /usr/bin/chromium-browser; do
        [ -n "$c" ] && [ -x "$c" ] && { echo "$c"; return; }
    done
    return 1
}

# Runs a script of web/test against the build in a headless chromium (building it first if needed).
run_in_browser() {
    local script=$1
    shift
    [ -f "$OUT/index.html" ] || cmd_build
    ensure_node_modules
    local chromium
    chromium=$(find_chromium) || die "chromium not found (Debian's chromium package)"
    CHROMIUM=$chromium node "web/test/$script" --root "$OUT" "$@"
}

cmd_test() { run_in_browser browser-test.mjs "$@"; }

cmd_bench() { run_in_browser browser-bench.mjs "$@"; }

case ${1:-} in
    build) shift; cmd_build "$@" ;;
    serve) shift; cmd_serve "$@" ;;
    test) shift; cmd_test "$@" ;;
    bench) shift; cmd_bench "$@" ;;
    deps) shift; build_deps ;;
    -h|--help|"") usage; [ -n "${1:-}" ] ;;
    *) usage >&2; die "unknown command '$1'" ;;
esac
