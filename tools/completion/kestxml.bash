# bash completion for kestxml: its commands, options and their values, file
# names, and the element paths of the FILE on the line. Every word comes from
# the tool itself (`kestxml --complete-words` lists the commands and options
# of its usage text, `kestxml list FILE` the elements), so a new command or
# option is offered without a change here.

# The words as the tool will see them: bash splits "--to=utf8" and "a:b" at
# the '=' and ':' of COMP_WORDBREAKS, so those pieces are glued back.
_kestxml_reassemble() {
  local breaks="" c i w glue=0
  for c in = :; do [[ $COMP_WORDBREAKS == *"$c"* ]] && breaks+=$c; done
  _kestxml_breaks=$breaks
  _kestxml_words=()
  _kestxml_cword=0
  for ((i = 0; i < ${#COMP_WORDS[@]}; i++)); do
    w=${COMP_WORDS[i]}
    local piece=0
    [[ -n $breaks && -n $w && -z ${w//["$breaks"]/} ]] && piece=1
    if ((i > 0 && (glue || piece))); then
      _kestxml_words[-1]+=$w
    else
      _kestxml_words+=("$w")
    fi
    glue=$piece
    ((i == COMP_CWORD)) && _kestxml_cword=$((${#_kestxml_words[@]} - 1))
  done
  ((COMP_CWORD < ${#COMP_WORDS[@]})) || _kestxml_words+=("")
  ((COMP_CWORD < ${#COMP_WORDS[@]})) || _kestxml_cword=$((${#_kestxml_words[@]} - 1))
}

# A word as typed, as the shell would pass it: quotes, backslashes, "~/".
_kestxml_dequote() {
  local word=$1 plain="" i
  # shellcheck disable=SC2088 # a literal tilde, as typed
  [[ $word == "~/"* ]] && word=$HOME/${word#"~/"}
  if [[ $word == \'*\' || $word == \"*\" ]] && ((${#word} > 1)); then
    _kestxml_plain=${word:1:${#word}-2}
    return
  fi
  for ((i = 0; i < ${#word}; i++)); do
    [[ ${word:i:1} == \\ ]] && ((i++))
    plain+=${word:i:1}
  done
  _kestxml_plain=$plain
}

# Element paths (/a/b, positions dropped) and names of FILE, through the tool.
# Only a regular file is read, never standard input or a FIFO, and a word that
# holds a character the shell would act on is never offered: the names come
# from the document, not from the user.
_kestxml_elements() {
  local tool=$1 file=$2 path name
  _kestxml_paths=() _kestxml_names=()
  [[ -f $file && -r $file ]] || return 0
  local -A seen=()
  local unsafe=$' \t\n"$&\'()*;<>?[\\]`{|}~!#^=%,@+'
  while IFS= read -r path; do
    while [[ $path =~ \[[0-9]+\] ]]; do path=${path/"${BASH_REMATCH[0]}"/}; done
    [[ $path == /* && $path != *["$unsafe"]* ]] || continue
    [[ -n ${seen[$path]-} ]] && continue
    seen[$path]=1
    _kestxml_paths+=("$path")
    name=${path##*/}
    [[ -n ${seen[n:$name]-} ]] || { seen[n:$name]=1 && _kestxml_names+=("$name"); }
  done < <("$tool" list -- "$file" 2>/dev/null </dev/null)
}

_kestxml() {
  local tool=${1:-kestxml}
  # shellcheck disable=SC2088 # a literal tilde, as typed
  [[ $tool == "~/"* ]] && tool=$HOME/${tool#"~/"}
  COMPREPLY=()
  local listing
  listing=$("$tool" --complete-words 2>/dev/null </dev/null) || return 0

  local -A takes=() choices=() operands=()
  local -a commands=() options=()
  local kind name rest
  while read -r kind name rest; do
    case $kind in
      command) commands+=("$name") && operands[$name]=$rest ;;
      option) options+=("$name") && takes[$name]=$rest ;;
      value) choices[$name]=$rest ;;
    esac
  done <<<"$listing"

  _kestxml_reassemble
  local -a words=("${_kestxml_words[@]}")
  local cword=$_kestxml_cword cur=${_kestxml_words[_kestxml_cword]}

  # Walk the words before the cursor: option values, the command, its FILE.
  local -a pending=() positional=()
  local owner="" ended=0 i w
  for ((i = 1; i < cword; i++)); do
    w=${words[i]}
    if ((${#pending[@]})); then
      pending=("${pending[@]:1}")
      continue
    fi
    if ((!ended)) && [[ $w == -?* ]]; then
      if [[ $w == -- ]]; then
        ended=1
        continue
      fi
      owner=${w%%=*}
      read -ra pending <<<"${takes[$owner]-}"
      [[ $w == *=* ]] && pending=("${pending[@]:1}")
      continue
    fi
    positional+=("$w")
  done

  # What the word at the cursor is: a value, an option, a command or operand.
  local want="" prefix=""
  if ((${#pending[@]})); then
    want=${pending[0]}
  elif ((!ended)) && [[ $cur == --*=* ]]; then
    owner=${cur%%=*} prefix=$owner=
    read -ra pending <<<"${takes[$owner]-}"
    want=${pending[0]-}
  elif ((!ended)) && [[ $cur == -* ]]; then
    want=OPTION
  elif ((${#positional[@]} == 0)); then
    want=COMMAND
  else
    local -a placeholders
    read -ra placeholders <<<"${operands[${positional[0]}]-}"
    want=${placeholders[${#positional[@]} - 1]-}
    want=${want#[} want=${want%]} owner=""
  fi

  local value=${cur#"$prefix"}
  local -a offered=()
  if [[ -n $owner && -n ${choices[$owner]-} ]]; then
    read -ra offered <<<"${choices[$owner]}"
  else
    case $want in
      OPTION) offered=("${options[@]}") ;;
      COMMAND) offered=("${commands[@]}") ;;
      FILE | OUT)
        compopt -o filenames 2>/dev/null
        mapfile -t offered < <(compgen -f -- "$value")
        ;;
      EXPR | PATH | NAME)
        _kestxml_dequote "${positional[1]-}"
        _kestxml_elements "$tool" "$_kestxml_plain"
        if [[ $want == NAME ]]; then
          offered=("${_kestxml_names[@]}")
        elif [[ $value == //* ]]; then
          # Every path from each of its steps on, so "//Boot/Op" completes.
          local path rest
          local -A seen=()
          for path in "${_kestxml_paths[@]}"; do
            rest=$path
            while [[ -n $rest ]]; do
              [[ -n ${seen[/$rest]-} ]] || { seen[/$rest]=1 && offered+=("/$rest"); }
              rest=${rest#/}
              [[ $rest == */* ]] && rest=/${rest#*/} || rest=""
            done
          done
        elif [[ -z $value || $value == /* ]]; then
          offered=("${_kestxml_paths[@]}")
        else
          offered=("${_kestxml_names[@]}")
        fi
        ;;
    esac
  fi

  # Readline replaces only what follows the last '=' or ':' of the word.
  local cut=""
  [[ -n $_kestxml_breaks ]] && cut=${cur%"${cur##*["$_kestxml_breaks"]}"}
  for w in "${offered[@]}"; do
    [[ $w == "$value"* ]] || continue
    w=$prefix$w
    COMPREPLY+=("${w#"$cut"}")
  done
}

complete -F _kestxml kestxml
