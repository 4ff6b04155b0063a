// Certificates for the TLS tests, made in memory with libcrypto (P-256 keys, SHA-256 signatures):
// no network and no files but those a test writes itself.
#pragma once

#include <string>
#include <vector>

namespace zirt::testing {

struct TestCertificate {
    std::string certificatePem;
    std::string keyPem;
    std::string fingerprint;  // SHA-256 of the DER, 64 lower-case hex digits
};

struct CertificateRequest {
    std::string commonName = "127.0.0.1";
    std::vector<std::string> dnsNames;
    std::vector<std::string> ipAddresses = {"127.0.0.1"};
    const TestCertificate* issuer = nullptr;  // null: self-signed
    bool authority = false;                   // may sign others
    long validDays = 30;                      // from a day ago; 0 or less: expired already
};

TestCertificate make_certificate(const CertificateRequest& request);
// A self-signed authority and a certificate for 127.0.0.1 signed by it.
struct TestAuthority {
    TestCertificate authority;
    TestCertificate host;
};
TestAuthority make_authority_and_host(const CertificateRequest& host = {});

// Writes text to the file; false when it cannot.
bool write_text_file(const std::string& path, const std::string& text);

}  // namespace zirt::testing
