/*
 * Matches the first word of a typed line against the session's alias table and, on a match, echoes
 * the line, keeps a copy of it and runs the alias's label. Entries come from the script file
 * through load_alias and are dropped together by free_aliases. The stored line and its argument
 * pointer form one unit, since the pointer leads into the line's own block: both are replaced or
 * cleared together.
 */
#include "script/aliases.h"

#include <cstring>

#include "script/interpreter.h"
#include "session/send_path.h"
#include "session/session.h"
#include "shell/program_buffers.h"
#include "shell/warnings.h"

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

const char* skip_blanks(const char* at) {
    while (is_blank(*at)) {
        ++at;
    }
    return at;
}

const char* word_end(const char* at) {
    while (*at != '\0' && !is_blank(*at)) {
        ++at;
    }
    return at;
}

// The alias whose name is the line's first word (from `word` to `end`), or null.
const AliasEntry* alias_named(const Session* session, const char* word, const char* end) {
    // A word of 17 or more characters cannot fit `name` with its terminator, so it counts as no
    // alias before anything is copied.
    auto length = static_cast<size_t>(end - word);
    if (length == 0 || length >= ALIAS_NAME_SIZE) {
        return nullptr;
    }
    char name[ALIAS_NAME_SIZE];
    std::memcpy(name, word, length);
    name[length] = '\0';
    for (short i = 0; i < session->aliasCount; ++i) {
        const AliasEntry& alias = session->aliases[i];
        // The first entry in table order wins; one with an empty label is passed over, so a later
        // entry of the same name can still match.
        if (alias.label[0] != '\0' && lstrcmpi(alias.name, name) == 0) {
            return &alias;
        }
    }
    return nullptr;
}

void drop_alias_line(Session* session) {
    free_global_block(session->aliasLineHandle);
    session->aliasLineHandle = 0;
    session->aliasLine = nullptr;
    session->aliasArgs = nullptr;
}

}  // namespace

bool load_alias(Session* session, const char* key, AliasEntry* alias) {
    lstrcpyn(alias->name, key, ALIAS_NAME_SIZE);
    GetPrivateProfileString("Aliases", key, "", alias->label, ALIAS_NAME_SIZE, session->scriptPath);
    return true;
}

bool run_alias(Session* session, const char* line) {
    const char* word = skip_blanks(line);
    const char* end = word_end(word);
    const AliasEntry* alias = alias_named(session, word, end);
    if (alias == nullptr) {
        return false;
    }
    // The label is copied and the line stored before the label runs: a line typed while a box
    // of the label is open may run another alias and replace both.
    char label[ALIAS_NAME_SIZE];
    lstrcpyn(label, alias->label, ALIAS_NAME_SIZE);
    send_line(session, line, ECHO_ONLY_COMMAND);
    drop_alias_line(session);
    session->aliasLine = copy_to_global_block(&session->aliasLineHandle, line);
    // If no block could be had, both pointers stay null and the label still runs.
    if (session->aliasLine != nullptr) {
        // The offset found in `line` is applied to the copy: for "go  north" skip_blanks(end) lies
        // 4 characters in, so aliasArgs reads "north". A line with no arguments gives the empty
        // text at the terminator.
        session->aliasArgs = session->aliasLine + (skip_blanks(end) - line);
    }
    run_label(session, label);
    return true;
}

void free_aliases(Session* session) {
    free_global_block(session->aliasesHandle);
    session->aliasesHandle = 0;
    session->aliases = nullptr;
    session->aliasCount = 0;
    drop_alias_line(session);
}
