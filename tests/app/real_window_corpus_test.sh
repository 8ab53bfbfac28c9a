#!/usr/bin/env bash
# Files come back as they were, in a real X window as a user runs the
# program: each file of a small corpus is opened from the command line, a
# letter is typed and deleted again with Backspace, and Ctrl+S saves. (Taken
# back with Ctrl+Z the document is unmodified again and Save does nothing.)
# Every file must be byte-identical afterwards; a file that cannot come back
# byte for byte (a program file) must be announced on opening and, with the
# save question's default answer No, left untouched. A screenshot of each
# announcement is kept beside the test's files.
# Runs on a virtual X server (tests/support/own_x_server.sh). Usage: real_window_corpus_test.sh PROGRAM WORKDIR
set -euo pipefail
program=$1
work=$2
. "$(dirname "$0")/real_window_support.sh"
fresh_user
corpus="$work/corpus"
mkdir -p "$corpus"
printf 'eins\nzwei\n' > "$corpus/lf.txt"
printf 'eins\r\nzwei\r\n' > "$corpus/crlf.txt"
printf 'eins\rzwei\r' > "$corpus/cr.txt"
printf 'eins\nzwei' > "$corpus/no-final-break.txt"
printf 'all: x\n\tcc -o x x.c\n\n.PHONY: all\n' > "$corpus/Makefile"
printf '#!/bin/sh\necho "hallo"\n' > "$corpus/script.sh"
printf 'Gr\xc3\xbc\xc3\x9fe\n' > "$corpus/utf8.txt"
printf '\xef\xbb\xbfGr\xc3\xbc\xc3\x9fe\r\n' > "$corpus/utf8-mark.txt"
printf '\xff\xfeG\0r\0\xfc\0\xdf\0e\0\r\0\n\0' > "$corpus/utf16le.txt"
printf 'Gr\xfc\xdfe\r\n' > "$corpus/cp1252.txt"
cp "$(type -P true)" "$corpus/program"
announced="program"

# Presses Return in the dialog titled $1 (its default button) and waits
# until the dialog has closed.
answer_default() {
    local dialog
    wait_until "$name: the dialog \"$1\"" window_shown "$1"
    dialog=$(shown_window "$1")
    import -window root "$work/$name-$2.png" || true
    xdotool windowfocus --sync "$dialog" 2>/dev/null || true
    # Through the focus, not "key --window": that one checks the focus again
    # before the release, finds it gone with the dialog that closed on the
    # press, and sends the release only to the window, never to the server.
    # The server then holds Return down and swallows the next dialog's press.
    xdotool key Return
    wait_until "$name: the dialog \"$1\" to close" window_gone "$1"
}

for file in "$corpus"/*; do
    name=$(basename "$file")
    before=$(mktemp)
    cp "$file" "$before"
    inode=$(stat -c %i "$file")
    "$program" "$file" >> "$work/program.log" 2>&1 &
    pid=$!
    case " $announced " in *" $name "*) answer_default "Datei öffnen" opened ;; esac
    wait_for_main_window "$name"
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    xdotool type --delay 50 q
    wait_until "$name: the typed letter to mark the document modified" title_is "*$name – Vorlindo"
    # Backspace leaves the mark; keys reach the program in the order they
    # were pressed, so the save comes after it.
    xdotool key BackSpace
    xdotool key ctrl+s
    case " $announced " in
    *" $name "*)
        answer_default "Datei speichern" saving
        title_is "*$name – Vorlindo" || fail "$name: saved although the answer was No"
        # Both keys taken back leave the document unmodified again. The
        # title shows that once the program is past the save, so nothing
        # the answer No led to can still come after the checks below.
        xdotool windowfocus --sync "$window" 2>/dev/null || true
        xdotool key ctrl+z ctrl+z
        wait_until "$name: Ctrl+Z twice to take the document back" title_is "$name – Vorlindo"
        ;;
    # The save clears the mark once the file is written.
    *) wait_until "$name: Ctrl+S to save the document" title_is "$name – Vorlindo" ;;
    esac
    cmp "$before" "$file" || fail "$name: changed by the save"
    # A save puts a new file in the old one's place; No leaves the old one.
    case " $announced " in
    *" $name "*) [ "$(stat -c %i "$file")" = "$inode" ] || fail "$name: written although the answer was No" ;;
    *) [ "$(stat -c %i "$file")" != "$inode" ] || fail "$name: not saved" ;;
    esac
    rm -f "$before"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=""
    echo "ok $name"
done
echo "PASS"
