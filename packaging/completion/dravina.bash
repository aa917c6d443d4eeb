# Bash completion of dravina, fessolt and ecusim. The options and commands are read from each
# program's --help, so that they are always the ones the installed program knows.

_dravina_help_options() {
    "$@" --help 2>/dev/null | grep -oE -- '--[a-z][a-z-]+' | sort -u
}

# Options that name a folder, and options that name a file.
_dravina_takes_folder() {
    case "$1" in --start-folder | --folder | --kernels) return 0 ;; esac
    return 1
}
_dravina_takes_file() {
    case "$1" in
    --device | --messages | --trace | --record-db | --download | --check | --flash-out | \
        --kernel | --log | --calibration | --link | --pdf | --csv) return 0 ;;
    esac
    return 1
}

_dravina_complete_value() {
    local prev=$1 cur=$2
    if _dravina_takes_folder "$prev"; then
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
        return 0
    fi
    if _dravina_takes_file "$prev"; then
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        return 0
    fi
    return 1
}

_dravina() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    _dravina_complete_value "$prev" "$cur" && return 0
    local program=${COMP_WORDS[0]} command="" i
    for ((i = 1; i < COMP_CWORD; i++)); do
        case "${COMP_WORDS[i]}" in
        -*) ;;
        *) command=${COMP_WORDS[i]} && break ;;
        esac
    done
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(_dravina_help_options "$program")" -- "$cur")
    elif [[ -z $command ]]; then
        # The commands are the words that begin the help's lines before its options.
        local commands
        commands=$("$program" --help 2>/dev/null | sed -n '/^Options:/q; s/^  \([a-z][a-z]*\) .*/\1/p; s/^  \([a-z][a-z]*\)$/\1/p' |
            grep -vx or | sort -u)
        mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
    elif [[ $command == eol && $prev == eol ]]; then
        mapfile -t COMPREPLY < <(compgen -W "read write" -- "$cur")
    else
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    fi
}

_fessolt() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    _dravina_complete_value "$prev" "$cur" && return 0
    if [[ $prev == --cpu ]]; then
        # The CPUs are the names on the help's --cpu line.
        local cpus
        cpus=$("${COMP_WORDS[0]}" --help 2>/dev/null | sed -n 's/^  --cpu CPU *//p' | grep -oE '[A-Z][A-Z0-9_]+')
        mapfile -t COMPREPLY < <(compgen -W "$cpus" -- "$cur")
        return 0
    fi
    mapfile -t COMPREPLY < <(compgen -W "$(_dravina_help_options "${COMP_WORDS[0]}")" -- "$cur")
}

_ecusim() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    _dravina_complete_value "$prev" "$cur" && return 0
    if ((COMP_CWORD == 1)) && [[ $cur != -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "console flash" -- "$cur")
        return 0
    fi
    local mode=${COMP_WORDS[1]}
    case "$mode" in
    console | flash)
        mapfile -t COMPREPLY < <(compgen -W "$(_dravina_help_options "${COMP_WORDS[0]}" "$mode")" -- "$cur")
        ;;
    *) mapfile -t COMPREPLY < <(compgen -W "--help --version" -- "$cur") ;;
    esac
}

complete -o filenames -F _dravina dravina
complete -o filenames -F _fessolt fessolt
complete -o filenames -F _ecusim ecusim
