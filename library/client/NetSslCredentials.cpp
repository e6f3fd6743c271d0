/*
 * Holds an RSA key, a certificate and a fingerprint, which come from PEM files in the credential
 * directory, from a peer (certificate only), or from fresh generation. Reading and generating
 * check the directory before they replace the pair held so far, and they stop at an error of
 * warning severity or above. Generation goes from configuration to key, certificate, files and
 * fingerprint, because the certificate needs both the configured names and the key. The
 * fingerprint digests the certificate's public key, not the whole certificate.
 */
#include "NetSslCredentials.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "DebugTrace.h"
#include "EnvSettings.h"
#include "HostInfo.h"
#include "MsgOs.h"
#include "MsgRpc.h"
#include "NetSslLibrary.h"
#include "Tunables.h"

namespace
{
// Group or others may read or write it.
constexpr mode_t kOpenToOthers = S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;

bool Trace(int level)
{
    return Tunables::Get(DT_SSL) >= level;
}

void Trim(const char*& b, const char*& e)
{
    while (b < e && (*b == ' ' || *b == '\t' || *b == '\r'))
        ++b;
    while (e > b && (e[-1] == ' ' || e[-1] == '\t' || e[-1] == '\r'))
        --e;
}

// A whole decimal number within the bounds; false for anything else.
bool ParseInt(const StrBuf& text, long long low, long long high, int& out)
{
    const char* p = text.Text();
    if (!*p) return false;
    char* end = nullptr;
    // strtoll reports overflow through errno and does not clear it, so it is reset first. The end
    // pointer must reach the terminator, which refuses text such as 12x.
    errno = 0;
    long long v = strtoll(p, &end, 10);
    if (errno || *end || v < low || v > high) return false;
    out = int(v);
    return true;
}

// Progress of the key generation at "ssl" level 2.
int KeyProgress(EVP_PKEY_CTX* ctx)
{
    // Returning 0 from this callback would abort the key generation, so it returns 1 whether or
    // not it traces.
    if (!Trace(2)) return 1;
    static const char marks[] = {'.', '+', '*', '\n'};
    int p = EVP_PKEY_CTX_get_keygen_info(ctx, 0);
    if (p >= 0 && p <= 3) DebugTrace::Printf("%c", marks[p]);
    return 1;
}

// Writes through a descriptor opened here; null with errno set.
FILE* CreateOwnerOnly(const StrBuf& path)
{
    // O_EXCL makes the call fail when the name already exists, even as a symbolic link.
    int fd = open(path.Text(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) return nullptr;
    // The mode is meant exactly, whatever the umask left of it.
    fchmod(fd, S_IRUSR | S_IWUSR);
    FILE* f = fdopen(fd, "w");
    // fdopen takes over the descriptor only when it succeeds; on failure it must be closed here or
    // it leaks.
    if (!f) close(fd);
    return f;
}
} // namespace

NetSslCredentials::NetSslCredentials()
    : c("US"), st("CA"), l(kDefaultLocality), o("Tessaryn Autogen Cert")
{
    HostInfo::HostName(cn);
    // An unset QXSSLDIR leaves the directory empty, which ValidateSslDir later refuses.
    EnvSettings settings;
    const char* ssl = settings.ValueOf("QXSSLDIR");
    dir.Set(ssl ? ssl : "");
}

NetSslCredentials::NetSslCredentials(const NetSslCredentials& other)
{
    *this = other;
}

NetSslCredentials& NetSslCredentials::operator=(const NetSslCredentials& other)
{
    // Without this return, Release could free the very key and certificate that are about to be
    // shared.
    if (this == &other) return *this;
    Release();
    // Copies share the key and certificate by raising their reference counts. Each object's
    // Release gives back its own reference, and the last one frees them.
    if ((key = other.key)) EVP_PKEY_up_ref(key);
    if ((certificate = other.certificate)) X509_up_ref(certificate);
    fingerprint = other.fingerprint;
    c = other.c;
    st = other.st;
    l = other.l;
    o = other.o;
    cn = other.cn;
    expire = other.expire;
    startOffset = other.startOffset;
    units = other.units;
    dir = other.dir;
    return *this;
}

NetSslCredentials::~NetSslCredentials()
{
    Release();
}

// Gives up the references held and nulls the pointers, so calling it again does nothing. The
// fingerprint text is not touched.
void NetSslCredentials::Release()
{
    EVP_PKEY_free(key);
    X509_free(certificate);
    key = nullptr;
    certificate = nullptr;
}

void NetSslCredentials::Path(const char* file, StrBuf& out) const
{
    out.Set(dir);
    // A slash is added only where one is lacking, and an empty directory gives the bare file name.
    if (out.Length() && out.Text()[out.Length() - 1] != '/') out << "/";
    out << file;
}

void NetSslCredentials::ValidateSslDir(Error& e)
{
    struct stat s;
    if (!dir.Length() || stat(dir.Text(), &s) || !S_ISDIR(s.st_mode))
    {
        e.AddId(MsgRpc::SslDirInvalid);
        return;
    }
    // A directory with mode 0700 passes and one with 0750 is refused, since group read is in the
    // mask. Execute bits for others are not in it.
    if (s.st_mode & kOpenToOthers) e.AddId(MsgRpc::SslDirInsecure);
}

void NetSslCredentials::ValidateCredentialFiles(Error& e)
{
    for (const char* file : {kKeyFile, kCertificateFile})
    {
        StrBuf path;
        Path(file, path);
        struct stat s;
        if (stat(path.Text(), &s) || !S_ISREG(s.st_mode))
        {
            e.AddId(MsgRpc::SslKeyFilesMissing);
            return;
        }
        if (s.st_mode & kOpenToOthers)
        {
            e.AddId(MsgRpc::SslDirInsecure);
            return;
        }
    }
}

void NetSslCredentials::ReadCredentials(Error& e)
{
    ValidateSslDir(e);
    if (e.GetSeverity() >= E_WARN) return;
    ValidateCredentialFiles(e);
    if (e.GetSeverity() >= E_WARN) return;
    // The old pair is dropped only after the checks have passed, so a refused directory or file
    // leaves it in place. From here on, a failure to load the pair leaves both pointers null.
    Release();

    key = ReadPem<EVP_PKEY>(kKeyFile, "PEM_read_PrivateKey", PEM_read_PrivateKey, e);
    if (!key) return;
    if (EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA)
    {
        e.AddId(MsgRpc::SslKeyNotRsa);
        Release();
        return;
    }
    certificate = ReadPem<X509>(kCertificateFile, "PEM_read_X509", PEM_read_X509, e);
    if (!certificate)
    {
        Release();
        return;
    }
    if (!DatesValid(certificate))
    {
        e.AddId(MsgRpc::SslCertDates);
        Release();
        return;
    }
    GetFingerprintFromCert(e);
}

// Opens one PEM file and parses it with the reader that matches T. The caller owns the returned
// item; on null, the error holds the failing step and the missing-files message.
template <typename T>
T* NetSslCredentials::ReadPem(const char* file, const char* step,
                              T* (*reader)(FILE*, T**, pem_password_cb*, void*), Error& e) const
{
    StrBuf path;
    Path(file, path);
    FILE* f = fopen(path.Text(), "re");
    if (!f)
    {
        e.AddId(MsgOs::Sys) << "fopen" << path << strerror(errno);
        e.AddId(MsgRpc::SslKeyFilesMissing);
        return nullptr;
    }
    T* item = reader(f, nullptr, nullptr, nullptr);
    fclose(f);
    if (!item)
    {
        NetSslLibrary::Failed(step);
        NetSslLibrary::AddStepError(e, step);
        e.AddId(MsgRpc::SslKeyFilesMissing);
        return nullptr;
    }
    NetSslLibrary::Called(step);
    return item;
}

bool NetSslCredentials::DatesValid(X509* cert) const
{
    // X509_cmp_current_time gives a negative value for a past time, a positive one for a future
    // time and 0 for a time it cannot read, so an unreadable date fails either test.
    return X509_cmp_current_time(X509_get0_notBefore(cert)) < 0 &&
           X509_cmp_current_time(X509_get0_notAfter(cert)) > 0;
}

// Takes over the caller's reference: the count is not raised, and Release frees the certificate
// later. Null just clears what was held. A certificate outside its dates is kept, but the error is
// set and the fingerprint stays empty.
void NetSslCredentials::SetPeerCertificate(X509* cert, Error& e)
{
    Release();
    fingerprint.Clear();
    certificate = cert;
    if (!certificate) return;
    if (!DatesValid(certificate))
    {
        e.AddId(MsgRpc::SslCertDates);
        return;
    }
    GetFingerprintFromCert(e);
}

void NetSslCredentials::GetFingerprintFromCert(Error& e)
{
    fingerprint.Clear();
    if (!certificate)
    {
        e.AddId(MsgRpc::SslNoCreds);
        return;
    }
    EVP_PKEY* pub = X509_get0_pubkey(certificate);
    unsigned char* der = nullptr;
    // Given a null pointer, i2d_PUBKEY allocates the buffer itself, so it must go back through
    // OPENSSL_free, which accepts null when there was no key.
    int length = pub ? i2d_PUBKEY(pub, &der) : -1;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    bool ok =
        length > 0 && EVP_Digest(der, size_t(length), digest, &digestLength, EVP_sha256(), nullptr);
    OPENSSL_free(der);
    if (!ok)
    {
        ERR_clear_error();
        e.AddId(MsgRpc::SslNoPublicKey);
        return;
    }
    // The key's form is sized by the library, so a large key is digested
    // whole; the note is kept for the traces that look for it.
    if (length > 300 && Trace(1)) DebugTrace::Printf("GetFingerprintFromCert OVERRUN\n");
    static const char hex[] = "0123456789ABCDEF";
    // Each byte becomes two upper-case hex digits with colons between bytes: 0xAF gives AF, and
    // the 32 bytes of SHA-256 give 95 characters.
    for (unsigned int i = 0; i < digestLength; ++i)
    {
        if (i) fingerprint << ":";
        char pair[2] = {hex[digest[i] >> 4], hex[digest[i] & 15]};
        fingerprint.Append(pair, 2);
    }
    if (Trace(2))
        DebugTrace::Printf("GetFingerprintFromCert Fingerprint is: %s\n", fingerprint.Text());
}

void NetSslCredentials::GetExpiration(StrBuf& out)
{
    out.Clear();
    BIO* mem = certificate ? BIO_new(BIO_s_mem()) : nullptr;
    BUF_MEM* text = nullptr;
    if (mem && ASN1_TIME_print(mem, X509_get0_notAfter(certificate)) == 1 &&
        BIO_get_mem_ptr(mem, &text) == 1 && text)
        out.Set(StrPtr(text->data, int(text->length)));
    else
    {
        ERR_clear_error();
        // The failure stays in this local error and is shown only in the trace; the caller sees it
        // as empty output.
        Error local;
        local.AddId(MsgRpc::SslCertExpiry);
        if (Trace(1))
        {
            StrBuf shown;
            local.Format(shown);
            DebugTrace::Printf("%s\n", shown.Text());
        }
    }
    BIO_free(mem);
}

// Replaces the certificate defaults with the name=value lines of the configuration file. A missing
// file is no error and keeps the defaults. When a name is repeated the last line counts, and a bad
// EX or UNITS ends the reading with the earlier lines already applied.
void NetSslCredentials::ParseConfig(Error& e)
{
    StrBuf path;
    Path(kConfigFile, path);
    FILE* f = fopen(path.Text(), "re");
    if (!f)
    {
        if (Trace(2))
            DebugTrace::Printf(
                "NetSslCredentials::ParseConfig - config.txt file not found in QXSSLDIR.\n");
        return;
    }
    StrBuf exText;
    exText << expire;
    char line[4096];
    while (fgets(line, sizeof line, f))
    {
        const char* b = line;
        const char* end = line + strlen(line);
        while (end > b && (end[-1] == '\n' || end[-1] == '\r'))
            --end;
        // The split is at the first equals sign, so O=a=b sets O to a=b. Lines without one, blank
        // lines included, are skipped.
        const char* eq = static_cast<const char*>(memchr(b, '=', size_t(end - b)));
        if (!eq) continue;
        const char* nb = b;
        const char* ne = eq;
        const char* vb = eq + 1;
        const char* ve = end;
        Trim(nb, ne);
        Trim(vb, ve);
        StrBuf name(StrPtr(nb, int(ne - nb)));
        StrBuf value(StrPtr(vb, int(ve - vb)));
        // Tested after trimming, so an indented comment line that contains an equals sign is
        // skipped too.
        if (name.Length() && name.Text()[0] == '#') continue;
        if (Trace(2))
            DebugTrace::Printf("NetSslCredentials::ParseConfig name=%s, value=%s\n", name.Text(),
                               value.Text());
        if (name == "C")
            c.Set(value);
        else if (name == "CN")
            cn.Set(value);
        else if (name == "ST")
            st.Set(value);
        else if (name == "L")
            l.Set(value);
        else if (name == "O")
            o.Set(value);
        else if (name == "EX")
        {
            exText.Set(value);
            if (!ParseInt(value, 1, INT_MAX, expire))
            {
                e.AddId(MsgRpc::SslCfgExpire) << value;
                break;
            }
        }
        else if (name == "SV")
            startOffset = atoi(value.Text());
        else if (name == "UNITS")
        {
            static const struct
            {
                const char* name;
                int seconds;
            } kUnits[] = {{"secs", 1}, {"mins", 60}, {"hours", 3600}, {"days", 86400}};
            int found = 0;
            for (const auto& u : kUnits)
                if (value == u.name) found = u.seconds;
            if (!found)
            {
                e.AddId(MsgRpc::SslCfgUnits);
                break;
            }
            units = found;
        }
        else if (Trace(1))
            DebugTrace::Printf("Certificate configuration file option \"%s\" unknown.\n",
                               name.Text());
    }
    fclose(f);
    // Checked after the loop because EX and UNITS may come in either order. The lifetime must fit
    // 31 bits of seconds: 24855 days are 2147472000 and pass, 24856 days are 2147558400 and are
    // refused.
    if (!e.Test() && int64_t(expire) * units > 2147483647LL)
        e.AddId(MsgRpc::SslCfgExpire) << exText;
}

bool NetSslCredentials::MakeKey(Error& e)
{
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr);
    bool ok =
        ctx && EVP_PKEY_keygen_init(ctx) == 1 && EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, 2048) == 1;
    if (ok)
    {
        BIGNUM* exponent = BN_new();
        // The set1 call copies the exponent, so this function still owns its BIGNUM and frees it
        // on success and failure alike.
        ok = exponent && BN_set_word(exponent, RSA_F4) &&
             EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx, exponent) == 1;
        BN_free(exponent);
    }
    if (ok)
    {
        EVP_PKEY_CTX_set_cb(ctx, KeyProgress);
        // A new key is allocated only when the pointer is null, which the Release in
        // GenerateCredentials sees to.
        ok = EVP_PKEY_keygen(ctx, &key) == 1;
        if (Trace(2)) DebugTrace::Printf("\n");
    }
    EVP_PKEY_CTX_free(ctx);
    if (!ok)
    {
        NetSslLibrary::Failed("RSA_generate_key");
        ERR_clear_error();
        e.AddId(MsgRpc::OperationFailed) << "RSA_generate_key";
        return false;
    }
    NetSslLibrary::Called("RSA_generate_key");
    return true;
}

