// A program that dies on purpose, for the crash-report tests.
//   crash_probe on|off         writes to address 0 with reporting on or off
//   crash_probe throw          reporting on, an exception escapes to the report
//   crash_probe --quorl-crash-report --answer=yes|no --report-base=DIR
//                              the report writer, answering without a window
#include "QxCrashReport.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace
{
struct Answers : CQxCrashReportUi
{
    bool yes = false;
    bool AskToWrite(const std::string&) override { return yes; }
    void ShowSaved(const std::string& message) override { std::printf("%s\n", message.c_str()); }
};

volatile int* volatile nowhere = nullptr;
} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], kCrashReportWriterArg) == 0)
    {
        Answers answers;
        for (int i = 2; i < argc; ++i)
            answers.yes = answers.yes || std::strcmp(argv[i], "--answer=yes") == 0;
        return RunCrashReportWriter(argc, argv, answers);
    }
    if (argc < 4) return 2;
    // argv: mode, answer, report base
    const std::string mode = argv[1];
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 2;
    InstallCrashReportHandler(std::string(self, static_cast<size_t>(n)),
                              {kCrashReportWriterArg, std::string("--answer=") + argv[2],
                               std::string("--report-base=") + argv[3]});
    SetCrashReportEnabled(mode != "off");
    if (mode == "throw")
    {
        try
        {
            throw std::runtime_error("probe exception");
        }
        catch (const std::exception& e)
        {
            return WriteCrashReportForException(e.what()) ? 255 : 3;
        }
    }
    *nowhere = 1;
    return 0;
}
