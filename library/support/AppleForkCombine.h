// AppleForkCombine: collects entries and hands them out again as one
// container: AppleSingle when a data fork is among them, else
// AppleDouble. Entries beyond 100 KiB in all go to a temporary file.
#pragma once

#include <cstdint>
#include <memory>

#include "AppleFork.h"
#include "StrBuf.h"

class FileSys;

class AppleForkCombine : public AppleFork
{
public:
    AppleForkCombine();
    ~AppleForkCombine() override;

    int Accepts(int /*entryId*/) override { return 1; }
    void BeginFork(int entryId, Error* e) override;
    void WriteData(const char* bytes, int n, Error* e) override;
    void EndFork(Error* e) override;

    // The container's next bytes; 0 at the end, -1 on error.
    int Read(char* buf, int n, Error* e);

    int DataForkSeen() const { return dataForkSeen; }
    // Empty again, as constructed.
    void Reset();

    static constexpr int kSpillAbove = 102400;

private:
    // Offsets, count and magic, once all entries are in.
    void Seal(Error* e);

    StrBuf header;
    StrBuf data;
    std::unique_ptr<FileSys> spill;
    int entries = 0;
    int64_t current = 0;
    int dataForkSeen = 0;
    // 0 collecting, 1 handing out the header, 2 handing out the data.
    int output = 0;
    int position = 0;
};
