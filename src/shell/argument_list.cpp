/*
 * Flattens the arguments into one text and writes such a text back in place, skipping the
 * program's name.
 */
#include "shell/argument_list.h"

std::string join_arguments(int argc, char** argv) {
    std::string text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            text += ' ';
        }
        text += argv[i];
    }
    return text;
}

void copy_into_arguments(const char* text, int argc, char** argv) {
    for (int i = 1; i < argc && *text != '\0'; ++i) {
        if (i > 1) {
            ++text;  // the joining space
        }
        // Stops at the argument's own terminator, so none grows.
        for (char* at = argv[i]; *at != '\0' && *text != '\0'; ++at, ++text) {
            *at = *text;
        }
    }
}
