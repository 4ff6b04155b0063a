/*
 * Makes X.509 certificates with libcrypto and hands them out as PEM text plus a fingerprint, so
 * callers hold plain strings and no OpenSSL objects. make_certificate fills in a new certificate,
 * signs it with its own key or the issuer's, and converts the result to text. An issuer is
 * therefore parsed back from its PEM each time it signs. make_authority_and_host chains two such
 * calls, the authority first. Within the helpers, unique_ptr aliases free the OpenSSL objects.
 */
#include "support/test_certificates.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <fstream>
#include <memory>

namespace zirt::testing {
namespace {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateFree {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Certificate = std::unique_ptr<X509, CertificateFree>;
using Bio = std::unique_ptr<BIO, BioFree>;

std::string bio_text(BIO* bio) {
    char* data = nullptr;
    long length = BIO_get_mem_data(bio, &data);
    // The pointer leads into the BIO's own memory, which has no terminator, so the text is copied
    // by length before the caller frees the BIO.
    return std::string(data, static_cast<std::size_t>(length));
}

std::string pem_of(X509* certificate) {
    Bio bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(bio.get(), certificate);
    return bio_text(bio.get());
}

std::string pem_of(EVP_PKEY* key) {
    Bio bio(BIO_new(BIO_s_mem()));
    // With no cipher and no passphrase the key is written unencrypted, which lets read_key load it
    // without a prompt.
    PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
    return bio_text(bio.get());
}

Certificate read_certificate(const std::string& pem) {
    // The BIO reads the string in place without copying it; pem has to outlive the BIO, but not
    // the parsed certificate.
    Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    return Certificate(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

Key read_key(const std::string& pem) {
    Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    return Key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
}

std::string fingerprint_of(X509* certificate) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    X509_digest(certificate, EVP_sha256(), digest, &length);
    std::string text;
    // Two hex digits and the terminator. The zero padding keeps every byte two digits wide (10
    // gives "0a"), so 32 digest bytes make 64 characters.
    char pair[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        text += pair;
    }
    return text;
}

// The context tells OpenSSL which certificate is the subject and which the issuer; "hash", for
// one, is computed from the subject's public key, which must be set by then. X509_add_ext stores a
// copy, so the extension made here is still freed. A value that OpenSSL cannot parse adds nothing.
void add_extension(X509* certificate, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    if (extension != nullptr) {
        X509_add_ext(certificate, extension, -1);
        X509_EXTENSION_free(extension);
    }
}

std::string alternative_names(const CertificateRequest& request) {
    std::string names;
    for (const std::string& name : request.dnsNames) {
        names += (names.empty() ? "DNS:" : ",DNS:") + name;
    }
    for (const std::string& address : request.ipAddresses) {
        names += (names.empty() ? "IP:" : ",IP:") + address;
    }
    return names;
}

}  // namespace

TestCertificate make_certificate(const CertificateRequest& request) {
    Key key(EVP_EC_gen("P-256"));
    Certificate certificate(X509_new());
    // The field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(certificate.get(), 2);
    static long serial = 1;
    // Counts up across calls, starting at 2, so that two certificates from one issuer differ in
    // serial number.
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), ++serial);
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -24L * 3600);
    // Counted from now, while the start lies a day back: 30 days end 29 days from now, and 0 days
    // end a day ago, at the moment they began.
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), (request.validDays - 1) * 24L * 3600);
    X509_set_pubkey(certificate.get(), key.get());
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(request.commonName.c_str()),
                               -1, -1, 0);
    // Declared outside the branch because the raw issuer pointer and the signing step below still
    // use them.
    Certificate issuerCertificate;
    Key signingKey;
    if (request.issuer != nullptr) {
        issuerCertificate = read_certificate(request.issuer->certificatePem);
        signingKey = read_key(request.issuer->keyPem);
    }
    // Self-signed, the certificate is its own issuer, so its subject name has to be in place
    // before it is copied as the issuer name.
    X509* issuer = issuerCertificate ? issuerCertificate.get() : certificate.get();
    X509_set_issuer_name(certificate.get(), X509_get_subject_name(issuer));
    add_extension(certificate.get(), issuer, NID_basic_constraints,
                  request.authority ? "critical,CA:TRUE" : "CA:FALSE");
    add_extension(certificate.get(), issuer, NID_subject_key_identifier, "hash");
    if (request.authority) {
        add_extension(certificate.get(), issuer, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    std::string names = alternative_names(request);
    if (!names.empty()) {
        add_extension(certificate.get(), issuer, NID_subject_alt_name, names);
    }
    // Comes last because the signature covers all the fields and extensions set above.
    X509_sign(certificate.get(), signingKey ? signingKey.get() : key.get(), EVP_sha256());
    return {pem_of(certificate.get()), pem_of(key.get()), fingerprint_of(certificate.get())};
}

TestAuthority make_authority_and_host(const CertificateRequest& host) {
    CertificateRequest authorityRequest;
    authorityRequest.commonName = "ZIRT test authority";
    authorityRequest.ipAddresses.clear();
    authorityRequest.authority = true;
    TestAuthority made;
    made.authority = make_certificate(authorityRequest);
    CertificateRequest hostRequest = host;
    // Replaces any issuer in the caller's request. The pointer is used only during the next call,
    // while made is alive.
    hostRequest.issuer = &made.authority;
    made.host = make_certificate(hostRequest);
    return made;
}

bool write_text_file(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    return static_cast<bool>(file);
}

}  // namespace zirt::testing
