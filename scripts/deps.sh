# Sourced by the scripts: where set-up keeps what does not come from Debian.
# The icon artwork is an npm package installed outside the repository.
NORVALE_DEPS_DIR="${NORVALE_DEPS_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/norvale}"
NORVALE_ICON_VERSION="0.48.2"
NORVALE_ICON_PACKAGE="$NORVALE_DEPS_DIR/node_modules/@material-symbols/svg-400"
