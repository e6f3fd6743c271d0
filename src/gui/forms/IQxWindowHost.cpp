/*
 * Holds one unowned host pointer; Get returns null until Set runs.
 */
#include "IQxWindowHost.h"

namespace
{
IQxWindowHost* g_pHost = nullptr;
} // namespace

IQxWindowHost* IQxWindowHost::Get()
{
    return g_pHost;
}

void IQxWindowHost::Set(IQxWindowHost* host)
{
    g_pHost = host;
}
