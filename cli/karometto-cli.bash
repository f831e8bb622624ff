# Bash completion for karometto-cli: its commands, each command's options (long and short;
# "--mode=" and the like completed without a space after them), the values of --mode,
# --from, --format and --data, and file names, but not where an index or a text goes.

_karometto_cli() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local commands="dump undump text untext dot plain ls cat view find add rm export import comment mv diff help"
  if ((COMP_CWORD == 1)); then
    COMPREPLY=($(compgen -W "$commands --help --version -h -V" -- "$cur"))
    return
  fi
  # Each command's options that take a value, those that do not, and what its
  # positionals are: f a file, i an index, t a text (nothing offered), "+f" any more files.
  local valued="" flags="--help -h" places=""
  case ${COMP_WORDS[1]} in
    dump) valued="--address -a --skip -s --length -n" places="f" ;;
    undump) valued="--from -f --skip -s --length -n" flags+=" --seek -S --verbose -v" places="f" ;;
    text) valued="--skip -s --length -n" flags+=" --option -o --list-form -l" places="f" ;;
    untext | dot | plain) valued="--skip -s --length -n" places="f" ;;
    ls) valued="--format -f --data -d" flags+=" --raw -r --utf8 -u" places="f" ;;
    cat) places="f i" ;;
    view) valued="--mode -m" flags+=" --list-form -l --raw -r --utf8 -u" places="f i" ;;
    find) flags+=" --count -c --first -f --comment -C" places="f t" ;;
    add) valued="--comment -c --at -a --wait -w" places="f f" ;;
    rm) valued="--wait -w" places="f i" ;;
    export) places="f i f" ;;
    import) valued="--chunk -c --wait -w" places="f f" ;;
    comment) valued="--wait -w" places="f i t" ;;
    mv) valued="--wait -w" places="f i i" ;;
    diff) flags+=" --dump -d --raw -r --utf8 -u" places="f i f i" ;;
    help)
      ((COMP_CWORD == 2)) && COMPREPLY=($(compgen -W "$commands" -- "$cur"))
      return
      ;;
    *) return ;;
  esac
  # A value after "--mode=": bash splits the word at "=".
  local option=$prev
  if [[ $cur == = ]]; then
    option=$prev cur=""
  elif [[ $prev == = ]]; then
    option=${COMP_WORDS[COMP_CWORD - 2]}
  elif [[ " $valued " != *" $prev "* ]]; then
    option=""
  fi
  if [[ -n $option ]]; then
    case $option in
      --mode | -m) COMPREPLY=($(compgen -W "text dump binary crystal dot plain" -- "$cur")) ;;
      --from | -f)
        [[ ${COMP_WORDS[1]} == undump ]] &&
          COMPREPLY=($(compgen -W "karometto xxd xxd-p hex hexdump hd od od-x auto" -- "$cur"))
        [[ ${COMP_WORDS[1]} == ls ]] && COMPREPLY=($(compgen -W "csv json" -- "$cur"))
        ;;
      --format) COMPREPLY=($(compgen -W "csv json" -- "$cur")) ;;
      --data | -d) COMPREPLY=($(compgen -W "notation hex base64" -- "$cur")) ;;
    esac
    return
  fi
  if [[ $cur == -* ]]; then
    local words="" word
    for word in $valued; do
      [[ $word == --* ]] && word+="="
      words+=" $word"
    done
    COMPREPLY=($(compgen -W "$words $flags" -- "$cur"))
    [[ ${COMPREPLY[0]:-} == *= ]] && compopt -o nospace 2> /dev/null
    return
  fi
  # Which positional the word is: count those before it, passing over options and values.
  local i n=0 word
  for ((i = 2; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if [[ $word == = || ${COMP_WORDS[i + 1]} == = ]]; then
      continue
    elif [[ " $valued " == *" $word "* ]]; then
      ((i++))
    elif [[ $word != -* || $word == - || $word =~ ^-[0-9]+$ ]]; then
      ((n++))
    fi
  done
  local kinds=($places)
  local kind=${kinds[n]:-}
  # diff FILE A B: the third is an index when the second file is not given.
  [[ ${COMP_WORDS[1]} == diff && $n -eq 2 && $cur =~ ^-?[0-9]+$ ]] && kind=i
  if [[ $kind == f ]]; then
    compopt -o filenames 2> /dev/null
    COMPREPLY=($(compgen -f -- "$cur"))
  fi
}

complete -F _karometto_cli karometto-cli
