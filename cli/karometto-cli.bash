# Bash completion for karometto-cli: its commands, each command's options, the view
# modes of --mode, and file names.

_karometto_cli() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local commands="dump undump text untext dot plain ls cat view find add rm export import help"
  if ((COMP_CWORD == 1)); then
    COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
    return
  fi
  # The options of each command: those that take a value, and those that do not.
  local valued="" flags="--help"
  case ${COMP_WORDS[1]} in
    dump) valued="--address -a --skip -s --length -n" ;;
    undump) valued="--from -f --skip -s --length -n" flags+=" --seek --verbose" ;;
    untext | dot | plain) valued="--skip -s --length -n" ;;
    text) valued="--skip -s --length -n" flags+=" --option --list-form" ;;
    ls) flags+=" --raw --utf8" ;;
    view) valued="--mode -m" flags+=" --list-form --raw --utf8" ;;
    find) flags+=" --count --first --comment" ;;
    add) valued="--comment -c --at -a --wait -w" ;;
    rm) valued="--wait -w" ;;
    import) valued="--chunk -c --wait -w" ;;
    help)
      ((COMP_CWORD == 2)) && COMPREPLY=($(compgen -W "$commands" -- "$cur"))
      return
      ;;
    cat | export) ;;
    *) return ;;
  esac
  if [[ " $valued " == *" $prev "* ]]; then
    [[ $prev == --mode || $prev == -m ]] &&
      COMPREPLY=($(compgen -W "text dump binary crystal dot plain" -- "$cur"))
    [[ $prev == --from || $prev == -f ]] &&
      COMPREPLY=($(compgen -W "karometto xxd xxd-p hex hexdump hd od od-x auto" -- "$cur"))
    return
  fi
  if [[ $cur == -* ]]; then
    local long="" word
    for word in $valued $flags; do [[ $word == --* ]] && long+=" $word"; done
    COMPREPLY=($(compgen -W "$long" -- "$cur"))
    return
  fi
  compopt -o filenames 2> /dev/null
  COMPREPLY=($(compgen -f -- "$cur"))
}

complete -F _karometto_cli karometto-cli
