// CharSetTrace: where the converters' trace lines go.
//
// The lines go through the library's debug printer unless a sink is
// installed (tests install one to capture them).
#pragma once

using CharSetTraceSink = void (*)(const char* line);

namespace CharSetTrace
{
// Installs a sink (null: the debug printer); safe from any thread.
void SetSink(CharSetTraceSink sink);
// Formats one line (at most 255 bytes) and hands it to the sink.
void Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The lines of the code-page converters: a code-page code and a UCS
// code, with the round-trip value (0xFFFE: none) for the unmapped form.
void Decoded(unsigned code, unsigned ucs);
void DecodedUnmapped(unsigned code, unsigned ucs, unsigned back);
void Encoded(unsigned ucs, unsigned code);
void EncodedUnmapped(unsigned ucs, unsigned code, unsigned back);
} // namespace CharSetTrace
