// NetSslCredentialsCommand: the small command behind a server's
// credentials setup: generate a key and certificate into the directory,
// or read them and show the fingerprint users are to trust.
#pragma once

#include <cstdio>

#include "Error.h"
#include "NetSslCredentials.h"

class NetSslCredentialsCommand
{
public:
    enum Mode
    {
        kGenerate = 1,
        kFingerprint = 2, // prints "Fingerprint: %s\n"
    };

    // Runs the mode on the credentials; output goes to out.
    static void Run(int mode, NetSslCredentials& credentials, Error& e, FILE* out = stdout);
};
