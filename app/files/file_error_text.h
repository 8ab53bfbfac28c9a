#pragma once
// Why a file could not be read or written, in German words for the user.
// The file layer reports failures with the system's error number and a kind
// of its own; the messages of the program never show the system's English
// text ("No such file or directory"), but ours: a sentence for each common
// error number and kind, and a German general sentence for the rest.

#include <exception>
#include <string>

namespace vor::app {

// The German sentence for an error number (errno) of the system.
std::string SystemErrorText(int errorNumber);

// The German reason a read or write failed with `e`: for a file error its
// kind or error number (and where the old content was kept), for a lack of
// memory that, for a refused conversion or a line too long its own German
// message; any other failure gets a general German sentence.
std::string FileFailureReason(const std::exception& e);

}  // namespace vor::app