// Builds a self-signed certificate around the key from MakeKey. On failure the partly built
// certificate stays in its field, and GenerateCredentials releases it along with the key.
bool NetSslCredentials::MakeCertificate(Error& e)
{
    auto failed = [&](const char* step)
    {
        NetSslLibrary::Failed(step);
        ERR_clear_error();
        e.AddId(MsgRpc::OperationFailed) << step;
        return false;
    };
    certificate = X509_new();
    if (!certificate) return failed("X509_new");
    NetSslLibrary::Called("X509_new");
    // X.509 versions are numbered from zero, so 2 means version 3.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    // Both times count from now, so the start offset does not move the end: a start of 2 and an
    // expiry of 10 days leave 8 days of validity.
    if (!X509_gmtime_adj(X509_getm_notBefore(certificate), long(startOffset) * 86400) ||
        !X509_gmtime_adj(X509_getm_notAfter(certificate), long(expire) * units))
        return failed("X509_gmtime_adj");
    if (!X509_set_pubkey(certificate, key)) return failed("X509_set_pubkey");

    if (Trace(2)) DebugTrace::Printf("Setting CN to Hostname: %s\n", cn.Text());
    // This is the certificate's own name object, not a copy: entries added to it change the
    // certificate directly, and it must not be freed here.
    X509_NAME* name = X509_get_subject_name(certificate);
    const struct
    {
        const char* field;
        const StrBuf& value;
    } fields[] = {{"C", c}, {"ST", st}, {"L", l}, {"O", o}, {"CN", cn}};
    for (const auto& f : fields)
    {
        if (!f.value.Length()) continue;
        if (!X509_NAME_add_entry_by_txt(name, f.field, MBSTRING_UTF8,
                                        reinterpret_cast<const unsigned char*>(f.value.Text()),
                                        f.value.Length(), -1, 0))
            return failed("X509_NAME_add_entry_by_txt");
    }
    NetSslLibrary::Called("X509_NAME_add_entry_by_txt");
    // Using the subject as issuer and signing with the certificate's own key makes it self-signed.
    // The signature covers the fields set above, so signing comes last.
    if (!X509_set_issuer_name(certificate, name)) return failed("X509_set_issuer_name");
    if (!X509_sign(certificate, key, EVP_sha256())) return failed("X509_sign");
    NetSslLibrary::Called("X509_sign");
    return true;
}

