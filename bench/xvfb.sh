# Sourced by the benchmarks that run under X. start_xvfb WORK starts an Xvfb of 1280x1024 pixels whose
# display number the server chooses (-displayfd), so that runs on a shared machine do not meet, and
# waits until it is ready; it sets `xvfb` (the server's process) and `display` (":N"), and fails when
# the server has not announced a display after 5 s.
start_xvfb() {
    exec 3>"$1/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 100); do [ -s "$1/display" ] && break; sleep 0.05; done
    exec 3>&-
    [ -s "$1/display" ] || { echo "Xvfb announced no display" >&2; return 1; }
    display=":$(head -1 "$1/display")"
}

# x_session WORK: start_xvfb, then the display, the xcb platform and a runtime folder in WORK (the
# one-copy lock) exported for what the benchmark starts.
x_session() {
    start_xvfb "$1"
    export DISPLAY="$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$1/run"
    mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
}
