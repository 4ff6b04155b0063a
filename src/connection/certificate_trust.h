// What the program knows of hosts' certificates: the fingerprints a person has trusted, kept in
// the section "Certificates" of the settings file, one key per host and port:
//     mud.example.org:4000=3f1c...e9  (SHA-256 of the certificate, 64 hex digits)
// Only fingerprints are kept; never a key or anything secret. And the box that asks a person
// whether to trust a certificate that does not verify, or that has changed since it was trusted.
#pragma once

#include "platform/api.h"

// The key of a host and port: the host as given, in lower case, then ":" and the port.
void certificate_key(char* key, int size, LPCSTR host, WORD port);
// The fingerprint trusted for the key, "" when there is none.
void trusted_fingerprint(LPCSTR key, char* fingerprint, int size);
void trust_fingerprint(LPCSTR key, LPCSTR fingerprint);

// Runs "ZIRT_TRUST" over the frame: why the certificate of `key` is not accepted, its
// fingerprint, and the choice of Cancel (the default, as are Enter and Escape) or "Trust this
// certificate": 1 for the latter, 0 for Cancel, -1 when the box could not be shown.
int ask_to_trust(LPCSTR key, const zirt::platform::TlsFailure& failure);

BOOL trust_dialog_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
