// Runs merge_demo.exe with no console and no input, as a script would, and
// checks that it writes the report in CP866 with CR LF line ends and exits 0.
//
//   report_test PATH-TO-merge_demo.exe

#include <windows.h>

#include <cstdio>
#include <string>

#include "code_pages.h"
#include "report_text.h"

namespace {

// The report as the program must write it, from the platform's own
// conversions: UTF-8 to UTF-16 to code page 866.
std::string expected_report()
{
    int n = MultiByteToWideChar(CP_UTF8, 0, report_text, -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, report_text, -1, &wide[0], n);
    int m = WideCharToMultiByte(866, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string oem(static_cast<std::size_t>(m), '\0');
    WideCharToMultiByte(866, 0, wide.c_str(), -1, &oem[0], m, nullptr, nullptr);
    oem.resize(oem.size() - 1); // the NUL

    std::string crlf;
    for (char c : oem) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    return crlf;
}

// Runs exe with standard input from NUL and no console, so that its key wait
// ends at once; what it writes to standard output, and its exit code.
bool run(const char* exe, std::string& out, DWORD& code)
{
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE nul = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, nullptr);
    HANDLE rd, wr;
    if (nul == INVALID_HANDLE_VALUE || !CreatePipe(&rd, &wr, &inherit, 0))
        return false;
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
    CloseHandle(wr);
    CloseHandle(nul);
    if (!started) {
        CloseHandle(rd);
        return false;
    }
    char buf[4096];
    DWORD n;
    while (ReadFile(rd, buf, sizeof buf, &n, nullptr) && n > 0)
        out.append(buf, n);
    CloseHandle(rd);
    bool ended = WaitForSingleObject(pi.hProcess, 10000) == WAIT_OBJECT_0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return ended;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: report_test PATH-TO-merge_demo.exe\n");
        return 2;
    }
    // The program converts to the system's OEM code page, so only a Russian
    // one gives these bytes.
    if (!russian_code_pages())
        return skip_code;
    std::string out;
    DWORD code = 0;
    if (!run(argv[1], out, code)) {
        std::fprintf(stderr, "could not run %s to its end (error %lu)\n", argv[1], GetLastError());
        return 1;
    }
    const std::string want = expected_report();
    int failed = 0;
    if (out != want) {
        std::size_t i = 0;
        while (i < out.size() && i < want.size() && out[i] == want[i])
            ++i;
        std::printf("report differs at byte %zu: %zu bytes written, %zu expected\n", i, out.size(),
                    want.size());
        ++failed;
    }
    if (code != 0) {
        std::printf("exit code %lu, expected 0\n", code);
        ++failed;
    }
    std::printf("%d passed, %d failed\n", 2 - failed, failed);
    return failed == 0 ? 0 : 1;
}
