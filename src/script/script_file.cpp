#include "script/script_file.h"

#include <cstring>
#include <string>

#include "platform/api.h"
#include "script/aliases.h"
#include "script/interpreter.h"
#include "script/triggers.h"
#include "script/variables.h"
#include "session/session.h"
#include "session/text_chunk.h"
#include "shell/program_buffers.h"
#include "shell/program_state.h"
#include "shell/warnings.h"

namespace {

// Values are read with room for 16 characters: longer ones are cut there.
constexpr int VALUE_SIZE = 17;
constexpr short DEFAULT_CAPACITY = 1024;
constexpr short LARGEST_CAPACITY = 32766;

// The key names of a section, each ended by a NUL, the list by an empty name; copied out of the
// work buffer, since a trigger's pattern can be a function call that lets other scripts run. A
// list longer than the work buffer ends where the profile read cut it. *list stays null when the
// section is missing or empty; false when the copy cannot be made.
bool read_key_list(const char* section, const char* path, HGLOBAL* handle, char** list,
                   int* count) {
    int length = GetPrivateProfileString(section, nullptr, "", workBuffer,
                                         static_cast<int>(WORK_BUFFER_SIZE), path);
    *handle = 0;
    *list = nullptr;
    *count = 0;
    if (length <= 0) {
        return true;
    }
    *list = new_global_block(handle, static_cast<DWORD>(length) + 2);
    if (*list == nullptr) {
        return false;
    }
    std::memcpy(*list, workBuffer, static_cast<size_t>(length));
    for (const char* key = *list; *key != '\0'; key += std::strlen(key) + 1) {
        ++*count;
    }
    return true;
}

// Names longer than 16 characters keep their first 16.
void copy_name(char* to, const char* from) {
    std::strncpy(to, from, VARIABLE_NAME_SIZE - 1);
    to[VARIABLE_NAME_SIZE - 1] = '\0';
}

// "x,200" and ",200" give 200; no comma, nothing or no number after it give 1024.
long capacity_of(const char* value) {
    const char* comma = std::strchr(value, ',');
    auto capacity = static_cast<short>(comma != nullptr ? parse_number(comma + 1) : 0);
    return capacity == 0 ? DEFAULT_CAPACITY : capacity;
}

bool load_variable(Session* session, const char* key, VariableEntry* variable) {
    copy_name(variable->name, key);
    if (GetPrivateProfileString("Variables", key, "", textBuffer, VALUE_SIZE,
                                session->scriptPath) == 0) {
        return true;  // declared without storage
    }
    long capacity = capacity_of(textBuffer);
    if (capacity < 1 || capacity > LARGEST_CAPACITY) {
        return false;
    }
    variable->value = new_global_block(&variable->valueHandle, static_cast<DWORD>(capacity) + 1);
    if (variable->value == nullptr) {
        return false;
    }
    variable->capacity = static_cast<short>(capacity);
    variable->allocated = 1;
    return true;
}

// The elements of a list section, one per key in file order: `prepare` runs first with the number
// of keys (false stops the load), then the zero-filled array is made and `load` fills each
// element; `count` covers only the completed ones, so free_script_data releases what was built.
template <typename Entry, typename Prepare, typename Load>
bool load_list(Session* session, const char* section, HGLOBAL* arrayHandle, Entry** array,
               short* count, Prepare prepare, Load load) {
    HGLOBAL listHandle = 0;
    char* list = nullptr;
    int keys = 0;
    bool loaded = read_key_list(section, session->scriptPath, &listHandle, &list, &keys);
    if (list != nullptr) {
        loaded = prepare(keys);
        *array = loaded ? reinterpret_cast<Entry*>(new_global_block(
                              arrayHandle, sizeof(Entry) * static_cast<DWORD>(keys)))
                        : nullptr;
        loaded = *array != nullptr;
        for (const char* key = list; loaded && *key != '\0'; key += std::strlen(key) + 1) {
            loaded = load(session, key, &(*array)[*count]);
            if (loaded) {
                ++*count;
            }
        }
    }
    free_global_block(listHandle);
    return loaded;
}

bool load_variables(Session* session) {
    return load_list(
        session, "Variables", &session->variablesHandle, &session->variables,
        &session->variableCount, [](int) { return true; }, load_variable);
}

// The pattern is the value's first token, evaluated now; a "0" right after it (and its
// separators) means letter case is ignored. A value that yields no token (a lone quote) declares
// the trigger without a pattern, like an empty value.
bool load_trigger(Session* session, const char* key, TriggerEntry* trigger) {
    copy_name(trigger->name, key);
    trigger->matchCase = 1;
    if (GetPrivateProfileString("Triggers", key, "", textBuffer, VALUE_SIZE, session->scriptPath) ==
        0) {
        return true;
    }
    char* cursor = textBuffer;
    const char* pattern = evaluate_token(session, &cursor, false);
    if (pattern == nullptr) {
        return true;
    }
    trigger->pattern = copy_to_global_block(&trigger->patternHandle, pattern);
    if (trigger->pattern == nullptr) {
        return false;
    }
    trigger->patternLength = static_cast<short>(std::strlen(trigger->pattern));
    trigger->matchCase = *cursor == '0' ? 0 : 1;
    return true;
}

// A [Triggers] section that is there makes the time-out procedure, usable values or not.
bool load_triggers(Session* session) {
    auto prepare = [session](int keys) {
        session->timerProc = MakeProcInstance(timeout_timer_proc, hInstance);
        return session->timerProc != nullptr && make_armed_index(session, keys);
    };
    return load_list(session, "Triggers", &session->triggersHandle, &session->triggers,
                     &session->triggerCount, prepare, load_trigger);
}

bool load_aliases(Session* session) {
    return load_list(
        session, "Aliases", &session->aliasesHandle, &session->aliases, &session->aliasCount,
        [](int) { return true; }, load_alias);
}

bool store_script_path(Session* session) {
    OFSTRUCT file{};
    file.cBytes = sizeof(OFSTRUCT);
    if (OpenFile(requestScript, &file, OF_PARSE) == HFILE_ERROR) {
        return false;
    }
    session->scriptPath = copy_to_global_block(&session->scriptPathHandle, file.szPathName);
    return session->scriptPath != nullptr;
}

}  // namespace

