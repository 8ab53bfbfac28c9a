# Sourced by the scripts that run a command beside helper processes of their
# own (with_ibus.sh, with_openbox.sh).
#
# vor_clean_up_at_exit FOLDER NAME...: however the script ends, the processes
# whose ids the variables NAME... hold by then are stopped, in that order, and
# FOLDER is removed; a stop signal ends the script (and so them).
vor_clean_up_at_exit() {
    vor_cleanup_folder=$1
    shift
    vor_cleanup_names=("$@")
    trap vor_clean_up EXIT
    trap 'exit 143' TERM
    trap 'exit 130' INT
    trap 'exit 129' HUP
}

vor_clean_up() {
    local name pid
    for name in "${vor_cleanup_names[@]}"; do
        pid=${!name}
        if [[ "$pid" =~ ^[1-9][0-9]*$ ]]; then
            kill "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        fi
    done
    rm -rf "$vor_cleanup_folder"
}
