// Windows of Qt programs: a WindowContext on a QObject's thread and its Qt
// event loop.
#include <QMetaObject>
#include <QObject>
#include <QSocketNotifier>
#include <QThread>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/messaging/messaging.h"

namespace platform {
namespace {

class QtReadWatch : public WindowContext::ReadWatch {
public:
    QtReadWatch(int fd, std::function<void()> onReadable)
        : notifier_(new QSocketNotifier(fd, QSocketNotifier::Read)),
          state_(std::make_shared<State>()) {
        state_->call = std::move(onReadable);
        QObject::connect(notifier_, &QSocketNotifier::activated, notifier_, [state = state_] {
            state->calling = true;
            state->call();
            state->calling = false;
        });
    }
    ~QtReadWatch() override {
        if (notifier_->thread() != QThread::currentThread()) {
            notifier_->deleteLater();
            return;
        }
        notifier_->setEnabled(false);
        // Dropped from inside its own signal, the notifier goes once the
        // signal is done.
        if (state_->calling)
            notifier_->deleteLater();
        else
            delete notifier_;
    }
    QtReadWatch(const QtReadWatch&) = delete;
    QtReadWatch& operator=(const QtReadWatch&) = delete;

    void SetEnabled(bool enabled) override { notifier_->setEnabled(enabled); }
    bool Enabled() const override { return notifier_->isEnabled(); }

private:
    struct State {
        std::function<void()> call;
        bool calling = false;
    };
    QSocketNotifier* notifier_;
    std::shared_ptr<State> state_;
};

class QtWindowContext : public WindowContext,
                        public std::enable_shared_from_this<QtWindowContext> {
public:
    explicit QtWindowContext(QObject* object) : object_(object) {
        if (object->thread() == QThread::currentThread()) owner_ = std::this_thread::get_id();
    }
    ~QtWindowContext() override { QObject::disconnect(destroyed_); }
    QtWindowContext(const QtWindowContext&) = delete;
    QtWindowContext& operator=(const QtWindowContext&) = delete;

    // Learns the owner thread (on it) and unregisters `window` when the
    // object goes.
    void Bind(HWND window) {
        std::weak_ptr<QtWindowContext> weak = weak_from_this();
        if (OwnerThread() == std::thread::id())
            Post([weak] {
                if (auto self = weak.lock()) self->Learn();
            });
        // Emitted by the object's destructor on its own thread, before its
        // queued calls are deleted. A context that is gone was unregistered.
        destroyed_ = QObject::connect(object_, &QObject::destroyed, [weak, window] {
            if (auto self = weak.lock()) {
                self->Detach();
                UnregisterWindow(window);
            }
        });
    }

    std::thread::id OwnerThread() const override {
        std::lock_guard lock(mutex_);
        return owner_;
    }

    bool OnOwnerThread() const override {
        std::lock_guard lock(mutex_);
        if (owner_ != std::thread::id()) return owner_ == std::this_thread::get_id();
        return object_ != nullptr && object_->thread() == QThread::currentThread();
    }

    void Post(std::function<void()> work) override {
        {
            // Under the lock the object cannot finish going: its destruction
            // detaches it first, and deletes what was queued before.
            std::lock_guard lock(mutex_);
            if (object_ != nullptr) {
                QMetaObject::invokeMethod(object_, std::move(work), Qt::QueuedConnection);
                return;
            }
        }
        // The object is gone, and with it the way onto its thread. What was
        // handed over may own things of that thread (a window's server and
        // its socket notifiers, still able to fire there), so it is not
        // destroyed here, on another thread: it is kept for the rest of the
        // process. Only a window unregistered from another thread while its
        // object goes comes here.
        static std::mutex keptMutex;
        static auto* kept = new std::vector<std::function<void()>>;
        std::lock_guard lock(keptMutex);
        kept->push_back(std::move(work));
    }

    std::unique_ptr<ReadWatch> WatchReadable(int fd, std::function<void()> onReadable) override {
        return std::make_unique<QtReadWatch>(fd, std::move(onReadable));
    }

private:
    void Learn() {
        std::lock_guard lock(mutex_);
        owner_ = std::this_thread::get_id();
    }
    void Detach() {
        std::lock_guard lock(mutex_);
        owner_ = std::this_thread::get_id();
        object_ = nullptr;
    }

    mutable std::mutex mutex_;
    QObject* object_;
    std::thread::id owner_;
    QMetaObject::Connection destroyed_;
};

}  // namespace

HWND RegisterWindow(const std::string& title, QObject* context, MessageHandler handler) {
    if (context == nullptr || !handler) return 0;
    auto qtContext = std::make_shared<QtWindowContext>(context);
    const HWND window = RegisterWindow(title, qtContext, std::move(handler));
    if (window != 0) qtContext->Bind(window);
    return window;
}

}  // namespace platform
