// kalvani-demo-site: serves the demo site on 127.0.0.1 until interrupted.
//   kalvani-demo-site [--port N] [--data DIR]
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "demo_site/demo_site.h"

namespace {

int usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--port N] [--data DIR]\n  --port N   port on 127.0.0.1 (0 picks a "
                 "free one; default 8080)\n  --data DIR fixture folder (default %s)\n",
                 program, demo::DemoSite::defaultDataDir().c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    long port = 8080;
    std::string dataDir = demo::DemoSite::defaultDataDir().string();
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--port" && i + 1 < argc) {
            char* end = nullptr;
            port = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || port < 0 || port > 65535) return usage(argv[0]);
        } else if (arg == "--data" && i + 1 < argc) {
            dataDir = argv[++i];
        } else {
            return usage(argv[0]);
        }
    }

    // Block the stop signals before any thread starts, so that every thread inherits the mask and
    // only sigwait below receives them. A shell starting us in the background may have set SIGINT
    // to be ignored, which would discard it before sigwait could see it.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    try {
        demo::DemoSite site(dataDir);
        // The broadcast runs on: a new message every 20 seconds while it is active.
        site.setLivePace(std::chrono::seconds(20));
        site.start(static_cast<uint16_t>(port));
        std::printf("Demo site: %s (live blog %s)\n", site.baseUrl().c_str(),
                    site.liveBlogBaseUrl().c_str());
        std::fflush(stdout);
        int received = 0;
        sigwait(&signals, &received);
        site.stop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
