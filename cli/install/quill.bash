# bash completion for quill: commands, then each command's flags as its own
# --help lists them, then file names.
_quill()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD-1]}
    if [ "$COMP_CWORD" -eq 1 ]; then
        local commands
        commands=$("${COMP_WORDS[0]}" --help 2>/dev/null | sed -n '/^Commands:/,/^$/p' | awk 'NF > 1 && $1 != "Commands:" { print $1 }')
        COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
        return
    fi
    case $prev in
    --to) COMPREPLY=($(compgen -W "bmp dib gif pcx pct tif jpg" -- "$cur")); return ;;
    --mode) COMPREPLY=($(compgen -W "gray bitmap indexed rgb" -- "$cur")); return ;;
    --dither) COMPREPLY=($(compgen -W "none diffusion pattern" -- "$cur")); return ;;
    --disposal) COMPREPLY=($(compgen -W "unspecified keep background previous" -- "$cur")); return ;;
    --loop) COMPREPLY=($(compgen -W "forever none" -- "$cur")); return ;;
    --method) COMPREPLY=($(compgen -W "nearest linear bilinear bicubic lanczos" -- "$cur")); return ;;
    --report) COMPREPLY=($(compgen -W "jsonl" -- "$cur")); return ;;
    --dest) COMPREPLY=($(compgen -d -- "$cur")); return ;;
    esac
    if [[ $cur == -* ]]; then
        local flags
        flags=$("${COMP_WORDS[0]}" "${COMP_WORDS[1]}" --help 2>/dev/null | grep -oE -- '(^|[ ,])--?[a-z][a-z0-9-]*' | tr -d ' ,' | sort -u)
        COMPREPLY=($(compgen -W "$flags --quiet --use-settings --help" -- "$cur"))
        return
    fi
    COMPREPLY=($(compgen -f -- "$cur"))
}
complete -o filenames -F _quill quill
