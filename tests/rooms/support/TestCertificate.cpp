/*
 * Builds a self-signed certificate with OpenSSL and stores it with its key as two PEM files. The
 * constructor makes the folder, fills in and signs the certificate, then writes both files; the
 * destructor deletes the folder, so the paths are valid only while the object lives.
 */
#include "support/TestCertificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

TestCertificate::TestCertificate()
{
    char pattern[] = "/tmp/tavo-rooms-cert-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("cannot make a temporary folder");
    m_dir = pattern;
    m_cert = m_dir + "/cert.pem";
    m_key = m_dir + "/key.pem";

    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    if (!key || !cert) throw std::runtime_error("cannot make a test key");
    // Versions count from zero, so 2 means X.509 v3, which the extension below requires.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from an hour ago until a day ahead, which tolerates a slightly different clock.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
    X509_add_ext(cert, san, -1);
    X509_EXTENSION_free(san);
    // Signed last, because the signature covers the fields and the extension set above.
    X509_sign(cert, key, EVP_sha256());

    FILE* c = std::fopen(m_cert.c_str(), "w");
    FILE* k = std::fopen(m_key.c_str(), "w");
    if (!c || !k) throw std::runtime_error("cannot write the test certificate");
    PEM_write_X509(c, cert);
    // No cipher is given, so the key is stored unencrypted and loads without a password.
    PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(c);
    std::fclose(k);
    X509_free(cert);
    EVP_PKEY_free(key);
}

TestCertificate::~TestCertificate()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
}
