// NetSslCredentials: the private key and certificate a listening secure
// endpoint presents, read from or generated into the credentials
// directory (QXSSLDIR), and on a connecting side the certificate the
// server sent, with the fingerprint of its public key.
//
// The fingerprint is the SHA-256 digest of the key's DER form, written as
// upper-case hexadecimal byte pairs joined by ':'. Key and certificate
// are reference-counted by the library: a copy holds references of its
// own. The private key file is made owner-only from its first byte on.
#pragma once

#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <cstdio>

#include "Error.h"
#include "StrBuf.h"

class NetSslCredentials
{
public:
    // The directory from the QXSSLDIR setting, the subject defaults and
    // this machine's host name as CN.
    NetSslCredentials();
    NetSslCredentials(const NetSslCredentials& other);
    NetSslCredentials& operator=(const NetSslCredentials& other);
    ~NetSslCredentials();

    // The two credential files of the directory: validated, loaded and
    // checked (an RSA key, a certificate valid now), fingerprint made.
    void ReadCredentials(Error& e);
    // A new 2048-bit RSA key and a self-signed certificate from the
    // subject fields and config.txt, written into an empty directory.
    void GenerateCredentials(Error& e);
    // The certificate's end date as the library prints it; empty when it
    // cannot be had.
    void GetExpiration(StrBuf& out);
    // Reads config.txt of the directory, when there is one.
    void ParseConfig(Error& e);
    void ValidateSslDir(Error& e);
    void ValidateCredentialFiles(Error& e);
    void WriteCredentials(Error& e);
    void GetFingerprintFromCert(Error& e);
    // Takes over a certificate the peer sent: its dates must include now,
    // and its fingerprint is made.
    void SetPeerCertificate(X509* certificate, Error& e);

    void SetC(const StrPtr& v) { c.Set(v); }
    void SetST(const StrPtr& v) { st.Set(v); }
    void SetL(const StrPtr& v) { l.Set(v); }
    void SetO(const StrPtr& v) { o.Set(v); }
    void SetCN(const StrPtr& v) { cn.Set(v); }
    void SetSslDir(const StrPtr& v) { dir.Set(v); }

    const StrBuf& GetFingerprint() const { return fingerprint; }
    const StrBuf& GetSslDir() const { return dir; }
    EVP_PKEY* Key() const { return key; }
    X509* Certificate() const { return certificate; }
    // Validity in seconds per unit, the units, the start offset in days.
    int Units() const { return units; }
    int Expire() const { return expire; }
    int StartOffset() const { return startOffset; }

    static constexpr const char* kKeyFile = "privatekey.txt";
    static constexpr const char* kCertificateFile = "certificate.txt";
    static constexpr const char* kConfigFile = "config.txt";
    // The locality of generated certificates unless config.txt says.
    static constexpr const char* kDefaultLocality = "Alameda";

private:
    void Release();
    void Path(const char* file, StrBuf& out) const;
    // One PEM item of a credential file; null with e set.
    template <typename T>
    T* ReadPem(const char* file, const char* step,
               T* (*reader)(FILE*, T**, pem_password_cb*, void*), Error& e) const;
    // The certificate's dates include now.
    bool DatesValid(X509* cert) const;
    // Makes the key and the certificate; false with e set.
    bool MakeKey(Error& e);
    bool MakeCertificate(Error& e);

    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    StrBuf fingerprint;
    StrBuf c, st, l, o, cn;
    int expire = 730;
    int startOffset = 0;
    int units = 86400;
    StrBuf dir;
};