void NetSslCredentials::GenerateCredentials(Error& e)
{
    ValidateSslDir(e);
    if (e.GetSeverity() >= E_WARN) return;
    for (const char* file : {kKeyFile, kCertificateFile})
    {
        StrBuf path;
        Path(file, path);
        struct stat s;
        // lstat does not follow links, so even a dangling symbolic link under either name counts
        // as existing credentials.
        if (lstat(path.Text(), &s) == 0)
        {
            e.AddId(MsgRpc::SslDirHasCreds);
            return;
        }
    }
    ParseConfig(e);
    if (e.GetSeverity() >= E_WARN) return;
    Release();
    if (!MakeKey(e) || !MakeCertificate(e))
    {
        Release();
        e.AddId(MsgRpc::SslCertGen);
        return;
    }
    WriteCredentials(e);
    // When writing fails, the new key and certificate stay in memory but the fingerprint is not
    // recomputed.
    if (e.GetSeverity() >= E_WARN) return;
    GetFingerprintFromCert(e);
}

// Writes the key first and then the certificate, and removes what it created if either fails, so
// that both files appear or neither does.
void NetSslCredentials::WriteCredentials(Error& e)
{
    StrBuf keyPath, certPath;
    Path(kKeyFile, keyPath);
    Path(kCertificateFile, certPath);
    const struct
    {
        const StrBuf& path;
        const char* step;
    } files[] = {{keyPath, "PEM_write_PrivateKey"}, {certPath, "PEM_write_X509"}};
    for (int i = 0; i < 2; ++i)
    {
        // Created owner-only and exclusive: the key is never readable by
        // others, not even for a moment, and nothing is written through
        // a name someone else put there.
        FILE* f = CreateOwnerOnly(files[i].path);
        bool created = f != nullptr;
        if (!f)
            e.AddId(MsgOs::Sys) << "open" << files[i].path << strerror(errno);
        else
        {
            // No cipher or password is passed, so the key is stored as unencrypted PEM and can be
            // read back without a prompt.
            int ok = i == 0 ? PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr)
                            : PEM_write_X509(f, certificate);
            // fclose stands first so that the file is closed even after a failed write. Its result
            // counts because buffered data may reach the disk only then.
            ok = fclose(f) == 0 && ok;
            if (ok)
            {
                NetSslLibrary::Called(files[i].step);
                continue;
            }
            NetSslLibrary::Failed(files[i].step);
            ERR_clear_error();
            e.AddId(MsgRpc::OperationFailed) << files[i].step;
        }
        // Half a pair is worse than none: the next generation would
        // refuse the directory. A name we did not create stays.
        for (int j = 0; j < i || (j == i && created); ++j)
            unlink(files[j].path.Text());
        e.AddId(MsgRpc::SslCertGen);
        return;
    }
}
