# Bash completion for corvane-cli: commands, each command's options, target values and files.
# The lists are read from the program's own help text, so they never fall behind it.

_corvane_cli() {
    local cur prev program command i
    COMPREPLY=()
    cur="${COMP_WORDS[COMP_CWORD]}"
    prev="${COMP_WORDS[COMP_CWORD-1]}"
    program="${COMP_WORDS[0]}"

    command=""
    for ((i = 1; i < COMP_CWORD; i++)); do
        case "${COMP_WORDS[i]}" in
            -*) ;;
            *) command="${COMP_WORDS[i]}"; break ;;
        esac
    done

    case "$prev" in
        --target)
            COMPREPLY=($(compgen -W "$("$program" help 2>/dev/null |
                sed -n '/^Target values/,$p' | tail -n +2)" -- "$cur"))
            return
            ;;
        --display)
            COMPREPLY=($(compgen -W "phped" -- "$cur"))
            return
            ;;
        --chmax)
            COMPREPLY=($(compgen -W "28 32" -- "$cur"))
            return
            ;;
        --device)
            COMPREPLY=($(compgen -f -- "${cur:-/dev/tty}"))
            return
            ;;
        --op)
            COMPREPLY=($(compgen -W "read write verify production-write compare writes" -- "$cur"))
            return
            ;;
        --result)
            COMPREPLY=($(compgen -W "ok failed" -- "$cur"))
            return
            ;;
        --at | --port | --open-delay | --since | --until | --run | --text)
            return
            ;;
        -o)
            COMPREPLY=($(compgen -f -- "$cur"))
            compopt -o filenames 2>/dev/null
            return
            ;;
    esac

    # The commands are the lines of the help text before its general options.
    if [[ -z "$command" ]]; then
        if [[ "$cur" == -* ]]; then
            # Only these stand before the command; --crlf comes after it.
            COMPREPLY=($(compgen -W "--help --version -h -V" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "help $("$program" help 2>/dev/null |
                sed -n '/^General options/q; s/^  \([a-z][a-z]*\)  .*/\1/p')" -- "$cur"))
        fi
        return
    fi
    if [[ "$command" == help ]]; then
        [[ $COMP_CWORD -eq 2 ]] || return
        COMPREPLY=($(compgen -W "$("$program" help 2>/dev/null |
            sed -n '/^General options/q; s/^  \([a-z][a-z]*\)  .*/\1/p')" -- "$cur"))
        return
    fi
    if [[ "$cur" == -* ]]; then
        COMPREPLY=($(compgen -W "$("$program" help "$command" 2>/dev/null |
            sed -n 's/^      \(-[-a-z]*\) .*/\1/p') --crlf --help" -- "$cur"))
        return
    fi
    COMPREPLY=($(compgen -f -- "$cur"))
    compopt -o filenames 2>/dev/null
}
complete -F _corvane_cli corvane-cli
