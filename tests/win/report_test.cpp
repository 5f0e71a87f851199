// Runs merge_demo.exe with no console and no input, as a script would: it must
// write the report as CharToOemA converts it on this system, with CR LF line
// ends, and exit 0; with standard output closed it must exit 1. On a Russian
// system (ANSI 1251, OEM 866) the report must be the Russian one in CP866.
//
//   report_test PATH-TO-merge_demo.exe
//   report_test --expected    writes the report as the program must write it
//                             on this system, and nothing else

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "code_pages.h"
#include "support/crlf.h"
#include "support/report_text.h"

namespace {

// The report as the program must write it on this system: it holds its
// messages in Windows-1251 and converts them with CharToOemA; the rest of the
// report is ASCII, which every code page keeps.
std::string report_on_this_system()
{
    return crlf(ansi_to_oem(convert(CP_UTF8, 1251, report_text)));
}

// The report in CP866, the bytes a Russian system must get, whatever this
// system's code pages.
std::string report_in_cp866()
{
    return crlf(convert(CP_UTF8, 866, report_text));
}

// Runs exe with standard input from NUL and no console, so that its key wait
// ends at once, and standard output a pipe or closed; what it writes there,
// and its exit code.
bool run(const char* exe, bool output_closed, std::string& out, DWORD& code)
{
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE nul = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, nullptr);
    HANDLE rd = INVALID_HANDLE_VALUE, wr = INVALID_HANDLE_VALUE;
    if (nul == INVALID_HANDLE_VALUE || (!output_closed && !CreatePipe(&rd, &wr, &inherit, 0)))
        return false;
    if (!output_closed)
        SetHandleInformation(rd, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nul;
    si.hStdOutput = wr;
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi;
    std::string cmd = std::string("\"") + exe + "\"";
    BOOL started = CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, TRUE, DETACHED_PROCESS,
                                  nullptr, nullptr, &si, &pi);
    if (!output_closed)
        CloseHandle(wr);
    CloseHandle(nul);
    if (!started) {
        if (!output_closed)
            CloseHandle(rd);
        return false;
    }
    if (!output_closed) {
        char buf[4096];
        DWORD n;
        while (ReadFile(rd, buf, sizeof buf, &n, nullptr) && n > 0)
            out.append(buf, n);
        CloseHandle(rd);
    }
    bool ended = WaitForSingleObject(pi.hProcess, 10000) == WAIT_OBJECT_0;
    GetExitCodeProcess(pi.hProcess, &code);
    if (!ended)
        TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return ended;
}

struct run_case {
    const char* name;
    bool output_closed;
    DWORD code;
};

const run_case cases[] = {
    {"output to a pipe", false, 0},
    {"output closed", true, 1},
};

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::string(argv[1]) == "--expected") {
        const std::string want = report_on_this_system();
        _setmode(_fileno(stdout), _O_BINARY);
        const bool written = std::fwrite(want.data(), 1, want.size(), stdout) == want.size() &&
                             std::fflush(stdout) == 0;
        return written ? 0 : 1;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: report_test PATH-TO-merge_demo.exe | --expected\n");
        return 2;
    }
    std::printf("code pages: ANSI %u, OEM %u\n", GetACP(), GetOEMCP());
    const std::string want = report_on_this_system();
    const bool russian = GetACP() == 1251 && GetOEMCP() == 866;
    int passed = 0, failed = 0;
    for (const run_case& c : cases) {
        std::string out;
        DWORD code = 0;
        if (!run(argv[1], c.output_closed, out, code)) {
            std::printf("%s: could not run %s to its end (error %lu)\n", c.name, argv[1],
                        GetLastError());
            return 1;
        }
        int problems = 0;
        if (code != c.code) {
            std::printf("%s: exit code %lu, expected %lu\n", c.name, code, c.code);
            ++problems;
        }
        if (!c.output_closed && out != want) {
            std::size_t i = 0;
            while (i < out.size() && i < want.size() && out[i] == want[i])
                ++i;
            std::printf("%s: the report differs at byte %zu: %zu bytes written, %zu expected\n",
                        c.name, i, out.size(), want.size());
            ++problems;
        }
        if (!c.output_closed && russian && out != report_in_cp866()) {
            std::printf("%s: not the %zu bytes of the Russian report in CP866\n", c.name,
                        report_in_cp866().size());
            ++problems;
        }
        std::printf("%s: %s\n", c.name, problems ? "FAILED" : "ok");
        (problems ? failed : passed) += 1;
    }
    if (!russian)
        std::printf("the Russian report's bytes: not checked, as this system's code pages "
                    "are not 1251 and 866\n");
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
