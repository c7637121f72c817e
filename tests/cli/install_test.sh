#!/usr/bin/env bash
# cmake --install puts quill, its manual page and its bash completion in
# place (with the desktop's settings module for --use-settings), and each
# works from there: install_test.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" > /dev/null

fail() { echo "install test: $*" >&2; exit 1; }
[ -x "$prefix/bin/quill" ] || fail "no bin/quill"
"$prefix/bin/quill" --version | grep -q '^quill ' || fail "bin/quill does not run"

if [ -f "$build/cli/quill_desktop_settings.so" ]; then
    # --use-settings finds the desktop's settings module where it was installed.
    said=$(XDG_CONFIG_HOME="$prefix/config" "$prefix/bin/quill" info --use-settings 2>&1 || true)
    ! grep -q -- "--use-settings" <<<"$said" || fail "the installed quill cannot read the settings: $said"
fi

page="$prefix/share/man/man1/quill.1"
[ -f "$page" ] || fail "no share/man/man1/quill.1"
warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
[ -z "$warnings" ] || fail "the manual page has troff warnings: $warnings"
text=$(MANWIDTH=100 man -l "$page" 2>/dev/null)
for want in "QUILL CONVERT" "--trash-originals" "QUILL IMPORT" "EXIT STATUS"; do
    grep -qF -- "$want" <<<"$text" || fail "the manual page lacks '$want'"
done

completion="$prefix/share/bash-completion/completions/quill"
[ -f "$completion" ] || fail "no bash completion"
complete_words() { # the words completed for the command line given
    PATH="$prefix/bin:$PATH" bash -c '
        source "$1"; shift
        COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
        _quill; printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$@"
}
[ "$(complete_words quill con)" = convert ] || fail "'quill con' does not complete to convert"
[ "$(complete_words quill convert --trash)" = --trash-originals ] || fail "convert flags do not complete"
[ "$(complete_words quill import --disposal back)" = background ] || fail "disposal words do not complete"
echo "install test: bin/quill, man1/quill.1 and the bash completion are in place"
