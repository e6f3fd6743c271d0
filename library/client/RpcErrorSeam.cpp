/*
 * Writes a formatted error to stderr, flushing stdout first to keep their order.
 */
#include "RpcErrorSeam.h"

#include <cstdio>

#include "Error.h"
#include "StrBuf.h"

void RpcReportError(const Error& e)
{
    StrBuf text;
    e.Format(text, EF_INDENT | EF_NEWLINE);
    std::fflush(stdout);
    std::fwrite(text.Text(), 1, size_t(text.Length()), stderr);
}