bool load_script_file(Session* session) {
    if (requestScript[0] == '\0') {
        return true;
    }
    if (!store_script_path(session)) {
        return false;
    }
    // A directory, a device, an unreadable file or one too large to read would load as an empty
    // script without a word.
    if (zirt::platform::profile_file_refused(session->scriptPath)) {
        std::string line = std::string(session->characterName) +
                           "!> Script file cannot be read - nothing loaded\r\n";
        display_text(session, line.c_str(), false);
        return true;
    }
    if (!load_variables(session) || !load_triggers(session) || !load_aliases(session)) {
        return false;
    }
    run_label(session, "init");
    return true;
}

void free_script_data(Session* session) {
    for (short i = 0; i < session->triggerCount; ++i) {
        free_global_block(session->triggers[i].patternHandle);
    }
    free_global_block(session->triggersHandle);
    free_armed_index(session);
    session->triggersHandle = 0;
    session->triggers = nullptr;
    session->triggerCount = 0;
    free_global_block(session->triggerLineHandle);
    session->triggerLineHandle = 0;
    session->triggerLine = nullptr;
    for (short i = 0; i < session->variableCount; ++i) {
        free_global_block(session->variables[i].valueHandle);
    }
    free_global_block(session->variablesHandle);
    session->variablesHandle = 0;
    session->variables = nullptr;
    session->variableCount = 0;
    free_aliases(session);
    free_global_block(session->scriptPathHandle);
    session->scriptPathHandle = 0;
    session->scriptPath = nullptr;
    if (session->timerId != 0) {
        KillTimer(session->hwndSession, static_cast<UINT>(session->timerId));
        session->timerId = 0;
    }
    FreeProcInstance(session->timerProc);
    session->timerProc = nullptr;
}
