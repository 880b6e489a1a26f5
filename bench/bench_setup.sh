# Sourced by the benchmark scripts: the build folder ($1, default build), tessivane-cli built in
# it ($cli), and a private work folder ($work) removed on exit.
build=${1:-build}
cli="$build/cli/tessivane-cli"
if [[ ! -x "$cli" ]]; then
    cmake -S . -B "$build" -G Ninja >/dev/null
    cmake --build "$build" --target tessivane-cli >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
