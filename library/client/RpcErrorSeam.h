// Where a connection without an "errorHandler" reports what its
// handlers left: the library's error output.
#pragma once

class Error;

void RpcReportError(const Error& e);
