#include "script/triggers.h"

#include <strings.h>
#include <cstring>

#include "script/armed_index.h"
#include "script/functions.h"
#include "script/interpreter.h"
#include "session/receive_path.h"
#include "session/send_path.h"
#include "session/session.h"
#include "session/text_chunk.h"
#include "shell/program_buffers.h"
#include "shell/program_state.h"
#include "shell/warnings.h"

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// The word, counted from 1, that the (not blank) character at `at` belongs to: one more for each
// run of blanks between the line's first word and it.
short word_number(const char* start, const char* at) {
    short word = 1;
    for (const char* p = start; p < at; ++p) {
        if (is_blank(*p) && !is_blank(p[1])) {
            ++word;
        }
    }
    return word;
}

// Copies at most 16 characters of a label; longer labels are cut, as their profile keys would be.
void copy_label(char (&to)[TRIGGER_NAME_SIZE], const char* from) {
    std::strncpy(to, from, TRIGGER_NAME_SIZE - 1);
    to[TRIGGER_NAME_SIZE - 1] = '\0';
}

bool means_no_label(const char* label) {
    return label == nullptr || label[0] == '\0' || std::strcmp(label, "0") == 0;
}

TriggerEntry* find_trigger(Session* session, const char* name) {
    for (short i = 0; i < session->triggerCount; ++i) {
        if (strcasecmp(session->triggers[i].name, name) == 0) {
            return &session->triggers[i];
        }
    }
    return nullptr;
}

// Seconds above 0 arm until then; -1 arms without time-out while there is a label. Any other
// negative number is taken as 0: the trigger is disarmed, and a time-out label runs at the next
// tick, as with 0 (the 16-bit arithmetic would otherwise turn it into a time-out of about a
// minute and a trigger that lapsed before it was armed).
DWORD expiry_for(int seconds, bool labelled) {
    if (seconds == -1) {
        return labelled ? EXPIRY_NEVER : 0;
    }
    if (seconds <= 0) {
        return 0;
    }
    DWORD expiry = trigger_clock() + static_cast<DWORD>(seconds) * 100;
    return expiry == 0 ? 1 : expiry == EXPIRY_NEVER ? EXPIRY_NEVER - 1 : expiry;
}

// Echoes "<prefix>do <label>" as if typed.
void echo_do_line(Session* session, const char* label) {
    std::strncpy(textBuffer, format_message("%sdo %s", cmd_prefix, label), TEXT_BUFFER_SIZE - 1);
    textBuffer[TEXT_BUFFER_SIZE - 1] = '\0';
    send_line(session, textBuffer, ECHO_ONLY_COMMAND);
}

void stop_timeout(Session* session) {
    if (session->timerId != 0) {
        KillTimer(session->hwndSession, static_cast<UINT>(session->timerId));
        session->timerId = 0;
    }
}

void keep_trigger_line(Session* session, const char* line, short word) {
    free_global_block(session->triggerLineHandle);
    session->triggerLine = copy_to_global_block(&session->triggerLineHandle, line);
    session->triggerIndex = session->triggerLine != nullptr ? word : short{0};
}

bool fire(Session* session, TriggerEntry* trigger, const char* line, short word) {
    if (trigger->expiry != EXPIRY_NEVER) {
        set_expiry(session, trigger, 0);
        stop_timeout(session);
    }
    char label[TRIGGER_NAME_SIZE];
    copy_label(label, trigger->label);
    echo_do_line(session, label);
    drain_display_queue(session);  // the label may look at the pane, or open a box over it
    keep_trigger_line(session, line, word);
    run_label(session, label);
    return pump_messages(session, 1);
}

}  // namespace

void arm_trigger(Session* session, const char* name, int seconds, const char* label,
                 const char* timeoutLabel) {
    TriggerEntry* trigger = find_trigger(session, name != nullptr ? name : "");
    if (trigger == nullptr) {
        show_warning(name != nullptr ? name : "", "Unknown trigger - check your script");
        return;
    }
    bool labelled = !means_no_label(label) && strcasecmp(label, "break") != 0;
    copy_label(trigger->label, labelled ? label : "");
    std::strncpy(session->timeoutLabel, means_no_label(timeoutLabel) ? "" : timeoutLabel,
                 TRIGGER_NAME_SIZE - 1);
    session->timeoutLabel[TRIGGER_NAME_SIZE - 1] = '\0';
    set_expiry(session, trigger, expiry_for(seconds, labelled));
    if (timeoutLabel == nullptr) {
        return;
    }
    if (seconds == -1) {
        // -1 arms the trigger without a limit, so there is nothing to time out and no time-out
        // label runs. A time-out that was running is replaced, as by any wait with a time-out
        // label: here by none.
        stop_timeout(session);
        return;
    }
    // The period is not cut to 16 bits, so a time-out of more than 65 s ends when the trigger's
    // expiry does.
    UINT period = seconds > 0 ? static_cast<UINT>(seconds) * 1000 : 0;
    session->timerId = static_cast<short>(
        SetTimer(session->hwndSession, TIMEOUT_TIMER_ID, period, session->timerProc));
}

bool match_triggers(Session* session, char* line, std::size_t fresh, bool* fired) {
    ArmedIndex* index = session->armedIndex;
    if (index == nullptr || index->armedCount == 0) {
        return true;
    }
    refresh_armed_index(session);
    if (index->keyCount == 0) {
        return true;
    }
    const char* start = line;
    while (is_blank(*start)) {
        ++start;
    }
    const char* end = start + std::strlen(start);
    CandidateScan scan{start, end};
    for (const char* at = next_candidate(*index, scan); at != end;
         at = next_candidate(*index, scan)) {
        TriggerEntry* found = nullptr;
        visit_candidates(*index, at, end, [&](short i) {
            TriggerEntry* trigger = &session->triggers[i];
            // A match wholly inside the part already matched (a held piece) has had its turn.
            if (static_cast<std::size_t>(at - line) +
                    static_cast<std::size_t>(trigger->patternLength) <=
                fresh) {
                return false;
            }
            if (!compare_text(trigger->pattern, at, 0, trigger->patternLength,
                              trigger->matchCase == 0)) {
                return false;
            }
            found = trigger;
            return true;
        });
        if (found != nullptr) {
            if (fired != nullptr) {
                *fired = true;
            }
            return fire(session, found, line, word_number(start, at));
        }
    }
    return true;
}

void timeout_timer_proc(HWND hwnd, UINT, UINT id, DWORD) {
    Session* session = session_from_window(hwnd);
    KillTimer(hwnd, id);
    if (session == nullptr) {
        return;
    }
    session->timerId = 0;
    char label[TRIGGER_NAME_SIZE];
    copy_label(label, session->timeoutLabel);
    echo_do_line(session, label);
    run_label(session, label);  // the run holds the record itself
}

bool make_armed_index(Session* session, int triggers) {
    DWORD size = sizeof(ArmedIndex) + sizeof(ArmedKey) * static_cast<DWORD>(triggers);
    session->armedIndex =
        reinterpret_cast<ArmedIndex*>(new_global_block(&session->armedIndexHandle, size));
    if (session->armedIndex == nullptr) {
        return false;
    }
    session->armedIndex->keys = reinterpret_cast<ArmedKey*>(session->armedIndex + 1);
    return true;
}

void free_armed_index(Session* session) {
    free_global_block(session->armedIndexHandle);
    session->armedIndexHandle = 0;
    session->armedIndex = nullptr;
}
