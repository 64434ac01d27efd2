# shellcheck shell=bash
# Sourced by the scripts in tools/: one way to read their arguments.
#   cli_help_requested "$@"   true when -h or --help stands among the arguments
#                             (before a "--"); the script then calls cli_usage
#   cli_usage                 prints the script's usage (the comment block
#                             under its first line, or its usage() function)
#                             on stdout and exits 0
#   cli_refuse ARG            the one-line refusal of an unknown argument on
#                             stderr, exit 2
#   cli_missing WHAT          the one-line refusal of a missing argument, exit 2
#   cli_no_arguments "$@"     --help, or refuses the first argument given
#   cli_bad_usage MESSAGE     any other refusal of the arguments, one line, exit 2
#   cli_say MESSAGE           one line on stderr, after the script's name
# A script's help comes before anything is built or run.
cli_script=$(realpath --relative-to="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)" "$0")

cli_help_requested() {
  local a
  for a in "$@"; do
    case $a in
      --) return 1 ;;
      -h | --help) return 0 ;;
    esac
  done
  return 1
}

cli_usage() {
  if declare -F usage >/dev/null; then
    usage
  else
    # The comment block under the shebang, without its "# "; its first line
    # begins with the script's synopsis.
    sed -n '2,/^[^#]/{/^#/!d;s/^# \{0,1\}//;p}' "$0" | sed '1s/^/usage: /'
  fi
  exit 0
}

cli_refuse() {
  echo "$cli_script: unknown argument '$1' (try $cli_script --help)" >&2
  exit 2
}

cli_missing() {
  echo "$cli_script: no $1 given (try $cli_script --help)" >&2
  exit 2
}

cli_bad_usage() {
  echo "$cli_script: $1 (try $cli_script --help)" >&2
  exit 2
}

cli_say() {
  echo "$cli_script: $1" >&2
}

cli_no_arguments() {
  cli_help_requested "$@" && cli_usage
  [ $# -eq 0 ] || cli_refuse "$1"
}
