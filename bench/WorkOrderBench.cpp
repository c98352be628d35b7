// Reading a work order against parsing it: for each plan file, `orvento-cli workorder show` (parse
// with the LMU filter and the tree builder for what it keeps, choose an LMU, read its values) is
// timed against a bare SAX parse of the same file with empty callbacks, each in a process of its
// own so that the peak resident memory is each one's. Prints the best processor time of a few runs
// (and the wall time of that run), the ratio, and the peak RSS.
//
//   bench_workorder PLAN.xml...          the table
//   bench_workorder --sax PLAN.xml       the bare parse alone (run by the table)

#include <fcntl.h>
#include <libxml/parser.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kChunk = 256 * 1024;  // the reader's chunk size
constexpr int kRuns = 5;

// The bare parse: the push parser with the same options and chunks, every callback empty.
int saxParse(const char* path) {
    xmlSAXHandler sax{};
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = [](void*, const xmlChar*, const xmlChar*, const xmlChar*, int,
                            const xmlChar**, int, int, const xmlChar**) {};
    sax.endElementNs = [](void*, const xmlChar*, const xmlChar*, const xmlChar*) {};
    sax.characters = [](void*, const xmlChar*, int) {};
    sax.serror = [](void*, xmlErrorPtr) {};
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return 1;
    xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, path);
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_BIG_LINES);
    std::vector<char> buffer(kChunk);
    int status = 0;
    while (status == 0) {
        const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), file);
        const bool last = n < buffer.size();
        status = xmlParseChunk(ctxt, buffer.data(), static_cast<int>(n), last ? 1 : 0);
        if (last) break;
    }
    const bool ok = status == 0 && ctxt->wellFormed != 0;
    xmlFreeParserCtxt(ctxt);
    std::fclose(file);
    return ok ? 0 : 1;
}

struct Run {
    double seconds = 0;  // processor time, user and system: steadier than the wall clock on a
                         // machine that is busy with other work
    double wall = 0;
    long peakKiB = 0;
    int status = -1;
};

Run runProcess(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::fflush(stdout);  // the child must not write out this process's buffer again
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int devNull = ::open("/dev/null", O_WRONLY);
        if (devNull < 0 || ::dup2(devNull, STDOUT_FILENO) < 0) _exit(127);
        ::execv(argv[0], argv.data());
        _exit(127);
    }
    Run run;
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    run.seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    run.peakKiB = usage.ru_maxrss;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

Run best(const std::vector<std::string>& args) {
    Run out;
    for (int i = 0; i < kRuns; ++i) {
        const Run r = runProcess(args);
        if (i == 0 || r.seconds < out.seconds) out = r;
        if (r.status != 0) return r;
    }
    return out;
}

// The first LMU's distName, found by a plain text search, so that `show` reads one LMU.
std::string firstLmu(const std::string& path) {
    std::ifstream in(path);
    const std::string marker = "class=\"LMU\" distName=\"";
    for (std::string line; std::getline(in, line);) {
        const auto at = line.find(marker);
        if (at == std::string::npos) continue;
        const auto from = at + marker.size();
        return line.substr(from, line.find('"', from) - from);
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--sax") == 0) return saxParse(argv[2]);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_workorder PLAN.xml...\n");
        return 2;
    }
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    std::printf("%-14s %7s %9s %9s %7s %10s %10s %9s %9s\n", "plan", "MB", "show s", "SAX s",
                "ratio", "show wall", "SAX wall", "show MiB", "SAX MiB");
    int result = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string plan = argv[i];
        const double mb = static_cast<double>(std::filesystem::file_size(plan)) / 1e6;
        const std::string lmu = firstLmu(plan);
        const Run show = best({ORVENTO_CLI_PATH, "workorder", "show", plan, "--lmu", lmu});
        const Run sax = best({self, "--sax", plan});
        if (show.status != 0 || sax.status != 0) {
            std::fprintf(stderr, "bench_workorder: %s: show exit %d, SAX exit %d\n", plan.c_str(),
                         show.status, sax.status);
            result = 1;
            continue;
        }
        std::printf("%-14s %7.1f %9.3f %9.3f %7.3f %10.3f %10.3f %9.1f %9.1f\n",
                    std::filesystem::path(plan).filename().c_str(), mb, show.seconds, sax.seconds,
                    show.seconds / sax.seconds, show.wall, sax.wall,
                    static_cast<double>(show.peakKiB) / 1024.0,
                    static_cast<double>(sax.peakKiB) / 1024.0);
    }
    std::printf(
        "(s: processor seconds, best of %d; ratio: show / bare SAX parse, target at most 1.15;\n"
        " MiB: peak resident memory)\n",
        kRuns);
    return result;
}
