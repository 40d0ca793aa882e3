# bash completion for fennimoctl
_fennimoctl() {
    local cur prev words cword
    _init_completion || return

    local commands="status list show activate level set export import"
    local keys="level1 level2 level3 level4 level5 level6 level7
        level1-colour level2-colour level3-colour level4-colour level5-colour level6-colour level7-colour
        report-rate effect brightness speed colour"

    # The command and its arguments, without the options.
    local args=() i
    for ((i = 1; i < cword; i++)); do
        [[ ${words[i]} == -* ]] || args+=("${words[i]}")
    done

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "--json --force --help --version" -- "$cur"))
        return
    fi

    # Slot numbers of the profiles in use.
    _fennimoctl_profiles() {
        local n
        n=$(fennimoctl list 2>/dev/null | wc -l)
        ((n > 0)) && COMPREPLY+=($(compgen -W "$(seq 1 "$n")" -- "$cur"))
    }

    if ((${#args[@]} == 0)); then
        COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        return
    fi
    local position=${#args[@]}
    case ${args[0]} in
    show | activate)
        ((position == 1)) && _fennimoctl_profiles ;;
    level)
        ((position == 1)) && COMPREPLY=($(compgen -W "1 2 3 4 5 6 7" -- "$cur")) ;;
    set)
        case $position in
        1) _fennimoctl_profiles ;;
        2) COMPREPLY=($(compgen -W "$keys" -- "$cur")) ;;
        3)
            case ${args[2]} in
            level[1-7]) COMPREPLY=($(compgen -W "off 600 1200 2000 3000 4000 5000 7000" -- "$cur")) ;;
            report-rate) COMPREPLY=($(compgen -W "125 250 500 1000" -- "$cur")) ;;
            effect) COMPREPLY=($(compgen -W "0 1 2 3 4 5 6" -- "$cur")) ;;
            brightness) COMPREPLY=($(compgen -W "0 1 2 3 4 5" -- "$cur")) ;;
            speed) COMPREPLY=($(compgen -W "1 2 3 4 5" -- "$cur")) ;;
            esac
            ;;
        esac
        ;;
    export)
        case $position in
        1) _fennimoctl_profiles ;;
        2) _filedir ini ;;
        esac
        ;;
    import)
        case $position in
        1) _filedir ini ;;
        2) _fennimoctl_profiles ;;
        esac
        ;;
    esac
} &&
    complete -F _fennimoctl fennimoctl
