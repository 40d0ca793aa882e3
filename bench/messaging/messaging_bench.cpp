// Latency of numbered messages: a send on the owner thread, to another
// thread of the process, and to a `winmsg listen` in another process.
#include <QCoreApplication>
#include <QObject>
#include <QProcess>
#include <QThread>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "platform/messaging/messaging.h"

namespace {

using namespace platform;

// Returns the message's WPARAM as its result, so a caller can tell which send a reply belongs to.
LRESULT Echo(std::uint32_t, WPARAM w, LPARAM) { return static_cast<LRESULT>(w); }

void BM_SendOnOwnerThread(benchmark::State& state) {
    QObject context;
    const HWND id = RegisterWindow("bench-same", &context, Echo);
    WPARAM i = 0;
    // Each send carries a new value, and DoNotOptimize keeps the reply, so the call cannot be
    // dropped as unused.
    for (auto _ : state) benchmark::DoNotOptimize(SendMessage(id, 1, ++i, 0));
}
BENCHMARK(BM_SendOnOwnerThread);

void BM_PostAndDeliverOnOwnerThread(benchmark::State& state) {
    QObject context;
    int delivered = 0;
    const HWND id = RegisterWindow("", &context, [&](std::uint32_t, WPARAM, LPARAM) {
        ++delivered;
        return LRESULT{0};
    });
    for (auto _ : state) {
        PostMessage(id, 1, 0, 0);
        // Delivery happens inside the timed iteration, so each iteration counts the post plus its
        // delivery; the count check below relies on one delivery per iteration.
        QCoreApplication::processEvents();
    }
    if (delivered != state.iterations()) state.SkipWithError("a post was not delivered");
}
BENCHMARK(BM_PostAndDeliverOnOwnerThread);

void BM_SendToAnotherThread(benchmark::State& state) {
    QThread thread;
    thread.start();
    // Allocated on the heap because, once moved to the worker thread, it has to be deleted on that
    // thread.
    auto* context = new QObject;
    context->moveToThread(&thread);
    const HWND id = RegisterWindow("bench-thread", context, Echo);
    WPARAM i = 0;
    for (auto _ : state) {
        ++i;
        // A reply other than `i` means this send's handler result never came back.
        if (SendMessage(id, 1, i, 0) != static_cast<LRESULT>(i)) state.SkipWithError("lost send");
    }
    // The blocking call deletes the context on its own thread and waits for it, which must happen
    // before quit() stops that thread's event loop.
    QMetaObject::invokeMethod(context, [context] { delete context; }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
}
// Real time, since the handler runs on another thread.
BENCHMARK(BM_SendToAnotherThread)->UseRealTime();

void BM_SendToAnotherProcess(benchmark::State& state) {
    QProcess listener;
    listener.setStandardOutputFile(QProcess::nullDevice());
    listener.start(QStringLiteral(FENNIMO_PROGRAM_DIR "winmsg"), {"listen", "bench-process"});
    listener.waitForStarted();
    // Waits up to 10 s for the listener to register its name; if it never does, the first send
    // fails and the benchmark is skipped.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!WindowExists("bench-process") && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (auto _ : state) {
        if (SendMessageEx("bench-process", 1, 0, 0).status != SendStatus::Delivered) {
            state.SkipWithError("send failed");
            break;
        }
    }
    listener.kill();
    listener.waitForFinished();
}
BENCHMARK(BM_SendToAnotherProcess)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // A private runtime folder, so that the benchmark never meets the
    // user's running programs.
    std::string base = (std::filesystem::temp_directory_path() / "fennimo-bench-XXXXXX").string();
    if (mkdtemp(base.data()) == nullptr) return 1;
    // Set before the application and the listener start, so the listener inherits the same runtime
    // folder.
    setenv("XDG_RUNTIME_DIR", base.c_str(), 1);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    // The error_code overload keeps a failed cleanup from throwing.
    std::filesystem::remove_all(base, ec);
    return 0;
}
