/*
 * Generating reports through e alone, and the fingerprint is printed only after a read without
 * warning or error; other modes do nothing.
 */
#include "NetSslCredentialsCommand.h"

void NetSslCredentialsCommand::Run(int mode, NetSslCredentials& credentials, Error& e, FILE* out)
{
    if (mode == kGenerate)
    {
        credentials.GenerateCredentials(e);
        return;
    }
    if (mode != kFingerprint) return;
    credentials.ReadCredentials(e);
    if (e.GetSeverity() >= E_WARN) return;
    fprintf(out, "Fingerprint: %s\n", credentials.GetFingerprint().Text());
    fflush(out);
}
