// QxRegistryExport: the program's registry keys as REGEDIT4 text, for
// crash reports (UTF-16 little-endian with a byte-order mark).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Value types as an export names them.
enum class RegistryExportType : uint32_t
{
    kString = 1, // REG_SZ
    kExpandString = 2,
    kBinary = 3,
    kDword = 4,
};

// One value line without its line end: "name"=data. Strings escape a
// backslash and a double quote with a backslash and write a control
// character as "\" and two hex digits; numbers are "dword:" and eight hex
// digits; binary data "hex:" and comma-separated bytes; any other type
// "hex(<type>):" and the bytes.
std::u16string FormatRegistryValue(const std::string& name, RegistryExportType type,
                                   const std::vector<uint8_t>& data);

// Whether a value is left out of every export: its name holds "PASSWD"
// or "TICKET" (in any case), so no password or ticket reaches a report.
bool IsSecretRegistryValueName(const std::string& name);

// Appends the key tree (every key below it, each with its values) to the
// file, which gets the byte-order mark and "REGEDIT4" when it is empty.
// The key path starts with a root name (HKCU or HKEY_CURRENT_USER for the
// user store, HKLM or HKEY_LOCAL_MACHINE for the machine store). False
// for a malformed path, a root without a store here, a key that is not
// there or a failed write; a failure takes back only what this export
// wrote, so what the file held before stays.
bool ExportRegistryKey(const char* keyPath, const char* fileName);
