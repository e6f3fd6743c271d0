// ClientEnvSeam: what the connection asks of its environment settings,
// the host and the ticket file, in one place, so that the settings
// store can take over here alone.
#pragma once

#include "StrBuf.h"

class EnvSettings;
class Error;

EnvSettings* ClientEnvNew();
void ClientEnvDelete(EnvSettings* env);
// The value of a variable, or null when it is unset or empty.
const char* ClientEnvValue(EnvSettings* env, const char* name);
// The value came from a registry key.
bool ClientEnvFromRegistry(EnvSettings* env, const char* name);
void ClientEnvStore(EnvSettings* env, const char* name, const StrPtr& value, Error& e);
void ClientEnvLoadConfig(EnvSettings* env, const StrPtr& dir);
void ClientEnvConfigName(EnvSettings* env, StrBuf& out);
void ClientEnvUseEnviroFile(EnvSettings* env, const StrPtr& name);
// The environment file's name; empty when there is none.
void ClientEnvEnviroFile(EnvSettings* env, StrBuf& out);
void ClientEnvUseCharSet(EnvSettings* env, int charSet);

bool ClientHostCurrentDir(EnvSettings* env, StrBuf& out);
bool ClientHostName(StrBuf& out);
bool ClientHostUserName(EnvSettings* env, StrBuf& out);
void ClientHostOsName(StrBuf& out);
bool ClientHostTicketFile(EnvSettings* env, StrBuf& out);
bool ClientHostTrustFile(EnvSettings* env, StrBuf& out);

// The ticket stored for the port and user; false when there is none.
bool ClientTicketFor(const StrPtr& file, const StrPtr& port, const StrPtr& user, StrBuf& out);
// Stores (or with remove, removes) the entry; the error says what failed.
void ClientTicketStore(const StrPtr& file, const StrPtr& port, const StrPtr& user,
                       const StrPtr& value, int remove, Error& e);
