/*
 * Stores and looks up trusted certificate fingerprints by host and port, and asks a person about a
 * certificate that was not accepted. The connect code builds the key with certificate_key, reads
 * the pin for it before the handshake, and calls ask_to_trust when the certificate is refused. The
 * box itself stores nothing: on the answer 1 the caller passes the fingerprint to
 * trust_fingerprint and connects again, and the new pin is then read back. The same format check
 * guards reading, writing and asking.
 */
#include "connection/certificate_trust.h"

#include <cstring>

#include "shell/program_buffers.h"
#include "shell/program_state.h"
#include "shell/warnings.h"

namespace {

constexpr LPCSTR SETTINGS_FILE = "ZIRT.INI";
constexpr LPCSTR CERTIFICATES = "Certificates";
constexpr int TRUST_TEXT_ID = 510;
constexpr WPARAM TRUST_ID = 520;
constexpr int FINGERPRINT_DIGITS = 64;

// Only borrows its pointers. It lives on the stack of ask_to_trust, which suffices because the box
// is modal and reads it while being set up.
struct TrustQuestion {
    LPCSTR key;
    const zirt::platform::TlsFailure* failure;
};

bool is_fingerprint(LPCSTR text) {
    if (std::strlen(text) != FINGERPRINT_DIGITS) {
        return false;
    }
    for (LPCSTR at = text; *at != '\0'; ++at) {
        char c = *at;
        bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) {
            return false;
        }
    }
    return true;
}

// The fingerprint in pairs, 16 to a line: "3F:1C:...".
void spaced_fingerprint(LPCSTR fingerprint, char* text) {
    char* at = text;
    // Steps by whole pairs; the test of the second digit keeps an odd last one from being read
    // past the end.
    for (int i = 0; fingerprint[i] != '\0' && fingerprint[i + 1] != '\0'; i += 2) {
        // The index counts digits, so a line of 16 pairs ends at 32: the pair at 2 follows a
        // colon, the pair at 32 a line break.
        if (i > 0) {
            *at++ = i % 32 == 0 ? '\n' : ':';
        }
        for (int j = 0; j < 2; ++j) {
            char c = fingerprint[i + j];
            *at++ = c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c;
        }
    }
    *at = '\0';
}

void fill_question(HWND dialog, const TrustQuestion& question) {
    const zirt::platform::TlsFailure& failure = *question.failure;
    // 64 digits need 31 separators and the final null, 96 bytes in all, which fit in these 128.
    char fingerprint[2 * FINGERPRINT_DIGITS] = {};
    spaced_fingerprint(failure.fingerprint, fingerprint);
    bool changed = failure.error == zirt::platform::TLS_ECERTCHANGED;
    SetWindowText(dialog, changed ? "Certificate CHANGED" : "Certificate not trusted");
    LPCSTR text = changed ? format_message(
                                "WARNING: the certificate of %s has CHANGED since you trusted "
                                "it: %s. Someone may be listening in on the connection.\n\n"
                                "SHA-256 fingerprint now:\n%s\n\nTrust the new one only if "
                                "the host's keepers say it changed.",
                                question.key, failure.detail, fingerprint)
                          : format_message(
                                "The certificate of %s cannot be verified: %s.\n\n"
                                "SHA-256 fingerprint:\n%s\n\nTrust it only if you know it "
                                "is the host's own.",
                                question.key, failure.detail, fingerprint);
    SetDlgItemText(dialog, TRUST_TEXT_ID, text);
}

}  // namespace

void certificate_key(char* key, int size, LPCSTR host, WORD port) {
    lstrcpyn(key, format_message("%s:%ld", host, static_cast<LONG>(port)), size);
    // Lower case makes "MUD.example.org" and "mud.example.org" share one pin. Only A to Z change.
    for (char* at = key; *at != '\0'; ++at) {
        if (*at >= 'A' && *at <= 'Z') {
            *at = static_cast<char>(*at - 'A' + 'a');
        }
    }
}

// Anything in the file that is not a fingerprint is no pin at all.
void trusted_fingerprint(LPCSTR key, char* fingerprint, int size) {
    // The buffer needs at least 65 bytes: a fingerprint cut short fails the check below and reads
    // as no pin.
    GetPrivateProfileString(CERTIFICATES, key, "", fingerprint, size, SETTINGS_FILE);
    if (!is_fingerprint(fingerprint)) {
        fingerprint[0] = '\0';
    }
}

void trust_fingerprint(LPCSTR key, LPCSTR fingerprint) {
    // Anything else is dropped without a word, and an earlier pin stays as it was.
    if (is_fingerprint(fingerprint)) {
        WritePrivateProfileString(CERTIFICATES, key, fingerprint, SETTINGS_FILE);
    }
}

int ask_to_trust(LPCSTR key, const zirt::platform::TlsFailure& failure) {
    if (!is_fingerprint(failure.fingerprint)) {
        return -1;  // nothing that could be remembered
    }
    DLGPROC procedure = MakeProcInstance(&trust_dialog_proc, hInstance);
    if (procedure == nullptr) {
        return -1;
    }
    // The procedure instance is freed only once the modal box has returned, since the box calls
    // through it until then.
    TrustQuestion question{key, &failure};
    int result = DialogBoxParam(hInstance, "ZIRT_TRUST", hwndFrame, procedure,
                                reinterpret_cast<LPARAM>(&question));
    FreeProcInstance(procedure);
    // Only an exact 1 counts as trust; a failed DialogBoxParam or any unexpected result becomes
    // -1, which the caller reports as a refusal.
    return result == 1 ? 1 : (result == 0 ? 0 : -1);
}

BOOL trust_dialog_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            fill_question(dialog, *reinterpret_cast<const TrustQuestion*>(lParam));
            // Focus starts on Cancel, so a stray Enter does not trust the certificate.
            SetFocus(GetDlgItem(dialog, IDCANCEL));
            return FALSE;  // the focus is set: Cancel
        case WM_COMMAND:
            if (wParam == TRUST_ID || wParam == IDCANCEL || wParam == IDOK) {
                // IDOK, which Enter can send, ends the box as Cancel does; only the trust button
                // gives 1.
                EndDialog(dialog, wParam == TRUST_ID ? 1 : 0);
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}
