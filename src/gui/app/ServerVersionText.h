// The version text every connection sends to the server, built from the
// program's file version text V: the three characters of V from
// position 3 and a blank, then "U" and V without its last ".", every
// blank made ".", cut to 51 bytes ("2014.1 BETA 20.0000" gives
// "4.1.U2014.1.BETA.200000").
#pragma once

#include <string>

constexpr size_t kServerVersionTextMax = 51;
std::string BuildServerVersionText(const std::string& fileVersion);
